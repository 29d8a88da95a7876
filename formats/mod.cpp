// Four-byte-signature MOD modules and signature-less 15-sample ones. A file with a signature is
// read whatever follows it (a truncated file reads as zeros where its bytes run out); a file
// without one only when its header passes the 15-sample layout's plausibility checks.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/model/song.h"
#include "formats/adpcm.h"
#include "formats/mod_effects.h"
#include "formats/readers.h"

namespace formats {

namespace {

// The file: the song name, the sample headers, the song length byte, a byte the trackers
// ignore, 128 order entries, the signature (not in 15-sample files), the patterns (64 rows of
// four bytes per channel), then the sample data.
constexpr uint32_t kNameAt = 0;
constexpr uint32_t kNameChars = 20;
constexpr uint32_t kSampleHeadersAt = 20;
constexpr uint32_t kOrderEntries = 128;
constexpr uint32_t kRowBytesPerChannel = 4;
constexpr uint32_t kChannelPatternBytes = kRowBytesPerChannel * kRowsPerTrack;  // 256

// The 30-byte sample header; lengths and loop points count big-endian words.
namespace sample_header {
constexpr uint32_t kName = 0, kNameChars = 22;
constexpr uint32_t kLengthWords = 22;
constexpr uint32_t kFinetune = 24;
constexpr uint32_t kVolume = 25;
constexpr uint32_t kLoopStartWords = 26;
constexpr uint32_t kLoopLengthWords = 28;
constexpr uint32_t kBytes = 30;
}  // namespace sample_header

struct ModSampleHeader {
  std::string name;
  uint32_t length;  // bytes
  uint8_t finetune, volume;
  uint32_t loopStart, loopLength;  // bytes

