#include "engine/player.h"

#include <algorithm>
#include <cstring>

#include "engine/model/effect_numbers.h"
#include "engine/mixer.h"
#include "engine/playback.h"
#include "engine/player_internal.h"
#include "engine/sound_driver.h"

FlatAddress pitchTable = 0;
Player player;
Voice voices[MAX_CHANNELS];

const int8_t waveTables[4][64] = {
    // sine: 127 × sin(2πk ÷ 64), truncated toward zero
    {0,    12,   24,   36,   48,   59,   70,   80,   89,   98,   105,  112,  117,  121,  124,  126,
     127,  126,  124,  121,  117,  112,  105,  98,   89,   80,   70,   59,   48,   36,   24,   12,
     0,    -12,  -24,  -36,  -48,  -59,  -70,  -80,  -89,  -98,  -105, -112, -117, -121, -124, -126,
     -127, -126, -124, -121, -117, -112, -105, -98,  -89,  -80,  -70,  -59,  -48,  -36,  -24,  -12},
    // ramp: 127 − 4k
    {127,  123,  119,  115,  111,  107,  103,  99,   95,   91,   87,   83,   79,   75,   71,   67,
     63,   59,   55,   51,   47,   43,   39,   35,   31,   27,   23,   19,   15,   11,   7,    3,
     -1,   -5,   -9,   -13,  -17,  -21,  -25,  -29,  -33,  -37,  -41,  -45,  -49,  -53,  -57,  -61,
     -65,  -69,  -73,  -77,  -81,  -85,  -89,  -93,  -97,  -101, -105, -109, -113, -117, -121, -125},
    // square
    {127,  127,  127,  127,  127,  127,  127,  127,  127,  127,  127,  127,  127,  127,  127,  127,
     127,  127,  127,  127,  127,  127,  127,  127,  127,  127,  127,  127,  127,  127,  127,  127,
     -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, -127,
     -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, -127},
    // random: a fixed sequence, so that a song sounds the same every time
    {-126, -127, -43, -120, -37, -73, 9,   -78, 51,  115, -58, -15, -101, 50,  16,  -118,
     -86,  80,   47,  67,   83,  117, -72, -19, 115, 86,  108, 79,  -13,  26,  41,  25,
     12,   56,   -99, -25,  -97, 43,  -7,  -3,  16,  -40, 94,  -61, -82,  -20, 49,  -87,
     9,    37,   31,  -128, 73,  -60, -10, -30, -32, 20,  26,  -57, -85,  78,  -53, -43},
};


using namespace player_detail;

