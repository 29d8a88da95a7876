// The S3M writer: the song as an S3M file the peers play as the player does. Effects are
// written as the player runs them (remembered values spelled out), and tempos are adjusted
// row by row where the peers count time differently.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/model/effect_numbers.h"
#include "engine/model/song.h"
#include "formats/byte_order.h"
#include "formats/readers.h"
#include "formats/s3m_commands.h"
#include "formats/s3m_records.h"

namespace {

using namespace s3m;

// The sample lengths the format's tracker accepts.
constexpr uint32_t kMaxWrittenSample = 64000;

class S3mOut {
 public:
  explicit S3mOut(platform::FileHandle h) : handle_(h) {}
  void write(const void* data, uint32_t n) {
    uint32_t put = 0;
    if (platform::fileWrite(handle_, data, n, put) != 0 || put < n) ok_ = false;
    position_ += n;
  }
  void zeros(uint32_t n) {
    static const uint8_t kZero[256] = {};
    while (n) {
      uint32_t k = std::min<uint32_t>(n, sizeof kZero);
      write(kZero, k);
      n -= k;
    }
  }
  // Pads to the next 16-byte boundary and returns its paragraph number.
  uint32_t paragraph() {
    zeros((16 - position_ % 16) % 16);
    return position_ / 16;
  }
  void seek(uint32_t to) {
    uint32_t ignored = 0;
    if (platform::fileSeek(handle_, to, platform::SeekFrom::start, ignored) != 0) ok_ = false;
    position_ = to;
  }
  uint32_t position() const { return position_; }
  bool ok() const { return ok_; }
  void fail() { ok_ = false; }

