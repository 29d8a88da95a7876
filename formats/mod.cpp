// Four-byte-signature MOD modules and signature-less 15-sample ones. The MOD reader is the
// fallback of the recognition, so it takes any file: a truncated or foreign file reads as zeros
// where its bytes run out.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/song.h"
#include "formats/byte_order.h"
#include "formats/mod_effects.h"
#include "formats/module_file.h"
#include "formats/readers.h"

namespace {

constexpr uint32_t kNameOffset = 0;
constexpr uint32_t kSampleHeaders = 20;
constexpr uint32_t kSampleHeaderBytes = 30;
constexpr uint32_t kOrderEntries = 128;

struct ModLayout {
  uint32_t samples = 15;  // sample headers in the file
  int channels = 4;
  bool byFileSize = false;
  uint16_t sourceFormat = kFormatMod15;
  uint32_t orderOffset() const { return 22 + kSampleHeaderBytes * samples; }
  uint32_t lengthOffset() const { return 20 + kSampleHeaderBytes * samples; }
  uint32_t patternOffset() const {
    return samples == 15 ? 600 : 154 + kSampleHeaderBytes * samples;
  }
};

constexpr int kNoSignature = -1000;
constexpr int kCountBySize = -1001;

// The channel count a signature announces (possibly out of range), kCountBySize for "M.K.",
// kNoSignature when the bytes are no signature.
int signatureChannels(const uint8_t s[4]) {
  auto is = [&](int at, const char* text) {
    return std::memcmp(s + at, text, std::strlen(text)) == 0;
  };
  auto digit = [&](int at) { return static_cast<int>(s[at]) - '0'; };
  if (is(0, "M.K.") || is(0, "M!K!")) return kCountBySize;
  if (is(0, "FLT") || is(0, "TDZ") || is(0, "CHN")) return digit(3);
  if (is(0, "CH")) return 10 * digit(2) + digit(3);
  if (is(0, "CD81") || is(0, "OCTA")) return 8;
  if (is(1, "CHN")) return digit(0);
  if (is(2, "CH")) return 10 * digit(0) + digit(1);
  return kNoSignature;
}

uint32_t largestOrder(const uint8_t* orders, uint32_t count) {
  uint32_t largest = 0;
  for (uint32_t i = 0; i < count; ++i) largest = std::max<uint32_t>(largest, orders[i]);
  return largest;
}

// "M.K." files come in 4 and 8 channels with the same signature; an 8-channel pattern takes
// 2 KB, so the bytes behind the headers tell them apart.
int channelsByFileSize(const ModuleFile& f, const ModLayout& layout) {
  uint64_t total = 150 + kSampleHeaderBytes * layout.samples + 4;
  for (uint32_t i = 0; i < layout.samples; ++i) {
    uint8_t words[2];
    f.readAt(kSampleHeaders + kSampleHeaderBytes * i + 22, words, 2);
    total += 2u * getBe16(words);
  }
  uint8_t orders[kOrderEntries];
  f.readAt(layout.orderOffset(), orders, kOrderEntries);
  uint64_t patterns = largestOrder(orders, kOrderEntries) + 1;
  uint64_t kilobytes = f.length() > total ? (f.length() - total) / 1024 : 0;
  return patterns >= 2 && 2 * patterns - 1 <= kilobytes ? 8 : 4;
}

int detectLayout(const ModuleFile& f, ModLayout& layout) {
  for (uint32_t k = 0; k < 2; ++k) {
    ModLayout candidate;
    candidate.samples = 31 + 32 * k;
    candidate.sourceFormat = kFormatMod31;
    uint8_t sig[4];
    f.readAt(150 + kSampleHeaderBytes * candidate.samples, sig, 4);
    int channels = signatureChannels(sig);
    if (channels == kNoSignature) continue;
    if (channels == kCountBySize) channels = channelsByFileSize(f, candidate);
    // A signature announcing more channels than the model has cannot be played as written.
    if (channels < 1 || channels > MAX_CHANNELS) return kReadDamaged;
    candidate.channels = channels;
    layout = candidate;
    return 0;
  }
  layout = ModLayout{};
  return 0;
}

void readSampleHeaders(const ModuleFile& f, const ModLayout& layout, uint64_t sampleData) {
  for (uint32_t i = 0; i < layout.samples; ++i) {
    uint8_t h[kSampleHeaderBytes];
    f.readAt(kSampleHeaders + kSampleHeaderBytes * i, h, kSampleHeaderBytes);
    Instrument& ins = instrumentSlot(static_cast<int>(i) + 1);
    uint32_t declared = 2u * getBe16(h + 22);
    // A file cut short keeps what it holds of its last samples.
    ins.length = std::min(declared, f.available(sampleData));
    sampleData += declared;
    uint32_t loopStart = 2u * getBe16(h + 26), loopLength = 2u * getBe16(h + 28);
    if (loopLength < 4) {
      ins.loopStart = -1;
      ins.loopEnd = ins.length;
    } else {
      ins.loopStart = static_cast<int32_t>(loopStart);
      ins.loopEnd = loopStart + loopLength;
    }
    ins.volume = h[25];
    ins.c2Rate = modFinetuneRate(h[24]);
    std::memset(ins.name, 0, sizeof ins.name);
    for (int c = 0; c < 22 && h[c]; ++c) ins.name[c] = static_cast<char>(h[c]);
  }
  validateInstruments();
  makeSampleFileNames();
}

void convertPattern(const uint8_t* data, int pattern, int channels) {
  for (int ch = 0; ch < channels; ++ch) {
    TrackCell* cells = trackCells(1 + pattern * channels + ch);
    if (!cells) continue;
    for (int row = 0; row < kRowsPerTrack; ++row) {
      const uint8_t* b = data + 4 * (row * channels + ch);
      TrackCell& cell = cells[row];
      cell.note = modPeriodToNote(static_cast<uint16_t>((b[0] & 0x0F) * 256 + b[1]));
      cell.instrument = static_cast<uint8_t>((b[0] & 0xF0) + (b[2] >> 4));
      ConvertedEffect e = convertModEffect(b[2] & 0x0F, b[3]);
      cell.effect = e.effect;
      cell.setParameter(e.parameter);
      cell.volume = e.volume;
      // Sample numbers above the slots the file has name no instrument.
      if (cell.instrument > song.instrumentCount) cell.instrument = 0;
    }
  }
}

}  // namespace