namespace {

const uint32_t* gPitch = nullptr;  // pointer of pitchTable once built

void updateSamplesPerTick() {
  if (player.ticksPerSecond == 0) return;
  uint32_t spt = roundedQuotient(player.mixRate, player.ticksPerSecond);
  player.samplesPerTick = uint16_t(std::clamp<uint32_t>(spt, 1, 65535));
}

// Each voice plays the track of its channel in `pattern`; a pattern or track that does not
// exist gives no track (its rows are empty).
void setVoiceTracks(int pattern) {
  for (int c = 0; c < MAX_CHANNELS; ++c) {
    FlatAddress t = 0;
    if (c < song.channelCount && pattern < song.patternCount) {
      uint16_t n = patternTrack(pattern, c);
      if (n < song.trackCount) t = song.trackTable[n];
    }
    voices[c].track = t;
  }
}

// The pattern-loop state of every voice as at a pattern start with no loop running. A loop
// left half-way by a position command would otherwise jump to a row of the old pattern, or
// take its next E6x as the end of the old loop and not loop at all.
void resetLoops() {
  for (Voice& v : voices) {
    v.loopRow = kNoLoopRow;
    v.loopCount = 0;
    v.loopActive = 0;
  }
}

bool entryExists(int entry) { return entry < song.sequenceLength && song.sequence[entry] < song.patternCount; }

// The entry after `from` that names an existing pattern, wrapping at the end of the sequence
// (songs repeat for ever). Each entry is looked at once at most, so a sequence that names no
// existing pattern ends the search: -1.
int nextExistingEntry(int from) {
  int sp = from;
  for (int tries = 0; tries <= kSequenceSize; ++tries) {
    sp = (sp + 1) & 255;
    if (sp >= song.sequenceLength) sp = 0;
    if (entryExists(sp)) return sp;
  }
  return -1;
}

// Returns false when there is no pattern to play: the voices fall silent and the player waits
// (every later row tick looks again, so an edit that adds a pattern brings the song back).
bool enterNextPattern() {
  // A pattern scope enters its own entry again, however the pattern ended (a jump included).
  const bool repeat = player.scope == PlayScope::pattern && entryExists(player.scopeEntry);
  int sp = repeat ? player.scopeEntry : nextExistingEntry(player.sequencePosition);
  if (sp < 0) {
    silenceVoices();
    player.currentRow = kRowPatternChange;
    return false;
  }
  player.sequencePosition = uint8_t(sp);
  player.currentPattern = song.sequence[sp];
  setVoiceTracks(player.currentPattern);
  // A break to a row that does not exist starts the next pattern at its first row.
  player.currentRow = player.breakRow < kRowsPerTrack ? uint8_t(player.breakRow) : 0;
  player.breakRow = 0;
  for (Voice& v : voices) v.loopRow = kNoLoopRow;
  return true;
}

void processCell(int channel, const TrackCell& cell) {
  const uint8_t hi = cell.parameterHigh, lo = cell.parameterLow;
  const bool delayed = cell.effect == kFxExtended && hi == kExtNoteDelay && lo != 0;
  if (!delayed) {
    applyInstrument(channel, cell);
    if (cell.effect != kFxTonePorta && cell.effect != kFxTonePortaSlide) applyNote(channel, cell);
  }
  applyVolumeColumn(channel, cell);
  rowAction(channel, cell);
}

}  // namespace

int pitchTableInit(uint16_t rate) {
  installPlaybackNotifications();
  if (pitchTable == 0) {
    pitchTable = flatAlloc(kPitchTableBytes);
    if (pitchTable == 0) return kSongNoMemory;
  }
  buildPitchTable(rate);
  return kSongOk;
}

void pitchTableFree() {
  gPitch = nullptr;
  flatFree(pitchTable);
  pitchTable = 0;
}

void buildPitchTable(uint16_t rate) {
  if (rate == 0) rate = kDefaultMixRate;
  player.mixRate = rate;
  updateSamplesPerTick();
  if (pitchTable == 0) return;
  auto* entry = reinterpret_cast<uint32_t*>(flatPointer(pitchTable));
  // The first octave is made in a local array, which the compiler knows no store of the others
  // can touch: the seven octaves above it then become vector code (their 10,752 entries one by
  // one were most of what a short render costs).
  uint32_t first[1536];
  uint64_t o = uint64_t(1) << 30;
  for (int k = 0; k < 1536; ++k) {
    first[k] = uint32_t(o / (16u * rate)) * 4;
    o = o * 1074226478u >> 30;  // × 2^(1/1536), truncated
  }
  std::memcpy(entry, first, sizeof first);
  // Each octave up doubles, at most UINT32_MAX.
  for (int m = 1; m <= 7; ++m) {
    uint32_t* octave = entry + 1536 * m;
    for (int k = 0; k < 1536; ++k) octave[k] = (first[k] >> (32 - m)) != 0 ? UINT32_MAX : first[k] << m;
  }
  gPitch = entry;
}

uint32_t pitchStep(int pitch, uint16_t c2Rate) {
  if (!gPitch) return 0;
  return uint32_t(uint64_t(gPitch[clampPitch(pitch)]) * c2Rate >> 16);
}