 private:
  platform::FileHandle handle_;
  uint32_t position_ = 0;
  bool ok_ = true;
};

constexpr uint16_t kCreatedWith = 0x1320;

// The song's panning as the peers' pan positions (0 left … 15 right, kPanPositionMark).
void writePanTable(S3mOut& out) {
  uint8_t table[kChannelSettings] = {0};
  for (int k = 0; k < song.channelCount; ++k)
    table[k] = static_cast<uint8_t>(kPanPositionMark | s3mPanPosition(song.panning[k].left, song.panning[k].right));
  out.write(table, kChannelSettings);
}

// The speed the player starts at.
uint8_t playedSpeed() { return static_cast<uint8_t>(std::clamp<int>(song.initialSpeed, 1, 255)); }

void writeHeader(S3mOut& out, int instrumentCount) {
  uint8_t h[header::kBytes] = {0};
  std::memcpy(h + header::kName, song.songName, strnlen(song.songName, header::kNameChars - 1));
  h[header::kEndOfText] = 0x1A;
  h[header::kFileType] = 16;
  putLe16(h + header::kOrderCount, song.sequenceLength);
  putLe16(h + header::kInstrumentCount, static_cast<uint16_t>(instrumentCount));
  putLe16(h + header::kPatternCount, song.patternCount);
  // Version 3.20 of the format's tracker: for files marked 3.00 the peers copy that version's
  // quirks (volume slides on every tick, an instrument alone restarting a finished note),
  // which the player does not have.
  putLe16(h + header::kCreatedWith, kCreatedWith);
  putLe16(h + header::kSampleFormat, 2);
  std::memcpy(h + header::kSignature, "SCRM", 4);
  h[header::kGlobalVolume] = 64;
  h[header::kSpeed] = playedSpeed();  // a speed of 0 or above 255 would be no speed to the peers
  h[header::kTempo] = s3mTempoFor(song.initialTempo);
  h[header::kMasterVolume] = 0x80 | 64;  // stereo
  h[header::kPanTableMark] = kPanTableFollows;
  out.write(h, header::kBytes);
  uint8_t channels[kChannelSettings];
  std::memset(channels, kUnusedChannel, sizeof channels);
  // Each channel on the side the song pans it to; a centred one where left and right alternate.
  int lefts = 0, rights = 0;
  for (int k = 0; k < song.channelCount; ++k) {
    const ChannelPanning& pan = song.panning[k];
    const bool left = pan.left != pan.right ? pan.left > pan.right : k % 2 == 0;
    channels[k] = static_cast<uint8_t>(left ? lefts++ % 8 : 8 + rights++ % 8);
  }
  out.write(channels, kChannelSettings);
  // Entries naming no pattern are skipped by the player: S3M's skip marker says so to the peers.
  uint8_t orders[kSequenceSize];
  for (int e = 0; e < song.sequenceLength; ++e)
    orders[e] = song.sequence[e] < song.patternCount || song.sequence[e] >= kOrderSkip ? song.sequence[e] : kOrderSkip;
  out.write(orders, song.sequenceLength);
}

void writeInstrumentHeader(S3mOut& out, const Instrument& ins) {
  uint8_t h[instrument::kBytes] = {0};
  h[instrument::kType] = ins.length ? 1 : 0;
  std::memcpy(h + instrument::kFileName, ins.fileName, strnlen(ins.fileName, instrument::kFileNameChars));
  putLe32(h + instrument::kLength, std::min(ins.length, kMaxWrittenSample));
  bool loops = ins.loopStart >= 0;
  putLe32(h + instrument::kLoopBegin, loops ? static_cast<uint32_t>(ins.loopStart) : 0);
  putLe32(h + instrument::kLoopEnd, loops ? ins.loopEnd : 0);
  h[instrument::kVolume] = ins.volume;
  h[instrument::kFlags] = loops ? kFlagLoop : 0;  // the peers loop only what the flag says; korvan reads the points
  putLe32(h + instrument::kC2Rate, ins.c2Rate ? ins.c2Rate : kDefaultC2Rate);  // the rate the player takes for 0
  std::memcpy(h + instrument::kName, ins.name, strnlen(ins.name, instrument::kNameChars));
  std::memcpy(h + instrument::kSignature, "SCRS", 4);
  out.write(h, instrument::kBytes);
}

// S3M has no key-off: the note cut (254) is the nearest meaning. Notes the model does not have
// are written as no note.
uint8_t s3mNote(uint8_t note) {
  if (note == kNoteKeyOff) return kNoteCut;
  if (note == 0 || note > kHighestNote) return kNoNote;
  return static_cast<uint8_t>(16 * ((note - 1) / 12) + (note - 1) % 12);
}

// An instrument without a note sets the voice's volume to the instrument's. The peers skip
// that for a slot without a sample (the header says empty), so the playing note would go on
// at its volume where the player's falls to the empty slot's (often 0): the volume is written.
bool silentInstrumentChange(const TrackCell& cell) {
  return cell.instrument >= 1 && cell.instrument <= kInstrumentCount && cell.note == 0 && cell.volume == 0 &&
         instrumentSlot(cell.instrument).length == 0;
}

// One channel's entry of a row before it is packed.
struct S3mEntry {
  uint8_t flag = 0;
  uint8_t note = kNoNote, instrument = 0, volume = 0;
  S3mCommand command{0, 0};
};

constexpr uint8_t kS3mSpecial = 19;  // S

// The player keeps a pattern loop for every channel, the peers one for the whole pattern: the
// same loop end in several channels of a row counts that one loop down several times a pass (a
// loop of two repeats plays twice instead of three times). Where the channels' loops start on
// the same row, one end says it all; the starts stay (setting it twice does no harm).
struct LoopStarts {
  int row[MAX_CHANNELS];
  LoopStarts() { std::fill(row, row + MAX_CHANNELS, -1); }  // the pattern start
};

void dropRepeatedLoopEnds(S3mEntry* entries, int channels, int row, LoopStarts& loops) {
  int kept = -1;
  for (int ch = 0; ch < channels; ++ch) {
    S3mEntry& e = entries[ch];
    if (!(e.flag & kEntryCommand) || e.command.command != kS3mSpecial || (e.command.info >> 4) != 0xB) continue;
    if ((e.command.info & 15) == 0) {
      loops.row[ch] = row;
    } else if (kept < 0) {
      kept = ch;
    } else if (entries[kept].command.info == e.command.info && loops.row[kept] == loops.row[ch]) {
      e.command = {0, 0};
      e.flag &= ~kEntryCommand;
    }
  }
}

constexpr uint8_t kS3mTempo = 20;  // T

// The peers count S3M tempo in steps of 0.4 ticks a second, the player in whole ticks: an odd
// tick rate lies between two tempos. Followed through the song in playing order, this keeps the
// peer's time on the player's: the tick rate and speed the player runs at, the tempo the peer
// runs at, and how far the peer is ahead (in seconds).
struct PeerTiming {
  uint32_t ticksPerSecond = 50, speed = 6, peerTempo = 125;
  double ahead = 0;
  bool breakSeen = false;  // the rest of the pattern is not played after a break or a jump
};

uint32_t ticksForTempo(uint32_t tempo) { return roundedQuotient(tempo * 2, 5); }

// Takes the row's effects into the player's timing; returns whether the tick rate was set.
bool followPlayer(PeerTiming& t, const EffectMemory::Effect* fx, int channels, uint32_t& rowRepeats) {
  bool rateSet = false;
  for (int ch = 0; ch < channels; ++ch) {
    const uint8_t hi = fx[ch].parameter >> 8, lo = fx[ch].parameter & 255;
    if (fx[ch].effect == kFxSpeed) {
      if (lo) t.ticksPerSecond = lo, rateSet = true;
      if (hi) t.speed = hi;
    } else if (fx[ch].effect == kFxTempo && fx[ch].parameter >= 3) {
      t.ticksPerSecond = ticksForTempo(fx[ch].parameter);
      rateSet = true;
    } else if (fx[ch].effect == kFxExtended && (hi & 15) == kExtPatternDelay) {
      rowRepeats = 1 + lo;
    } else if (fx[ch].effect == kFxPositionJump || fx[ch].effect == kFxPatternBreak) {
      t.breakSeen = true;
    }
  }
  return rateSet;
}

// The tempo the peer should run this row at: the one of the two next to the tick rate that
// brings its time closest to the player's.
uint32_t tempoForRow(const PeerTiming& t, uint32_t rowTicks) {
  const uint32_t low = t.ticksPerSecond * 5 / 2, high = (t.ticksPerSecond * 5 + 1) / 2;
  if (low < 32 || high > 255) return s3mTempoFor(static_cast<uint16_t>(high));
  const double player = double(rowTicks) / t.ticksPerSecond;
  auto off = [&](uint32_t tempo) { return std::abs(t.ahead + player - rowTicks * 2.5 / tempo); };
  return off(low) <= off(high) ? low : high;
}

// A T for the peer in a channel left without a command, or the row's own T changed to it.
bool placeTempo(S3mEntry* entries, int channels, uint8_t tempo) {
  for (int ch = 0; ch < channels; ++ch)
    if ((entries[ch].flag & kEntryCommand) && entries[ch].command.command == kS3mTempo) {
      entries[ch].command.info = tempo;
      return true;
    }
  for (int ch = channels - 1; ch >= 0; --ch) {
    if (entries[ch].flag & kEntryCommand) continue;
    entries[ch].command = {kS3mTempo, tempo};
    entries[ch].flag |= kEntryCommand;
    return true;
  }
  return false;
}

void keepPeerTime(PeerTiming& t, const EffectMemory::Effect* fx, S3mEntry* entries) {
  const int channels = song.channelCount;
  if (t.breakSeen) return;
  uint32_t rowRepeats = 1;
  const bool rateSet = followPlayer(t, fx, channels, rowRepeats);
  for (int ch = 0; ch < channels; ++ch)
    if ((entries[ch].flag & kEntryCommand) && entries[ch].command.command == kS3mTempo) t.peerTempo = entries[ch].command.info;
  const uint32_t rowTicks = t.speed * rowRepeats;
  const uint32_t tempo = tempoForRow(t, rowTicks);
  if ((rateSet || tempo != t.peerTempo) && placeTempo(entries, channels, static_cast<uint8_t>(tempo)))
    t.peerTempo = tempo;
  t.ahead += double(rowTicks) / t.ticksPerSecond - rowTicks * 2.5 / t.peerTempo;
}

// What the writer follows of each channel in playing order.
struct ChannelState {
  EffectMemory memory;
  int pendingVolume = -1;  // the volume an instrument without a note gave, -1 when none
};

bool changesVolume(const EffectMemory::Effect& fx) {
  const uint8_t sub = (fx.parameter >> 8) & 15;
  switch (fx.effect) {
    case kFxTonePortaSlide: case kFxVibratoSlide: case kFxTremolo: case kFxVolumeSlide:
    case kFxMultiRetrigger: case kFxTremor:
      return true;
    case kFxExtended:
      return sub == kExtFineVolumeUp || sub == kExtFineVolumeDown || sub == kExtNoteCut || sub == kExtRetrigger;
    default:
      return false;
  }
}

// An instrument without a note sets the voice's volume at once, and a later note without an
// instrument plays at it. The peers keep such an instrument for the next note and give that
// note the instrument's own volume: the note is written with the volume the player has.
void carryPendingVolume(ChannelState& c, const TrackCell& cell, const EffectMemory::Effect& fx, S3mEntry& e) {
  const bool note = cell.note >= 1 && cell.note <= kHighestNote;
  if (note && cell.instrument == 0 && cell.volume == 0 && c.pendingVolume >= 0 &&
      fx.effect != kFxTonePorta && fx.effect != kFxTonePortaSlide) {
    e.flag |= kEntryVolume;
    e.volume = static_cast<uint8_t>(c.pendingVolume);
  }
  if (note || cell.note == kNoteKeyOff) c.pendingVolume = -1;
  if (cell.instrument >= 1 && cell.instrument <= kInstrumentCount && !note)
    c.pendingVolume = e.flag & kEntryVolume ? e.volume : std::min<uint8_t>(instrumentSlot(cell.instrument).volume, 64);
  else if (cell.volume && c.pendingVolume >= 0)
    c.pendingVolume = cell.volume - 1;
  if (changesVolume(fx)) c.pendingVolume = -1;
}

// The entries of one row: every cell's effect as the player runs it (remembered values spelled
// out, for S3M players share one memory between commands), and the tempo that keeps the peer's
// time on the player's.
void rowEntries(const TrackCell* const* tracks, int row, ChannelState* state, PeerTiming& timing,
                LoopStarts& loops, S3mEntry* entries) {
  const int channels = song.channelCount;
  EffectMemory::Effect effects[MAX_CHANNELS];
  for (int ch = 0; ch < channels; ++ch) {
    const TrackCell& cell = tracks[ch][row];
    S3mEntry& e = entries[ch];
    e = S3mEntry{};
    if (cell.note || cell.instrument) {
      e.flag |= kEntryNote;
      e.note = s3mNote(cell.note);
      e.instrument = cell.instrument;
    }
    if (cell.volume) {
      e.flag |= kEntryVolume;
      e.volume = static_cast<uint8_t>(cell.volume - 1);
    } else if (silentInstrumentChange(cell)) {
      e.flag |= kEntryVolume;
      e.volume = std::min<uint8_t>(instrumentSlot(cell.instrument).volume, 64);
    }
    const EffectMemory::Effect fx = effects[ch] = state[ch].memory.resolve(cell.effect, cell.parameter());
    if (fx.effect || fx.parameter) e.command = effectToS3mCommand(fx.effect, fx.parameter);
    carryPendingVolume(state[ch], cell, fx, e);
    if (e.command.command || e.command.info) e.flag |= kEntryCommand;
  }
  dropRepeatedLoopEnds(entries, channels, row, loops);
  keepPeerTime(timing, effects, entries);
}

std::vector<uint8_t> packPattern(int pattern, ChannelState* state, PeerTiming& timing) {
  std::vector<uint8_t> data;
  const int channels = song.channelCount;
  static const TrackCell kEmpty[kRowsPerTrack] = {};
  const TrackCell* tracks[MAX_CHANNELS];
  for (int ch = 0; ch < channels; ++ch) {
    const TrackCell* cells = trackCells(patternTrack(pattern, ch));
    tracks[ch] = cells ? cells : kEmpty;
  }
  S3mEntry entries[MAX_CHANNELS];
  LoopStarts loops;
  for (int row = 0; row < kRowsPerTrack; ++row) {
    rowEntries(tracks, row, state, timing, loops, entries);
    for (int ch = 0; ch < channels; ++ch) {
      const S3mEntry& e = entries[ch];
      if (e.flag == 0) continue;
      data.push_back(static_cast<uint8_t>(e.flag | ch));
      if (e.flag & kEntryNote) data.insert(data.end(), {e.note, e.instrument});
      if (e.flag & kEntryVolume) data.push_back(e.volume);
      if (e.flag & kEntryCommand) data.insert(data.end(), {e.command.command, e.command.info});
    }
    data.push_back(0);
  }
  return data;
}

// The patterns in the order the song first plays them, then those it never plays: the effect
// memory of each channel runs through them in that order.
std::vector<int> patternsInPlayingOrder() {
  std::vector<int> order;
  std::vector<bool> seen(song.patternCount, false);
  for (int e = 0; e < song.sequenceLength; ++e) {
    const int p = song.sequence[e];
    if (p < song.patternCount && !seen[p]) {
      seen[p] = true;
      order.push_back(p);
    }
  }
  for (int p = 0; p < song.patternCount; ++p)
    if (!seen[p]) order.push_back(p);
  return order;
}

}  // namespace

