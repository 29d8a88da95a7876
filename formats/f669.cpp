#include "formats/f669.h"

namespace formats {

namespace {
// The file: the header with the song message, the order, speed and break lists, the sample
// records, the patterns (64 rows of eight 3-byte cells), then the sample data.
namespace header {
constexpr uint32_t kSignature = 0;  // "if" or "JN"
constexpr uint32_t kMessage = 2, kNameChars = 32;
constexpr uint32_t kSamples = 110;
constexpr uint32_t kPatterns = 111;
}  // namespace header
namespace sample {
constexpr uint32_t kName = 0, kNameChars = 13;
constexpr uint32_t kLength = 13;  // 32 bits each
constexpr uint32_t kLoopStart = 17;
constexpr uint32_t kLoopEnd = 21;  // kNoLoop: no loop
}  // namespace sample
// Three lists of 128 bytes lie back to back: 113 + 128 = 241, 241 + 128 = 369, 369 + 128 = 497,
// where the sample records begin.
constexpr uint32_t kOrdersAt = 113;
constexpr uint32_t kSpeedsAt = 241;
constexpr uint32_t kBreaksAt = 369;
constexpr uint32_t kSamplesAt = 497;
constexpr uint32_t kSampleBytes = 25;
constexpr uint32_t kPatternBytes = 1536;
constexpr int kListLength = 128;
constexpr int kChannels = 8;
constexpr uint32_t kNoLoop = 0xFFFFF;

void convertCell(const uint8_t* b, TrackCell& cell) {
  if (b[0] != 255) {
    if (b[0] < 254) {
      cell.note = uint8_t(b[0] / 4 + 25);
      cell.instrument = uint8_t((b[0] & 3) * 16 + b[1] / 16 + 1);
    }
    cell.volume = uint8_t((b[1] & 15) * 64 / 15 + 1);
  }
  convert669Command(b[2] >> 4, b[2] & 15, cell);
}

// The first of channels 1..7 whose cell in `row` has no effect, else channel 8.
TrackCell& freeEffectCell(ModuleImage& image, int pattern, int row) {
  for (int c = 0; c < kChannels - 1; ++c)
    if (image.distinctTrack(pattern, c)[row].effect == 0) return image.distinctTrack(pattern, c)[row];
  return image.distinctTrack(pattern, kChannels - 1)[row];
}
}  // namespace

void convert669Command(uint8_t command, uint8_t v, TrackCell& cell) {
  uint8_t effect = 0;
  uint16_t parameter = 0;
  switch (command) {
    case 0: effect = kFxPortaUp; parameter = uint16_t(v * 8); break;
    case 1: effect = kFxPortaDown; parameter = uint16_t(v * 8); break;
    case 2: effect = kFxTonePorta; parameter = uint16_t(v * 8); break;
    case 3: effect = kFxExtended; parameter = uint16_t(256 + v); break;
    case 4: effect = kFxVibrato; parameter = uint16_t(v * 256 + 16); break;
    case 5: effect = kFxSpeed; parameter = uint16_t(v * 256); break;
    case 6:
      if (v == 0) { effect = kFxPanningSlide; parameter = 0x01FF; }
      if (v == 1) { effect = kFxPanningSlide; parameter = 0xFF01; }
      break;
    case 7: effect = kFxMultiRetrigger; parameter = uint16_t(v * 4096); break;
    default: break;
  }
  cell.effect = effect;
  cell.setParameter(parameter);
}

int parse669(ByteView file, ModuleImage& image) {
  if (!file.has(0, kSamplesAt) || !(file.matches(header::kSignature, "if") || file.matches(header::kSignature, "JN")))
    return kReadDamaged;
  const int samples = file.u8(header::kSamples), patterns = file.u8(header::kPatterns);
  // The speed and break lists hold 128 patterns; the song holds 64 instruments.
  if (samples > kInstrumentCount || patterns > kListLength) return kReadDamaged;
  const uint64_t patternsAt = kSamplesAt + uint64_t(samples) * kSampleBytes;
  if (patternsAt + uint64_t(patterns) * kPatternBytes > file.size()) return kReadDamaged;

  image.sourceFormat = kFormat669;
  image.instrumentSlots = 64;
  image.songName = file.text(header::kMessage, header::kNameChars);
  image.channelCount = kChannels;
  image.initialSpeed = 6;
  image.initialTempo = 80;
  image.setDefaultPanning(0);

  image.sequence.clear();
  for (int i = 0; i < kListLength && file.u8(kOrdersAt + i) != 255; ++i)
    image.sequence.push_back(file.u8(kOrdersAt + i));
  if (image.sequence.empty()) image.sequence.push_back(0);
  // A file without patterns still gets one blank pattern to play and edit.
  image.patternCount = uint16_t(patterns == 0 ? 1 : patterns);
  image.makeDistinctTracks();

  image.instruments.assign(samples, ImageInstrument{});
  for (int i = 0; i < samples; ++i) {
    const ByteView h = file.sub(kSamplesAt + i * kSampleBytes, kSampleBytes);
    ImageInstrument& in = image.instruments[i];
    in.name = h.text(sample::kName, sample::kNameChars);
    in.length = h.le32(sample::kLength);
    uint32_t loopStart = h.le32(sample::kLoopStart), loopEnd = h.le32(sample::kLoopEnd);
    // A loop that ends where it starts (or earlier) would stop the sample at once: no loop.
    if (loopEnd == kNoLoop || loopEnd <= loopStart || loopStart >= in.length) {
      in.loopStart = -1;
      in.loopEnd = in.length;
    } else {
      in.loopStart = int32_t(loopStart);
      in.loopEnd = loopEnd;
    }
    in.volume = 64;
    in.c2Rate = 8288;
    in.bits = 8;
  }

  for (int p = 0; p < patterns; ++p) {
    const uint8_t* data = file.data() + patternsAt + size_t(p) * kPatternBytes;
    for (int row = 0; row < kRowsPerTrack; ++row)
      for (int c = 0; c < kChannels; ++c)
        convertCell(data + (row * kChannels + c) * 3, image.distinctTrack(p, c)[row]);
    TrackCell& speed = freeEffectCell(image, p, 0);
    speed.effect = kFxSpeed;
    speed.setParameter(uint16_t(file.u8(kSpeedsAt + p) * 256));
    // Break rows past the last row mean the full pattern, as 63 does.
    int breakRow = file.u8(kBreaksAt + p);
    if (breakRow < kRowsPerTrack - 1) {
      TrackCell& cut = freeEffectCell(image, p, breakRow);
      cut.effect = kFxPatternBreak;
      cut.setParameter(0);
    }
  }

  // Unsigned sample data in sample order; a sample cut by the end of the file keeps what is there.
  uint64_t at = patternsAt + uint64_t(patterns) * kPatternBytes;
  image.usedInstruments = 0;
  for (ImageInstrument& in : image.instruments) {
    ByteView data = file.sub(at, in.length);
    at += in.length;
    in.length = uint32_t(data.size());
    if (in.length == 0) continue;
    in.data.resize(in.length);
    // Through plain pointers: a store through the vector's bytes could change the vector as far as
    // the compiler knows, which would keep the loop from becoming vector code.
    const uint8_t* from = data.data();
    int8_t* to = in.data.data();
    for (uint32_t k = 0, length = in.length; k < length; ++k) to[k] = int8_t(from[k] ^ 0x80);
    ++image.usedInstruments;
  }
  image.validateInstruments();
  return image.checkLimits();
}

}  // namespace formats