void restartSong() {
  player.scope = PlayScope::song;
  player.scopeOver = false;
  player.sequencePosition = 0;
  player.currentRow = kRowBeforeStart;
  if (!entryExists(0)) {
    // Entry 0 names no pattern: start at the first that does, or, when none does, let the
    // first row tick search (and wait in silence).
    int sp = nextExistingEntry(0);
    if (sp > 0)
      player.sequencePosition = uint8_t(sp);
    else
      player.currentRow = kRowPatternChange;
  }
  player.currentPattern = song.sequence[player.sequencePosition];
  player.breakRow = 0;
  player.patternDelay = 0;
  player.speed = uint8_t(std::clamp<int>(song.initialSpeed, 1, 255));
  player.tick = uint8_t(player.speed - 1);
  uint32_t tps = roundedQuotient(song.initialTempo * 2u, 5);
  player.ticksPerSecond = uint16_t(tps ? tps : 50);
  updateSamplesPerTick();
  player.playingRow = 0;
  player.playingEntry = player.sequencePosition;
  // A restart plays the song as it plays from a fresh start, whatever played before: the
  // remembered effect parameters, volumes, pitches, loop, tremor and retrigger state of the song
  // that played last (or of this one, played up to its end) would otherwise carry into its first
  // rows. The mixer's voices start again too (a sample offset without a note plays at the voice's
  // step); only the mutes, a choice of the listener, stay.
  for (int c = 0; c < MAX_CHANNELS; ++c) {
    Voice& v = voices[c];
    v = Voice{};
    v.vibratoWave = waveTables[0];
    v.tremoloWave = waveTables[0];
    const bool audible = mixVoices[c].audible;
    mixVoices[c] = MixVoice{};
    mixVoices[c].audible = audible;
  }
  setVoiceTracks(player.currentPattern);
  silenceVoices();
  mixer.tickFramesLeft = 0;
  armVoices(song.channelCount);
  applyPanning(song.monoOutput != 0);
}

void playerTick() {
  if (player.scopeOver) return;
  const int channels = std::min<int>(song.channelCount, MAX_CHANNELS);
  if (++player.tick < player.speed) {
    for (int c = 0; c < channels; ++c)
      if (voices[c].tickEffect) voices[c].tickEffect(c, player.tick);
    return;
  }
  player.tick = 0;
  if (player.patternDelay > 0) {
    --player.patternDelay;
    return;
  }
  if (player.scope == PlayScope::row) {
    // The row has had all its ticks: what it started stops with it.
    if (player.scopeRowRead) {
      player.scopeOver = true;
      silenceVoices();
      return;
    }
    player.scopeRowRead = true;
  }
  player.currentRow = uint8_t(player.currentRow + 1);
  if (player.currentRow >= kRowsPerTrack && !enterNextPattern()) return;
  const uint8_t row = player.currentRow;
  player.playingRow = row;
  player.playingEntry = player.sequencePosition;
  ++player.rowsRead;
  for (int c = 0; c < channels; ++c) {
    if (voices[c].track == 0) continue;
    const auto* cells = reinterpret_cast<const TrackCell*>(flatPointer(voices[c].track));
    processCell(c, cells[row]);
  }
}

void refreshVoiceTracks() {
  AudioLock lock;
  setVoiceTracks(player.currentPattern);
}

void setPlayPosition(int entry, int row) {
  if (song.sequenceLength == 0) return;
  entry = std::clamp(entry, 0, song.sequenceLength - 1);
  row = std::clamp(row, 0, kRowsPerTrack - 1);
  AudioLock lock;
  player.sequencePosition = uint8_t(entry);
  player.currentPattern = song.sequence[entry];
  player.currentRow = uint8_t(row - 1);  // row 0 gives kRowBeforeStart
  // A break decided by the row that played before the move is not the new position's: kept,
  // it would start the next pattern the normal advance enters at the break's row.
  player.breakRow = 0;
  resetLoops();
  setVoiceTracks(player.currentPattern);
}

