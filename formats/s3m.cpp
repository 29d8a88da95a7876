// S3M modules, read and written: paragraph pointers (offset / 16), packed patterns, unsigned
// 8-bit samples, and the command letters translated through the shared table.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/model/effect_numbers.h"
#include "engine/model/song.h"
#include "formats/adpcm.h"
#include "formats/byte_order.h"
#include "formats/module_file.h"
#include "formats/readers.h"
#include "formats/recognize.h"
#include "formats/s3m_commands.h"

namespace {

constexpr uint32_t kHeaderBytes = 64;
constexpr uint32_t kChannelSettings = 32;
constexpr uint32_t kInstrumentBytes = 80;
constexpr uint32_t kMaxWrittenSample = 64000;
constexpr uint8_t kUnusedChannel = 255;
constexpr uint8_t kOrderSkip = 254;

// Byte 13 carries the high byte of a sample's paragraph pointer in files past 1 MB.
uint64_t samplePointer(const uint8_t* h) {
  return (static_cast<uint64_t>(h[13]) << 16 | getLe16(h + 14)) * 16;
}

// Where a sample's data is and how it is stored: pack 4 is 4-bit ADPCM; flag 2 stereo (the
// left points, then the right ones), flag 4 16-bit little-endian points.
struct S3mSample {
  uint64_t offset = 0;
  uint8_t pack = 0, flags = 0;
  bool adpcm() const { return pack == 4 && (flags & 6) == 0; }
  uint32_t bytesPerPoint() const { return (flags & 4 ? 2 : 1) * (flags & 2 ? 2 : 1); }
};
constexpr uint8_t kPackAdpcm = 4;
constexpr uint8_t kFlagLoop = 1, kFlagStereo = 2, kFlag16Bit = 4;

struct S3mLoad {
  uint32_t orderCount = 0, instrumentCount = 0, patternCount = 0;
  int channelOf[kChannelSettings];  // song channel of each S3M channel, -1 when unused
  std::vector<S3mSample> samples;
  std::vector<uint16_t> patternPointers;
};

// The bytes of one packed pattern behind its length word.
std::vector<uint8_t> patternBytes(const ModuleFile& f, uint16_t pointer) {
  if (pointer == 0) return {};  // an empty pattern
  const uint64_t at = pointer * 16ull;
  uint8_t lengthBytes[2];
  f.readAt(at, lengthBytes, 2);
  const uint32_t length = getLe16(lengthBytes);
  std::vector<uint8_t> data(length > 2 ? length - 2 : 0);
  data.resize(f.readAt(at + 2, data.data(), static_cast<uint32_t>(data.size())));
  return data;
}

// The S3M channels any pattern entry gives a note, an instrument, a volume or a command.
uint32_t channelsWithData(const ModuleFile& f, const S3mLoad& load) {
  uint32_t used = 0;
  for (uint16_t pointer : load.patternPointers) {
    const std::vector<uint8_t> data = patternBytes(f, pointer);
    for (size_t at = 0; at < data.size();) {
      const uint8_t flag = data[at++];
      if (flag & 0xE0) used |= 1u << (flag & 31);
      at += (flag & 0x20 ? 2 : 0) + (flag & 0x40 ? 1 : 0) + (flag & 0x80 ? 2 : 0);
    }
  }
  return used;
}

// The enabled channels become the song's; when there are more than 16, those no pattern uses
// are left out, and only a file still above 16 is refused.
int readChannels(const ModuleFile& f, S3mLoad& load) {
  uint8_t settings[kChannelSettings];
  f.readAt(kHeaderBytes, settings, kChannelSettings);
  uint32_t enabled = 0;
  for (uint32_t c = 0; c < kChannelSettings; ++c)
    if (settings[c] != kUnusedChannel) enabled |= 1u << c;
  if (std::popcount(enabled) > MAX_CHANNELS) {
    enabled &= channelsWithData(f, load);
    if (std::popcount(enabled) > MAX_CHANNELS) {
      setModuleRefusalText("This S3M uses " + std::to_string(std::popcount(enabled)) +
                           " channels; korvan plays at most 16");
      return kS3mTooManyChannels;
    }
  }
  int count = 0;
  for (uint32_t c = 0; c < kChannelSettings; ++c) {
    load.channelOf[c] = -1;
    if (!(enabled >> c & 1)) continue;
    song.panning[count].left = settings[c] < 8 ? 64 : 0;
    song.panning[count].right = settings[c] < 8 ? 0 : 64;
    load.channelOf[c] = count++;
  }
  if (count == 0) return kReadDamaged;  // nothing to play
  song.channelCount = static_cast<uint8_t>(count);
  return 0;
}

int readOrders(const ModuleFile& f, const S3mLoad& load) {
  std::vector<uint8_t> orders(load.orderCount);
  f.readAt(kHeaderBytes + kChannelSettings, orders.data(), load.orderCount);
  uint32_t kept = std::min<uint32_t>(load.orderCount, kSequenceSize);
  // Files often pad the order list with end markers; those may go, real entries may not.
  for (uint32_t i = kept; i < load.orderCount; ++i)
    if (orders[i] < 254) return kReadDamaged;
  if (kept != 0) std::memcpy(song.sequence, orders.data(), kept);
  song.sequenceLength = static_cast<uint16_t>(kept);
  return 0;
}

int readInstruments(const ModuleFile& f, S3mLoad& load, const std::vector<uint16_t>& pointers) {
  load.samples.assign(load.instrumentCount, S3mSample{});
  for (uint32_t i = 0; i < load.instrumentCount; ++i) {
    uint8_t h[kInstrumentBytes];
    f.readAt(pointers[i] * 16ull, h, kInstrumentBytes);
    if (h[0] > 1) continue;  // AdLib and other kinds: the slot stays empty
    if (i >= kInstrumentCount) {
      // Slots beyond the model's 64 may be dropped only when they hold no sample.
      if (getLe32(h + 16) != 0) return kReadDamaged;
      continue;
    }
    Instrument& ins = instrumentSlot(static_cast<int>(i) + 1);
    std::memset(ins.fileName, 0, sizeof ins.fileName);
    for (int c = 0; c < 12 && h[1 + c]; ++c) ins.fileName[c] = static_cast<char>(h[1 + c]);
    S3mSample& sample = load.samples[i];
    sample.offset = samplePointer(h);
    sample.pack = h[30];
    sample.flags = h[31];
    // A sample runs at most to the end of the file.
    const uint32_t available = f.available(sample.offset);
    const uint32_t points = sample.adpcm()
                                ? (available > kAdpcmTableBytes ? 2 * (available - kAdpcmTableBytes) : 0)
                                : available / sample.bytesPerPoint();
    ins.length = std::min<uint32_t>(getLe32(h + 16), points);
    uint32_t loopBegin = getLe32(h + 20), loopEnd = getLe32(h + 24);
    if (loopEnd - loopBegin >= 10 && loopBegin <= INT32_MAX) {
      ins.loopStart = static_cast<int32_t>(loopBegin);
      ins.loopEnd = loopEnd;
    } else {
      ins.loopStart = -1;
      ins.loopEnd = ins.length;
    }
    ins.volume = h[28];
    ins.c2Rate = getLe16(h + 32);
    std::memset(ins.name, 0, sizeof ins.name);
    for (int c = 0; c < 28 && h[48 + c]; ++c) ins.name[c] = static_cast<char>(h[48 + c]);
  }
  song.instrumentCount = static_cast<uint8_t>(std::min<uint32_t>(load.instrumentCount, kInstrumentCount));
  validateInstruments();
  return 0;
}

void unpackPattern(const std::vector<uint8_t>& data, int pattern, const S3mLoad& load) {
  const int channels = song.channelCount;
  size_t at = 0;
  // An entry cut off by the end of the pattern's bytes ends the unpacking.
  auto take = [&](uint8_t* to, size_t n) {
    if (data.size() - at < n) return false;
    std::memcpy(to, data.data() + at, n);
    at += n;
    return true;
  };
  for (int row = 0; row < kRowsPerTrack; ++row) {
    for (;;) {
      uint8_t flag = 0;
      if (!take(&flag, 1)) return;
      if (flag == 0) break;
      uint8_t noteInstrument[2] = {255, 0}, volume = 0, command[2] = {0, 0};
      if ((flag & 0x20) && !take(noteInstrument, 2)) return;
      if ((flag & 0x40) && !take(&volume, 1)) return;
      if ((flag & 0x80) && !take(command, 2)) return;
      int ch = load.channelOf[flag & 31];
      if (ch < 0 || ch >= channels) continue;
      TrackCell* cells = trackCells(1 + pattern * channels + ch);
      if (!cells) continue;
      TrackCell& cell = cells[row];
      if (flag & 0x20) {
        uint8_t n = noteInstrument[0];
        int note = n < 240 ? 12 * (n >> 4) + (n & 15) + 1 : 0;
        cell.note = static_cast<uint8_t>(note > kHighestNote ? 0 : note);
        cell.instrument = noteInstrument[1] > song.instrumentCount ? 0 : noteInstrument[1];
      }
      if (flag & 0x40) cell.volume = static_cast<uint8_t>(std::min(volume + 1, 65));
      if (flag & 0x80) {
        ConvertedEffect e = s3mCommandToEffect(command[0], command[1]);
        cell.effect = e.effect;
        cell.setParameter(e.parameter);
      }
    }
  }
}

// One sample's points into its slot, as signed 8-bit mono: ADPCM decoded; 16-bit points by their
// high byte; stereo as the mean of both sides.
void readSampleData(const ModuleFile& f, const S3mSample& sample, const Instrument& ins) {
  uint8_t* to = flatPointer(ins.sample);
  const uint32_t points = ins.length;
  if (sample.adpcm()) {
    std::vector<uint8_t> packed(adpcmPackedBytes(points));
    f.readAt(sample.offset, packed.data(), static_cast<uint32_t>(packed.size()));
    decodeAdpcm(packed.data(), packed.data() + kAdpcmTableBytes, points, reinterpret_cast<int8_t*>(to));
    return;
  }
  if ((sample.flags & (kFlagStereo | kFlag16Bit)) == 0) {
    f.readAt(sample.offset, to, points);
  } else {
    const uint32_t width = sample.flags & kFlag16Bit ? 2 : 1;
    const uint32_t sides = sample.flags & kFlagStereo ? 2 : 1;
    std::vector<uint8_t> raw(uint64_t(points) * width * sides);
    f.readAt(sample.offset, raw.data(), static_cast<uint32_t>(raw.size()));
    for (uint32_t k = 0; k < points; ++k) {
      // The high byte of a little-endian point; the right side follows all left points.
      const uint32_t left = raw[k * width + width - 1];
      const uint32_t right = sides == 2 ? raw[(points + k) * width + width - 1] : left;
      to[k] = static_cast<uint8_t>((left + right + 1) / 2);
    }
  }
  convertSampleSign(ins.sample, points);
}

// --- Writing ---------------------------------------------------------------------------------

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

// Header byte 53: a table of 32 channel pan positions follows the pattern pointers.
constexpr uint8_t kPanTableFollows = 252;

// The song's panning as the peers' pan positions (0 left … 15 right; 0x20 marks a position).
void writePanTable(S3mOut& out) {
  uint8_t table[kChannelSettings] = {0};
  for (int k = 0; k < song.channelCount; ++k)
    table[k] = static_cast<uint8_t>(0x20 | s3mPanPosition(song.panning[k].left, song.panning[k].right));
  out.write(table, kChannelSettings);
}

// The speed the player starts at.
uint8_t playedSpeed() { return static_cast<uint8_t>(std::clamp<int>(song.initialSpeed, 1, 255)); }

void writeHeader(S3mOut& out, int instrumentCount) {
  uint8_t h[kHeaderBytes] = {0};
  std::memcpy(h, song.songName, strnlen(song.songName, 27));
  h[28] = 0x1A;
  h[29] = 16;
  putLe16(h + 32, song.sequenceLength);
  putLe16(h + 34, static_cast<uint16_t>(instrumentCount));
  putLe16(h + 36, song.patternCount);
  // Version 3.20 of the format's tracker: for files marked 3.00 the peers copy that version's
  // quirks (volume slides on every tick, an instrument alone restarting a finished note),
  // which the player does not have.
  putLe16(h + 40, kCreatedWith);
  putLe16(h + 42, 2);
  std::memcpy(h + 44, "SCRM", 4);
  h[48] = 64;
  h[49] = playedSpeed();  // a speed of 0 or above 255 would be no speed to the peers
  h[50] = s3mTempoFor(song.initialTempo);
  h[51] = 0x80 | 64;  // stereo
  h[53] = kPanTableFollows;
  out.write(h, kHeaderBytes);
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
  uint8_t h[kInstrumentBytes] = {0};
  h[0] = ins.length ? 1 : 0;
  std::memcpy(h + 1, ins.fileName, strnlen(ins.fileName, 12));
  putLe32(h + 16, std::min(ins.length, kMaxWrittenSample));
  bool loops = ins.loopStart >= 0;
  putLe32(h + 20, loops ? static_cast<uint32_t>(ins.loopStart) : 0);
  putLe32(h + 24, loops ? ins.loopEnd : 0);
  h[28] = ins.volume;
  h[31] = loops ? kFlagLoop : 0;  // the peers loop only what the flag says; korvan reads the points
  putLe32(h + 32, ins.c2Rate ? ins.c2Rate : kDefaultC2Rate);  // the rate the player takes for 0
  std::memcpy(h + 48, ins.name, strnlen(ins.name, 28));
  std::memcpy(h + 76, "SCRS", 4);
  out.write(h, kInstrumentBytes);
}

// S3M has no key-off: the note cut (254) is the nearest meaning. Notes the model does not have
// are written as no note.
uint8_t s3mNote(uint8_t note) {
  if (note == kNoteKeyOff) return 254;
  if (note == 0 || note > kHighestNote) return 255;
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
  uint8_t note = 255, instrument = 0, volume = 0;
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
    if (!(e.flag & 0x80) || e.command.command != kS3mSpecial || (e.command.info >> 4) != 0xB) continue;
    if ((e.command.info & 15) == 0) {
      loops.row[ch] = row;
    } else if (kept < 0) {
      kept = ch;
    } else if (entries[kept].command.info == e.command.info && loops.row[kept] == loops.row[ch]) {
      e.command = {0, 0};
      e.flag &= ~0x80;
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
    if ((entries[ch].flag & 0x80) && entries[ch].command.command == kS3mTempo) {
      entries[ch].command.info = tempo;
      return true;
    }
  for (int ch = channels - 1; ch >= 0; --ch) {
    if (entries[ch].flag & 0x80) continue;
    entries[ch].command = {kS3mTempo, tempo};
    entries[ch].flag |= 0x80;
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
    if ((entries[ch].flag & 0x80) && entries[ch].command.command == kS3mTempo) t.peerTempo = entries[ch].command.info;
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
    e.flag |= 0x40;
    e.volume = static_cast<uint8_t>(c.pendingVolume);
  }
  if (note || cell.note == kNoteKeyOff) c.pendingVolume = -1;
  if (cell.instrument >= 1 && cell.instrument <= kInstrumentCount && !note)
    c.pendingVolume = e.flag & 0x40 ? e.volume : std::min<uint8_t>(instrumentSlot(cell.instrument).volume, 64);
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
      e.flag |= 0x20;
      e.note = s3mNote(cell.note);
      e.instrument = cell.instrument;
    }
    if (cell.volume) {
      e.flag |= 0x40;
      e.volume = static_cast<uint8_t>(cell.volume - 1);
    } else if (silentInstrumentChange(cell)) {
      e.flag |= 0x40;
      e.volume = std::min<uint8_t>(instrumentSlot(cell.instrument).volume, 64);
    }
    const EffectMemory::Effect fx = effects[ch] = state[ch].memory.resolve(cell.effect, cell.parameter());
    if (fx.effect || fx.parameter) e.command = effectToS3mCommand(fx.effect, fx.parameter);
    carryPendingVolume(state[ch], cell, fx, e);
    if (e.command.command || e.command.info) e.flag |= 0x80;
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
      if (e.flag & 0x20) data.insert(data.end(), {e.note, e.instrument});
      if (e.flag & 0x40) data.push_back(e.volume);
      if (e.flag & 0x80) data.insert(data.end(), {e.command.command, e.command.info});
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

int readS3m(platform::FileHandle file) {
  ModuleFile f(file);
  song.instrumentSlots = kInstrumentCount;
  song.sourceFormat = kFormatS3m;
  uint8_t h[kHeaderBytes];
  f.readAt(0, h, kHeaderBytes);
  std::memset(song.songName, 0, sizeof song.songName);
  for (int c = 0; c < 28 && h[c]; ++c) song.songName[c] = static_cast<char>(h[c]);
  S3mLoad load;
  load.orderCount = getLe16(h + 32);
  load.instrumentCount = getLe16(h + 34);
  load.patternCount = getLe16(h + 36);
  song.initialSpeed = h[49];
  song.initialTempo = h[50];

  const uint64_t pointerList = kHeaderBytes + kChannelSettings + load.orderCount;
  std::vector<uint8_t> raw(2 * (load.instrumentCount + load.patternCount));
  f.readAt(pointerList, raw.data(), static_cast<uint32_t>(raw.size()));
  std::vector<uint16_t> instrumentPointers(load.instrumentCount);
  load.patternPointers.resize(load.patternCount);
  for (uint32_t i = 0; i < load.instrumentCount; ++i) instrumentPointers[i] = getLe16(&raw[2 * i]);
  for (uint32_t p = 0; p < load.patternCount; ++p)
    load.patternPointers[p] = getLe16(&raw[2 * (load.instrumentCount + p)]);

  if (int rc = readChannels(f, load)) return rc;
  // Every pattern channel gets a track of its own beside the blank track 0.
  if (load.patternCount > kMaxPatterns || load.patternCount * song.channelCount + 1 > kMaxTracks)
    return kReadDamaged;
  if (int rc = readOrders(f, load)) return rc;
  song.patternCount = static_cast<uint16_t>(load.patternCount);
  if (int rc = makeDistinctTracks()) return rc == kSongNoMemory ? kReadNoMemory : kReadDamaged;

  if (int rc = readInstruments(f, load, instrumentPointers)) return rc;

  for (uint32_t p = 0; p < load.patternCount; ++p)
    unpackPattern(patternBytes(f, load.patternPointers[p]), static_cast<int>(p), load);

  song.usedInstruments = 0;
  for (int i = 1; i <= song.instrumentCount; ++i) {
    Instrument& ins = instrumentSlot(i);
    if (ins.length == 0) continue;
    ++song.usedInstruments;
    if (allocateInstrumentSample(i, ins.length) != 0) return kReadNoMemory;
    readSampleData(f, load.samples[i - 1], ins);
  }
  return 0;
}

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
  if (platform::fileCreate(temporary, h) != 0) return kSongFileError;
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
    out.seek(headerAt[i] * 16 + 13);
    out.write(pointer, 3);
  }
  bool ok = out.ok();
  if (platform::fileClose(h) != 0) ok = false;
  return commitTemporary(temporary, path, ok);
}