  static ModSampleHeader parse(ByteView h) {
    namespace at = sample_header;
    ModSampleHeader s;
    s.name = h.text(at::kName, at::kNameChars);
    s.length = 2u * h.be16(at::kLengthWords);
    s.finetune = h.u8(at::kFinetune);
    s.volume = h.u8(at::kVolume);
    s.loopStart = 2u * h.be16(at::kLoopStartWords);
    s.loopLength = 2u * h.be16(at::kLoopLengthWords);
    return s;
  }
};

struct ModLayout {
  uint32_t samples = 15;  // sample headers in the file
  int channels = 4;
  bool flt8 = false;  // 8-channel patterns stored as two 4-channel halves
  uint16_t sourceFormat = kFormatMod15;
  std::vector<ModSampleHeader> headers;
  uint32_t lengthOffset() const { return kSampleHeadersAt + sample_header::kBytes * samples; }
  uint32_t orderOffset() const { return lengthOffset() + 2; }
  uint32_t signatureOffset() const { return orderOffset() + kOrderEntries; }
  uint32_t patternOffset() const { return signatureOffset() + (samples == 15 ? 0 : 4); }
  uint64_t declaredSampleBytes() const {
    uint64_t total = 0;
    for (const ModSampleHeader& h : headers) total += h.length;
    return total;
  }
};

void readHeaders(ByteView f, ModLayout& layout) {
  layout.headers.clear();
  for (uint32_t i = 0; i < layout.samples; ++i) {
    // A header cut by the file's end reads as zeros from there on.
    uint8_t record[sample_header::kBytes];
    f.readAt(kSampleHeadersAt + sample_header::kBytes * i, record, sample_header::kBytes);
    layout.headers.push_back(ModSampleHeader::parse(ByteView(record, sample_header::kBytes)));
  }
}

constexpr int kNoSignature = -1000;
constexpr int kCountBySize = -1001;
constexpr int kFlt8 = -1002;

// The channel count a signature announces (possibly out of range), kCountBySize for "M.K.",
// kFlt8 for Startrekker's 8-channel layout, kNoSignature when the bytes are no signature.
int signatureChannels(const uint8_t s[4]) {
  auto is = [&](int at, const char* text) {
    return std::memcmp(s + at, text, std::strlen(text)) == 0;
  };
  auto digit = [&](int at) { return static_cast<int>(s[at]) - '0'; };
  if (is(0, "M.K.") || is(0, "M!K!")) return kCountBySize;
  if (is(0, "M&K!") || is(0, "N.T.") || is(0, "FEST")) return 4;
  if (is(0, "FLT8")) return kFlt8;
  if (is(0, "FLT") || is(0, "TDZ") || is(0, "CHN")) return digit(3);
  if (is(0, "CH")) return 10 * digit(2) + digit(3);
  if (is(0, "CD81") || is(0, "OCTA")) return 8;
  if (is(0, "CD61")) return 6;
  if (is(0, "FA0")) return digit(3);
  if (is(1, "CHN")) return digit(0);
  if (is(2, "CH")) return 10 * digit(0) + digit(1);
  return kNoSignature;
}

uint32_t largestOrder(const uint8_t* orders, uint32_t count) {
  uint32_t largest = 0;
  for (uint32_t i = 0; i < count; ++i) largest = std::max<uint32_t>(largest, orders[i]);
  return largest;
}

// Pattern data as read from sample data: cells naming samples beyond 31 or periods no Amiga
// note has.
bool implausibleCell(const uint8_t* b) {
  const uint32_t period = (b[0] & 0x0Fu) * 256 + b[1];
  const uint32_t sample = (b[0] & 0xF0u) + (b[2] >> 4);
  return sample > 31 || (period != 0 && (period < 28 || period > 3424));
}

// "M.K." files come in 4 and 8 channels with the same signature; an 8-channel pattern takes
// 2 KB. Eight channels only when the bytes behind the headers hold the 8-channel patterns and
// those patterns read as pattern data: a 4-channel file may carry any amount of data behind its
// samples, and read as 8 channels its samples would become cells.
int channelsByFileSize(ByteView f, const ModLayout& layout) {
  const uint64_t total = layout.patternOffset() + layout.declaredSampleBytes();
  uint8_t orders[kOrderEntries];
  f.readAt(layout.orderOffset(), orders, kOrderEntries);
  const uint64_t patterns = largestOrder(orders, kOrderEntries) + 1;
  const uint64_t kilobytes = f.size() > total ? (f.size() - total) / 1024 : 0;
  if (patterns < 2 || 2 * patterns - 1 > kilobytes) return 4;
  std::vector<uint8_t> data(2048);
  uint64_t cells = 0, odd = 0;
  for (uint64_t p = 0; p < patterns; ++p) {
    f.readAt(layout.patternOffset() + 2048 * p, data.data(), 2048);
    for (uint32_t at = 0; at < 2048; at += 4, ++cells) odd += implausibleCell(data.data() + at);
  }
  return odd * 100 <= cells ? 8 : 4;
}

int detectLayout(ByteView f, ModLayout& layout) {
  for (uint32_t k = 0; k < 2; ++k) {
    ModLayout candidate;
    candidate.samples = 31 + 32 * k;
    candidate.sourceFormat = kFormatMod31;
    uint8_t sig[4];
    f.readAt(candidate.signatureOffset(), sig, 4);
    int channels = signatureChannels(sig);
    if (channels == kNoSignature) continue;
    readHeaders(f, candidate);
    if (channels == kCountBySize) channels = channelsByFileSize(f, candidate);
    if (channels == kFlt8) {
      candidate.flt8 = true;
      channels = 8;
    }
    // A signature announcing more channels than the model has cannot be played as written.
    if (channels < 1 || channels > MAX_CHANNELS) return kReadDamaged;
    candidate.channels = channels;
    layout = std::move(candidate);
    return 0;
  }
  layout = ModLayout{};
  readHeaders(f, layout);
  return 0;
}

// Samples of the 15-sample trackers held at most 32 K words.
constexpr uint32_t kLongestFifteenSample = 65536;

// The 15-sample layout has no signature, so any file would do: it must look like one. Sample
// volumes, finetunes and lengths, order entries and the song length in their ranges, and the
// file at least as long as the header and one pattern.
bool plausibleFifteenSampleFile(ByteView f, const ModLayout& layout) {
  if (f.size() < layout.patternOffset() + 4 * kChannelPatternBytes) return false;
  uint64_t sampleBytes = 0;
  for (const ModSampleHeader& h : layout.headers) {
    if (h.volume > 64 || h.finetune > 15 || h.length > kLongestFifteenSample) return false;
    sampleBytes += h.length;
  }
  uint8_t length[1];
  f.readAt(layout.lengthOffset(), length, 1);
  if (length[0] < 1 || length[0] > kOrderEntries) return false;
  uint8_t orders[kOrderEntries];
  f.readAt(layout.orderOffset(), orders, kOrderEntries);
  for (uint8_t entry : orders)
    if (entry > 127) return false;
  // The patterns the song plays must be there; the samples may be cut short.
  const uint64_t patterns = largestOrder(orders, length[0]) + 1;
  return sampleBytes != 0 && f.size() >= layout.patternOffset() + patterns * 4 * kChannelPatternBytes;
}

void readSampleHeaders(const ModLayout& layout, ModuleImage& image) {
  image.instruments.assign(layout.samples, ImageInstrument{});
  for (uint32_t i = 0; i < layout.samples; ++i) {
    const ModSampleHeader& h = layout.headers[i];
    ImageInstrument& ins = image.instruments[i];
    ins.length = h.length;
    if (h.loopLength < 4) {
      ins.loopStart = -1;
      ins.loopEnd = ins.length;
    } else {
      ins.loopStart = static_cast<int32_t>(h.loopStart);
      ins.loopEnd = h.loopStart + h.loopLength;
    }
    ins.volume = h.volume;
    ins.c2Rate = modFinetuneRate(h.finetune);
    ins.name = h.name;
  }
}

// One pattern's bytes in the plain layout (rows of `channels` cells). FLT8 stores the first
// four channels of all 64 rows, then the other four.
void readPatternBytes(ByteView f, const ModLayout& layout, uint32_t pattern, std::vector<uint8_t>& data) {
  const uint32_t bytes = kChannelPatternBytes * layout.channels;
  const uint64_t at = layout.patternOffset() + uint64_t(bytes) * pattern;
  if (!layout.flt8) {
    f.readAt(at, data.data(), bytes);
    return;
  }
  std::vector<uint8_t> half(4 * kChannelPatternBytes);
  for (uint32_t h = 0; h < 2; ++h) {
    f.readAt(at + h * half.size(), half.data(), half.size());
    for (int row = 0; row < kRowsPerTrack; ++row)
      std::memcpy(data.data() + row * 32 + h * 16, half.data() + row * 16, 16);
  }
}

void convertPattern(const uint8_t* data, int pattern, ModuleImage& image) {
  const int channels = image.channelCount;
  for (int ch = 0; ch < channels; ++ch) {
    ImageTrack& cells = image.distinctTrack(pattern, ch);
    for (int row = 0; row < kRowsPerTrack; ++row) {
      const uint8_t* b = data + kRowBytesPerChannel * (row * channels + ch);
      TrackCell& cell = cells[row];
      cell.note = modPeriodToNote(static_cast<uint16_t>((b[0] & 0x0F) * 256 + b[1]));
      cell.instrument = static_cast<uint8_t>((b[0] & 0xF0) + (b[2] >> 4));
      ConvertedEffect e = convertModEffect(b[2] & 0x0F, b[3]);
      cell.effect = e.effect;
      cell.setParameter(e.parameter);
      cell.volume = e.volume;
      // Sample numbers above the slots the file has name no instrument.
      if (cell.instrument > image.instruments.size()) cell.instrument = 0;
    }
  }
}

// A packed MOD sample starts with "ADPCM", then the table and the nibbles.
constexpr char kAdpcmTag[] = "ADPCM";
constexpr uint32_t kAdpcmTagBytes = 5;

// Reads one sample at `offset` into its slot and returns the bytes it takes in the file.
uint32_t readSampleData(ByteView f, ImageInstrument& ins, uint64_t offset, uint32_t declared) {
  if (declared == 0) return 0;
  uint8_t tag[kAdpcmTagBytes + kAdpcmTableBytes];
  const bool packed = f.readAt(offset, tag, sizeof tag) == sizeof tag &&
                      std::memcmp(tag, kAdpcmTag, kAdpcmTagBytes) == 0;
  uint32_t used = declared;
  if (packed) {
    used = kAdpcmTagBytes + adpcmPackedBytes(declared);
    ins.length = std::min<uint32_t>(declared, 2 * uint32_t(f.available(offset + sizeof tag)));
  } else {
    // A file cut short keeps what it holds of its last samples.
    ins.length = std::min<uint32_t>(declared, uint32_t(f.available(offset)));
  }
  if (ins.length == 0) return used;
  ins.data.resize(ins.length);
  if (packed) {
    std::vector<uint8_t> nibbles((ins.length + 1) / 2);
    f.readAt(offset + sizeof tag, nibbles.data(), nibbles.size());
    decodeAdpcm(tag + kAdpcmTagBytes, nibbles.data(), ins.length, ins.data.data());
  } else {
    f.readAt(offset, ins.data.data(), ins.length);
  }
  return used;
}

}  // namespace

bool hasModSignature(ByteView file) {
  for (uint32_t k = 0; k < 2; ++k) {
    ModLayout candidate;
    candidate.samples = 31 + 32 * k;
    uint8_t sig[4];
    file.readAt(candidate.signatureOffset(), sig, 4);
    if (signatureChannels(sig) != kNoSignature) return true;
  }
  return false;
}

bool plausibleFifteenSampleMod(ByteView file) {
  ModLayout layout;
  readHeaders(file, layout);
  return plausibleFifteenSampleFile(file, layout);
}

int parseMod(ByteView f, ModuleImage& image) {
  image.songName = f.text(kNameAt, kNameChars);
  ModLayout layout;
  if (int rc = detectLayout(f, layout)) return rc;
  const int channels = layout.channels;
  image.sourceFormat = layout.sourceFormat;
  image.instrumentSlots = static_cast<uint16_t>(layout.samples);
  image.channelCount = static_cast<uint8_t>(channels);
  image.initialSpeed = 6;
  image.initialTempo = 125;
  image.setDefaultPanning(1);

  // The order table has 128 entries; a length of 0 still plays the first one.
  const uint32_t sequenceLength = std::clamp<uint32_t>(f.u8(layout.lengthOffset()), 1, kOrderEntries);
  uint8_t orders[kOrderEntries];
  f.readAt(layout.orderOffset(), orders, kOrderEntries);
  // FLT8 numbers its 4-channel halves: entry 2p is 8-channel pattern p.
  if (layout.flt8)
    for (uint8_t& entry : orders) entry = static_cast<uint8_t>(entry / 2);
  // Every entry counts for where the samples start, even those behind the song length.
  const uint32_t filePatterns = largestOrder(orders, kOrderEntries) + 1;
  // Every pattern channel gets a track of its own beside the blank track 0.
  const uint32_t fitting = static_cast<uint32_t>(
      std::min({kMaxPatterns, kPatternTableSize / channels, (kMaxTracks - 1) / channels}));
  uint32_t patterns = filePatterns;
  if (patterns > fitting) {
    // Patterns that only unplayed entries name can be left out; a played one cannot.
    if (largestOrder(orders, sequenceLength) >= fitting) return kReadDamaged;
    patterns = fitting;
  }
  image.sequence.resize(sequenceLength);
  for (uint32_t i = 0; i < sequenceLength; ++i) image.sequence[i] = orders[i] < patterns ? orders[i] : 0;
  image.patternCount = static_cast<uint16_t>(patterns);
  image.makeDistinctTracks();

  readSampleHeaders(layout, image);
  std::vector<uint8_t> data(kChannelPatternBytes * channels);
  for (uint32_t p = 0; p < patterns; ++p) {
    readPatternBytes(f, layout, p, data);
    convertPattern(data.data(), static_cast<int>(p), image);
  }

  uint64_t offset = layout.patternOffset() + uint64_t(kChannelPatternBytes) * channels * filePatterns;
  image.usedInstruments = 0;
  for (uint32_t i = 0; i < layout.samples; ++i) {
    ImageInstrument& ins = image.instruments[i];
    offset += readSampleData(f, ins, offset, layout.headers[i].length);
    if (ins.length != 0) ++image.usedInstruments;
  }
  image.validateInstruments();
  return kReadOk;
}

}  // namespace formats