void setPlayScope(PlayScope scope, int entry) {
  AudioLock lock;
  player.scope = scope;
  player.scopeEntry = uint8_t(std::clamp(entry, 0, 255));
  player.scopeRowRead = false;
  player.scopeOver = false;
}

bool playScopeOver() {
  AudioLock lock;
  return player.scopeOver;
}

void skipToNextPattern() {
  AudioLock lock;
  if (player.currentRow == kRowPatternChange) {
    player.sequencePosition = uint8_t(player.sequencePosition + 1);
    if (player.sequencePosition >= song.sequenceLength) player.sequencePosition = 255;
  }
  player.currentRow = kRowPatternChange;
  resetLoops();  // a loop left half-way must not end the next pattern's first loop
}

void skipToPreviousPattern() {
  if (song.sequenceLength == 0) return;
  AudioLock lock;
  int sp = player.sequencePosition;
  sp = sp == 0 || sp > song.sequenceLength ? song.sequenceLength - 1 : sp - 1;
  player.sequencePosition = uint8_t(sp);
  player.currentRow = kRowBeforeStart;
  player.breakRow = 0;  // as in setPlayPosition: the pattern starts again at row 0
  resetLoops();
  player.currentPattern = song.sequence[sp];
  setVoiceTracks(player.currentPattern);
}

void setChannelMute(int channel, bool audible) {
  if (channel < 0 || channel >= MAX_CHANNELS) return;
  mixVoices[channel].audible = audible;
}

uint32_t recordTicksBack(uint32_t framesPlayedInBuffer) {
  int64_t latency = 2 * int64_t(outputBuffers.frames) - framesPlayedInBuffer + mixer.tickFramesLeft -
                    player.samplesPerTick;
  if (latency <= 0 || player.samplesPerTick == 0) return 0;
  return roundedQuotient(uint32_t(latency), player.samplesPerTick);
}

bool cellTicksBack(uint32_t ticksBack, int& pattern, int& row, int& tick) {
  if (player.speed == 0) return false;
  const int64_t now = int64_t(player.playingRow) * player.speed + player.tick;
  pattern = player.currentPattern;
  int64_t t = now - int64_t(ticksBack);
  if (t < 0) {
    // Still the last rows of the previous sequence entry.
    if (player.sequencePosition == 0 || player.sequencePosition > song.sequenceLength) return false;
    pattern = song.sequence[player.sequencePosition - 1];
    t += int64_t(player.speed) * kRowsPerTrack;
    if (t < 0) return false;
  }
  if (pattern >= song.patternCount) return false;
  row = int(t / player.speed);
  tick = int(t % player.speed);
  return true;
}

void setCellTicksBack(uint32_t ticksBack, int channel, int note, int instrument, int volume, int effect,
                      int32_t parameter) {
  if (channel < 0 || channel >= song.channelCount) return;
  int pattern, row, d;
  if (!cellTicksBack(ticksBack, pattern, row, d)) return;
  if (effect == kFxExtended) parameter = kExtNoteDelay * 256 + d;  // a note delay by the ticks the listener was off
  setCell(patternTrack(pattern, channel), row, note, instrument, volume, effect, parameter);
}

void startPreview(int slot, int noteIndex) {
  PreviewVoice& p = previewVoice;
  p.playing = false;
  if (!validSlot(slot)) return;  // the library previews its entries in the scratch slot
  const Instrument& in = instrumentSlot(slot);
  if (in.sample == 0 || in.length == 0) return;
  p.sample = flatPointer(in.sample);
  p.end = std::min(in.loopEnd, in.length);
  p.loopStart = in.loopStart >= 0 && uint32_t(in.loopStart) < p.end ? in.loopStart : -1;
  p.step = pitchStep(std::clamp(noteIndex, 0, kHighestNote - 1) * 128, in.c2Rate ? in.c2Rate : kDefaultC2Rate);
  p.volume = std::min<uint8_t>(in.volume, 64);
  p.position = 0;
  p.playing = p.end > 0;
}