int readMod(platform::FileHandle file) {
  ModuleFile f(file);
  song.instrumentSlots = kInstrumentCount;
  uint8_t name[20];
  f.readAt(kNameOffset, name, 20);
  std::memset(song.songName, 0, sizeof song.songName);
  for (int c = 0; c < 20 && name[c]; ++c) song.songName[c] = static_cast<char>(name[c]);

  ModLayout layout;
  if (int rc = detectLayout(f, layout)) return rc;
  const int channels = layout.channels;
  song.sourceFormat = layout.sourceFormat;
  song.instrumentSlots = static_cast<uint16_t>(layout.samples);
  song.channelCount = static_cast<uint8_t>(channels);
  song.instrumentCount = static_cast<uint8_t>(layout.samples == 63 ? 63 : layout.samples);
  song.initialSpeed = 6;
  song.initialTempo = 125;
  setDefaultPanning(1);

  uint8_t lengthByte[1];
  f.readAt(layout.lengthOffset(), lengthByte, 1);
  // The order table has 128 entries; a length of 0 still plays the first one.
  uint32_t sequenceLength = std::clamp<uint32_t>(lengthByte[0], 1, kOrderEntries);
  song.sequenceLength = static_cast<uint16_t>(sequenceLength);
  uint8_t orders[kOrderEntries];
  f.readAt(layout.orderOffset(), orders, kOrderEntries);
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
  std::memset(song.sequence, 0, sizeof song.sequence);
  for (uint32_t i = 0; i < kOrderEntries; ++i) song.sequence[i] = orders[i] < patterns ? orders[i] : 0;
  song.patternCount = static_cast<uint16_t>(patterns);
  if (int rc = makeDistinctTracks()) return rc == kSongNoMemory ? kReadNoMemory : kReadDamaged;

  const uint64_t patternBytes = 256ull * channels;
  const uint64_t sampleData = layout.patternOffset() + patternBytes * filePatterns;
  readSampleHeaders(f, layout, sampleData);

  std::vector<uint8_t> data(patternBytes);
  for (uint32_t p = 0; p < patterns; ++p) {
    f.readAt(layout.patternOffset() + patternBytes * p, data.data(), static_cast<uint32_t>(patternBytes));
    convertPattern(data.data(), static_cast<int>(p), channels);
  }

  song.usedInstruments = 0;
  uint64_t offset = sampleData;
  for (uint32_t i = 0; i < layout.samples; ++i) {
    uint8_t words[2];
    f.readAt(kSampleHeaders + kSampleHeaderBytes * i + 22, words, 2);
    const uint32_t declared = 2u * getBe16(words);
    Instrument& ins = instrumentSlot(static_cast<int>(i) + 1);
    if (ins.length != 0) {
      const uint32_t length = ins.length;
      if (allocateInstrumentSample(static_cast<int>(i) + 1, length) != 0) return kReadNoMemory;
      f.readAt(offset, flatPointer(ins.sample), length);
      ++song.usedInstruments;
    }
    offset += declared;
  }
  return 0;
}