// Cells may name slots above the counted instruments (empty slots of a MOD, say); the file
// gets headers up to the highest one so those cells keep their instrument when read back.
int instrumentsToWrite() {
  int highest = song.instrumentCount;
  for (int t = 0; t < song.trackCount; ++t)
    if (const TrackCell* cells = trackCells(t))
      for (int r = 0; r < kRowsPerTrack; ++r) highest = std::max<int>(highest, cells[r].instrument);
  return std::min(highest, kInstrumentCount);
}

int writeS3m(const std::string& path) {
  const int instrumentCount = instrumentsToWrite();
  std::string temporary = temporaryPathFor(path);
  platform::FileHandle h;
  if (temporary.empty()) return kSongFileError;
  if (platform::fileCreate(temporary, h) != 0) return commitTemporary(temporary, path, false);
  S3mOut out(h);
  writeHeader(out, instrumentCount);
  const uint32_t instrumentPointers = out.position();
  out.zeros(2u * instrumentCount);
  const uint32_t patternPointers = out.position();
  out.zeros(2u * song.patternCount);
  writePanTable(out);

  std::vector<uint32_t> headerAt(instrumentCount), patternAt(song.patternCount);
  for (int i = 0; i < instrumentCount; ++i) {
    headerAt[i] = out.paragraph();
    writeInstrumentHeader(out, instrumentSlot(i + 1));
  }
  ChannelState state[MAX_CHANNELS];
  PeerTiming timing;
  timing.speed = playedSpeed();
  timing.ticksPerSecond = std::max<uint32_t>(1, ticksForTempo(song.initialTempo));
  timing.peerTempo = s3mTempoFor(song.initialTempo);
  for (int p : patternsInPlayingOrder()) {
    timing.breakSeen = false;
    patternAt[p] = out.paragraph();
    std::vector<uint8_t> data = packPattern(p, state, timing);
    uint8_t length[2];
    putLe16(length, static_cast<uint16_t>(data.size() + 2));
    out.write(length, 2);
    out.write(data.data(), static_cast<uint32_t>(data.size()));
  }
  std::vector<uint32_t> sampleAt(instrumentCount, 0);
  for (int i = 0; i < instrumentCount; ++i) {
    Instrument& ins = instrumentSlot(i + 1);
    if (ins.length == 0) continue;
    sampleAt[i] = out.paragraph();
    uint32_t n = std::min(ins.length, kMaxWrittenSample);
    if (ins.sample) {
      convertSampleSign(ins.sample, n);
      out.write(flatPointer(ins.sample), n);
      convertSampleSign(ins.sample, n);
    } else {
      out.zeros(n);
    }
    out.zeros((16 - n % 16) % 16);
  }
  // Headers and patterns are addressed by 16-bit paragraph numbers: past 1 MB they cannot be
  // reached, and a file that cannot be read back is no save.
  for (uint32_t at : headerAt) if (at > 0xFFFF) out.fail();
  for (uint32_t at : patternAt) if (at > 0xFFFF) out.fail();

  auto putPointers = [&](uint32_t where, const std::vector<uint32_t>& list) {
    std::vector<uint8_t> bytes(2 * list.size());
    for (size_t k = 0; k < list.size(); ++k) putLe16(&bytes[2 * k], static_cast<uint16_t>(list[k]));
    out.seek(where);
    out.write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  };
  putPointers(instrumentPointers, headerAt);
  putPointers(patternPointers, patternAt);
  for (int i = 0; i < instrumentCount; ++i) {
    if (!sampleAt[i]) continue;
    uint8_t pointer[3] = {static_cast<uint8_t>(sampleAt[i] >> 16), 0, 0};
    putLe16(pointer + 1, static_cast<uint16_t>(sampleAt[i]));
    out.seek(headerAt[i] * 16 + instrument::kPointerHigh);
    out.write(pointer, 3);
  }
  bool ok = out.ok();
  if (platform::fileClose(h) != 0) ok = false;
  return commitTemporary(temporary, path, ok);
}
