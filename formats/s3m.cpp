// S3M modules: paragraph pointers (offset / 16), packed patterns, unsigned 8-bit samples, and
// the command letters translated through the shared table.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "engine/model/song.h"
#include "formats/adpcm.h"
#include "formats/readers.h"
#include "formats/s3m_commands.h"
#include "formats/s3m_records.h"

namespace formats {

namespace {

using namespace s3m;

uint64_t samplePointer(ByteView h) {
  return (uint64_t(h.u8(instrument::kPointerHigh)) << 16 | h.le16(instrument::kPointer)) * 16;
}

// Where a sample's data is and how it is stored: ADPCM, or plain points with the stereo flag
// (the left points, then the right ones) and the 16-bit flag (little-endian points).
struct S3mSample {
  uint64_t offset = 0;
  uint8_t pack = 0, flags = 0;
  bool adpcm() const { return pack == kPackAdpcm && (flags & (kFlagStereo | kFlag16Bit)) == 0; }
  uint32_t bytesPerPoint() const { return (flags & kFlag16Bit ? 2 : 1) * (flags & kFlagStereo ? 2 : 1); }
};

struct S3mLoad {
  uint32_t orderCount = 0, instrumentCount = 0, patternCount = 0;
  int channelOf[kChannelSettings];  // song channel of each S3M channel, -1 when unused
  std::vector<S3mSample> samples;
  std::vector<uint16_t> instrumentPointers, patternPointers;
};

// The bytes of one packed pattern behind its length word.
ByteView patternBytes(ByteView f, uint16_t pointer) {
  if (pointer == 0) return {};  // an empty pattern
  const uint64_t at = pointer * 16ull;
  uint8_t lengthBytes[2];
  f.readAt(at, lengthBytes, 2);  // a length word cut by the file's end keeps its low byte
  const uint32_t length = ByteView(lengthBytes, 2).le16(0);
  return f.sub(at + 2, length > 2 ? length - 2 : 0);
}

uint32_t entryFieldBytes(uint8_t flag) {
  return (flag & kEntryNote ? 2 : 0) + (flag & kEntryVolume ? 1 : 0) + (flag & kEntryCommand ? 2 : 0);
}

// The S3M channels any pattern entry gives a note, an instrument, a volume or a command.
uint32_t channelsWithData(ByteView f, const S3mLoad& load) {
  uint32_t used = 0;
  for (uint16_t pointer : load.patternPointers) {
    const ByteView data = patternBytes(f, pointer);
    for (size_t at = 0; at < data.size();) {
      const uint8_t flag = data.u8(at++);
      if (flag & (kEntryNote | kEntryVolume | kEntryCommand)) used |= 1u << (flag & kEntryChannel);
      at += entryFieldBytes(flag);
    }
  }
  return used;
}

// A pan position (0 left … 15 right) as the song's left and right levels: the inverse of the
// writer's s3mPanPosition, so that a song's own panning comes back. 8 is the writer's centre.
std::array<uint8_t, 2> panLevels(uint8_t position) {
  const uint8_t right = position == 8 ? 32 : static_cast<uint8_t>((position * 64u + 7) / 15);
  return {static_cast<uint8_t>(64 - right), right};
}

// The enabled channels become the song's; when there are more than 16, those no pattern uses
// are left out, and only a file still above 16 is refused. A channel is on the side its
// setting names, or where the pan table puts it when the file has one.
int readChannels(ByteView f, S3mLoad& load, ModuleImage& image) {
  uint8_t settings[kChannelSettings];
  f.readAt(kChannelSettingsAt, settings, kChannelSettings);
  uint8_t pans[kChannelSettings] = {0};
  if (f.u8(header::kPanTableMark) == kPanTableFollows)
    f.readAt(kOrdersAt + uint64_t(load.orderCount) + 2 * uint64_t(load.instrumentCount + load.patternCount), pans,
             kChannelSettings);
  uint32_t enabled = 0;
  for (uint32_t c = 0; c < kChannelSettings; ++c)
    if (settings[c] != kUnusedChannel) enabled |= 1u << c;
  if (std::popcount(enabled) > MAX_CHANNELS) {
    enabled &= channelsWithData(f, load);
    if (std::popcount(enabled) > MAX_CHANNELS) {
      setModuleRefusalText(tooManyChannelsText(std::popcount(enabled)));
      return kS3mTooManyChannels;
    }
  }
  int count = 0;
  for (uint32_t c = 0; c < kChannelSettings; ++c) {
    load.channelOf[c] = -1;
    if (!(enabled >> c & 1)) continue;
    // Settings 0..7 are the left channels, 8..15 the right ones; a pan table entry marked
    // 0x20 holds a position, others leave the setting's side.
    if (pans[c] & kPanPositionMark)
      image.panning[count] = panLevels(pans[c] & 15);
    else
      image.panning[count] = settings[c] < 8 ? std::array<uint8_t, 2>{64, 0} : std::array<uint8_t, 2>{0, 64};
    load.channelOf[c] = count++;
  }
  if (count == 0) return kReadDamaged;  // nothing to play
  image.channelCount = static_cast<uint8_t>(count);
  return kReadOk;
}

int readOrders(ByteView f, const S3mLoad& load, ModuleImage& image) {
  const ByteView orders = f.sub(kOrdersAt, load.orderCount);
  const uint32_t kept = std::min<uint32_t>(load.orderCount, kSequenceSize);
  // Files often pad the order list with end markers; those may go, real entries may not.
  for (uint32_t i = kept; i < load.orderCount; ++i)
    if (orders.u8(i) < kOrderSkip) return kReadDamaged;
  image.sequence.assign(kept, 0);
  orders.copy(0, image.sequence.data(), kept);
  return kReadOk;
}

int readInstruments(ByteView f, S3mLoad& load, ModuleImage& image) {
  load.samples.assign(load.instrumentCount, S3mSample{});
  image.instruments.assign(std::min<uint32_t>(load.instrumentCount, kInstrumentCount), ImageInstrument::untouched());
  for (uint32_t i = 0; i < load.instrumentCount; ++i) {
    uint8_t record[instrument::kBytes];
    f.readAt(load.instrumentPointers[i] * 16ull, record, instrument::kBytes);
    const ByteView h(record, instrument::kBytes);
    if (h.u8(instrument::kType) > 1) continue;  // AdLib and other kinds: the slot stays empty
    if (i >= kInstrumentCount) {
      // Slots beyond the model's 64 may be dropped only when they hold no sample.
      if (h.le32(instrument::kLength) != 0) return kReadDamaged;
      continue;
    }
    ImageInstrument& ins = image.instruments[i];
    ins.fileName = h.text(instrument::kFileName, instrument::kFileNameChars);
    S3mSample& sample = load.samples[i];
    sample.offset = samplePointer(h);
    sample.pack = h.u8(instrument::kPack);
    sample.flags = h.u8(instrument::kFlags);
    // A sample runs at most to the end of the file.
    const uint32_t available = uint32_t(f.available(sample.offset));
    const uint32_t points = sample.adpcm()
                                ? (available > kAdpcmTableBytes ? 2 * (available - kAdpcmTableBytes) : 0)
                                : available / sample.bytesPerPoint();
    ins.length = std::min<uint32_t>(h.le32(instrument::kLength), points);
    const uint32_t loopBegin = h.le32(instrument::kLoopBegin), loopEnd = h.le32(instrument::kLoopEnd);
    if (loopEnd - loopBegin >= 10 && loopBegin <= INT32_MAX) {
      ins.loopStart = static_cast<int32_t>(loopBegin);
      ins.loopEnd = loopEnd;
    } else {
      ins.loopStart = -1;
      ins.loopEnd = ins.length;
    }
    ins.volume = h.u8(instrument::kVolume);
    ins.c2Rate = h.le16(instrument::kC2Rate);
    ins.name = h.text(instrument::kName, instrument::kNameChars);
    ins.validateHeader();
  }
  return kReadOk;
}

void unpackPattern(ByteView data, int pattern, const S3mLoad& load, ModuleImage& image) {
  const int channels = image.channelCount;
  size_t at = 0;
  for (int row = 0; row < kRowsPerTrack; ++row) {
    for (;;) {
      if (at >= data.size()) return;
      const uint8_t flag = data.u8(at++);
      if (flag == 0) break;
      // An entry cut off by the end of the pattern's bytes ends the unpacking.
      if (!data.has(at, entryFieldBytes(flag))) return;
      uint8_t note = kNoNote, instrumentNumber = 0, volume = 0, command = 0, info = 0;
      if (flag & kEntryNote) note = data.u8(at++), instrumentNumber = data.u8(at++);
      if (flag & kEntryVolume) volume = data.u8(at++);
      if (flag & kEntryCommand) command = data.u8(at++), info = data.u8(at++);
      const int ch = load.channelOf[flag & kEntryChannel];
      if (ch < 0 || ch >= channels) continue;
      TrackCell& cell = image.distinctTrack(pattern, ch)[row];
      if (flag & kEntryNote) {
        // 254 is the note cut the writer stores a key-off as: read back as the key-off.
        const int n = note == kNoteCut ? kNoteKeyOff : note < 240 ? 12 * (note >> 4) + (note & 15) + 1 : 0;
        cell.note = static_cast<uint8_t>(n > kHighestNote && n != kNoteKeyOff ? 0 : n);
        cell.instrument = instrumentNumber > image.instruments.size() ? 0 : instrumentNumber;
      }
      if (flag & kEntryVolume) cell.volume = static_cast<uint8_t>(std::min(volume + 1, 65));
      if (flag & kEntryCommand) {
        ConvertedEffect e = s3mCommandToEffect(command, info);
        cell.effect = e.effect;
        cell.setParameter(e.parameter);
      }
    }
  }
}

// One sample's points as signed 8-bit mono: ADPCM decoded; 16-bit points by their high byte;
// stereo as the mean of both sides.
void readSampleData(ByteView f, const S3mSample& sample, ImageInstrument& ins) {
  const uint32_t points = ins.length;
  ins.data.assign(points, 0);
  int8_t* to = ins.data.data();
  if (sample.adpcm()) {
    std::vector<uint8_t> packed(adpcmPackedBytes(points));
    f.readAt(sample.offset, packed.data(), packed.size());
    decodeAdpcm(packed.data(), packed.data() + kAdpcmTableBytes, points, to);
    return;
  }
  const uint32_t width = sample.flags & kFlag16Bit ? 2 : 1;
  const uint32_t sides = sample.flags & kFlagStereo ? 2 : 1;
  std::vector<uint8_t> raw(uint64_t(points) * width * sides);
  f.readAt(sample.offset, raw.data(), raw.size());
  for (uint32_t k = 0; k < points; ++k) {
    // The high byte of a little-endian point; the right side follows all left points.
    const uint32_t left = raw[k * width + width - 1];
    const uint32_t right = sides == 2 ? raw[(points + k) * width + width - 1] : left;
    // Unsigned points to signed ones.
    to[k] = static_cast<int8_t>(static_cast<uint8_t>((left + right + 1) / 2 + 128));
  }
}

}  // namespace

int parseS3m(ByteView f, ModuleImage& image) {
  image.instrumentSlots = kInstrumentCount;
  image.sourceFormat = kFormatS3m;
  image.namedSampleFiles = true;
  image.songName = f.text(header::kName, header::kNameChars);
  S3mLoad load;
  load.orderCount = f.le16(header::kOrderCount);
  load.instrumentCount = f.le16(header::kInstrumentCount);
  load.patternCount = f.le16(header::kPatternCount);
  image.initialSpeed = f.u8(header::kSpeed);
  image.initialTempo = f.u8(header::kTempo);

  // The pointer list as far as the file has it, zeros after.
  std::vector<uint8_t> raw(2 * (load.instrumentCount + load.patternCount));
  f.readAt(kOrdersAt + uint64_t(load.orderCount), raw.data(), raw.size());
  const ByteView pointers(raw.data(), raw.size());
  load.instrumentPointers.resize(load.instrumentCount);
  load.patternPointers.resize(load.patternCount);
  for (uint32_t i = 0; i < load.instrumentCount; ++i) load.instrumentPointers[i] = pointers.le16(2 * i);
  for (uint32_t p = 0; p < load.patternCount; ++p)
    load.patternPointers[p] = pointers.le16(2 * (load.instrumentCount + p));

  if (int rc = readChannels(f, load, image)) return rc;
  // Every pattern channel gets a track of its own beside the blank track 0.
  if (load.patternCount > kMaxPatterns || load.patternCount * image.channelCount + 1 > kMaxTracks)
    return kReadDamaged;
  if (int rc = readOrders(f, load, image)) return rc;
  if (image.sequence.empty()) image.sequence.push_back(0);  // a song plays at least one entry
  // A file without stored patterns still gets one blank pattern to play and edit.
  image.patternCount = static_cast<uint16_t>(load.patternCount == 0 ? 1 : load.patternCount);
  image.makeDistinctTracks();

  if (int rc = readInstruments(f, load, image)) return rc;

  for (uint32_t p = 0; p < load.patternCount; ++p)
    unpackPattern(patternBytes(f, load.patternPointers[p]), static_cast<int>(p), load, image);

  image.usedInstruments = 0;
  for (size_t i = 0; i < image.instruments.size(); ++i) {
    ImageInstrument& ins = image.instruments[i];
    if (ins.length == 0) continue;
    ++image.usedInstruments;
    readSampleData(f, load.samples[i], ins);
  }
  return image.checkLimits();
}

}  // namespace formats
