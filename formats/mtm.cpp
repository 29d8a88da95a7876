#include "formats/mtm.h"

#include "formats/mod_effects.h"

namespace formats {

namespace {
// The file: the header, the sample records, 128 order entries, the stored tracks (64 rows of
// 3-byte cells), the patterns (32 track numbers each), the comment, then the sample data.
namespace header {
constexpr uint32_t kSignature = 0;  // "MTM" and a version byte
constexpr uint32_t kName = 4, kNameChars = 20;
constexpr uint32_t kStoredTracks = 24;  // 16 bits
constexpr uint32_t kLastPattern = 26;
constexpr uint32_t kLastOrder = 27;
constexpr uint32_t kCommentBytes = 28;  // 16 bits
constexpr uint32_t kSamples = 30;
constexpr uint32_t kChannels = 33;
constexpr uint32_t kPanPositions = 34;  // one per channel, 32
constexpr uint32_t kBytes = 66;
}  // namespace header
namespace sample {
constexpr uint32_t kName = 0, kNameChars = 22;
constexpr uint32_t kLength = 22;  // 32 bits each
constexpr uint32_t kLoopStart = 26;
constexpr uint32_t kLoopEnd = 30;  // 0: no loop
constexpr uint32_t kFinetune = 34;
constexpr uint32_t kVolume = 35;
constexpr uint32_t kAttributes = 36;  // bit 0: 16-bit points
constexpr uint32_t kBytes = 37;
}  // namespace sample
constexpr uint32_t kHeaderBytes = header::kBytes;
constexpr uint32_t kSampleBytes = sample::kBytes;
constexpr uint32_t kOrderBytes = 128;
constexpr uint32_t kTrackBytes = 192;
constexpr uint32_t kPatternBytes = 64;  // 32 track numbers

// MTM note n is the song's note n + 25: MTM note 24 sounds at the sample's own rate, as the
// song's note 49 does (measured against the peer players).
constexpr int kNoteOffset = 25;

// MTM's untuned samples play at 8,363 Hz on the C of octave 4 (the song's note 49), not at the
// 8,288 Hz of MOD's period 428: the MOD finetune rates scaled by 8363 / 8288.
uint16_t mtmFinetuneRate(uint8_t finetune) {
  return uint16_t((uint32_t(modFinetuneRate(finetune)) * 8363 + 4144) / 8288);
}

// 0..15 from the left to the right; a nibble above 15 is taken as 15 (hard right).
uint8_t panLevel(uint8_t nibble) { return uint8_t((nibble > 15 ? 15 : nibble) * 64 / 15); }
}  // namespace

void convertMtmEffect(uint8_t effect, uint8_t p, TrackCell& cell) {
  if (effect == 14 && (p >> 4) == 8) {
    uint8_t v = panLevel(p & 15);
    cell.effect = kFxPanning;
    cell.setParameter(uint16_t((64 - v) * 256 + v));
    return;
  }
  ConvertedEffect converted = convertModEffect(effect, p);
  cell.effect = converted.effect;
  cell.setParameter(converted.parameter);
  if (converted.volume != 0) cell.volume = converted.volume;
}

namespace {

void readSampleHeaders(ByteView file, uint32_t samples, ModuleImage& image) {
  image.instruments.assign(samples, ImageInstrument{});
  for (uint32_t i = 0; i < samples; ++i) {
    const ByteView h = file.sub(kHeaderBytes + uint64_t(i) * kSampleBytes, kSampleBytes);
    ImageInstrument& in = image.instruments[i];
    in.name = h.text(sample::kName, sample::kNameChars);
    in.length = h.le32(sample::kLength);
    uint32_t loopStart = h.le32(sample::kLoopStart), loopEnd = h.le32(sample::kLoopEnd);
    if (loopEnd != 0) {
      in.loopStart = loopStart > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(loopStart);
      in.loopEnd = loopEnd;
    } else {
      in.loopStart = -1;
      in.loopEnd = in.length;
    }
    in.c2Rate = mtmFinetuneRate(h.u8(sample::kFinetune));
    in.volume = h.u8(sample::kVolume);
    in.bits = (h.u8(sample::kAttributes) & 1) ? 16 : 8;
  }
}

// Track 0 stays blank; stored track t becomes track t + 1.
void readTracks(ByteView file, uint64_t tracksAt, uint32_t storedTracks, ModuleImage& image) {
  image.tracks.assign(storedTracks + 1, ImageTrack{});
  for (uint32_t t = 0; t < storedTracks; ++t) {
    const uint8_t* data = file.data() + tracksAt + size_t(t) * kTrackBytes;
    for (int row = 0; row < kRowsPerTrack; ++row) {
      const uint8_t* b = data + row * 3;
      TrackCell& cell = image.tracks[t + 1][row];
      cell.note = uint8_t(b[0] / 4 == 0 ? 0 : b[0] / 4 + kNoteOffset);
      cell.instrument = uint8_t((b[0] & 3) * 16 + b[1] / 16);
      convertMtmEffect(b[1] & 15, b[2], cell);
    }
  }
}

// Sample data behind the comment, unsigned; a 16-bit sample keeps the high byte of each point.
// A sample cut by the end of the file keeps what is there.
void readSampleData(ByteView file, uint64_t at, ModuleImage& image) {
  image.usedInstruments = 0;
  for (ImageInstrument& in : image.instruments) {
    ByteView data = file.sub(at, in.length);
    at += in.length;
    const bool wide = in.bits == 16;
    in.bits = 8;
    if (wide) {
      in.length = uint32_t(data.size() / 2);
      in.loopEnd /= 2;
      if (in.loopStart >= 0) in.loopStart /= 2;
    } else {
      in.length = uint32_t(data.size());
    }
    if (in.length == 0) continue;
    in.data.resize(in.length);
    // Through plain pointers: a store through the vector's bytes might change the vector itself,
    // as far as the compiler knows, and would keep the loop from becoming vector code.
    const uint8_t* from = data.data() + (wide ? 1 : 0);
    const uint32_t stride = wide ? 2 : 1, length = in.length;
    int8_t* to = in.data.data();
    if (stride == 1)
      for (uint32_t k = 0; k < length; ++k) to[k] = int8_t(from[k] ^ 0x80);
    else
      for (uint32_t k = 0; k < length; ++k) to[k] = int8_t(from[2 * k] ^ 0x80);
    ++image.usedInstruments;
  }
}

}  // namespace

int parseMtm(ByteView file, ModuleImage& image) {
  if (!file.has(0, kHeaderBytes) || !file.matches(header::kSignature, "MTM")) return kReadDamaged;
  const uint32_t storedTracks = file.le16(header::kStoredTracks);
  const uint32_t patterns = uint32_t(file.u8(header::kLastPattern)) + 1;
  const uint32_t orders = uint32_t(file.u8(header::kLastOrder)) + 1;
  const uint32_t commentBytes = file.le16(header::kCommentBytes);
  const uint32_t samples = file.u8(header::kSamples);
  const uint32_t fileChannels = file.u8(header::kChannels);
  // More than 16 channels are cut to the song's 16; the pattern table keeps its 32 columns.
  const uint32_t channels = fileChannels > 16 ? 16 : fileChannels;
  if (channels == 0 || samples > uint32_t(kInstrumentCount) ||
      storedTracks + 1 > uint32_t(kMaxTracks) || patterns > uint32_t(kMaxPatterns) ||
      patterns * channels > uint32_t(kPatternTableSize) || orders > kOrderBytes)
    return kReadDamaged;
  const uint64_t ordersAt = kHeaderBytes + uint64_t(samples) * kSampleBytes;
  const uint64_t tracksAt = ordersAt + kOrderBytes;
  const uint64_t patternsAt = tracksAt + uint64_t(storedTracks) * kTrackBytes;
  const uint64_t commentAt = patternsAt + uint64_t(patterns) * kPatternBytes;
  if (commentAt > file.size()) return kReadDamaged;

  image.songName = file.text(header::kName, header::kNameChars);
  image.sourceFormat = kFormatMtm;
  image.instrumentSlots = 63;
  image.channelCount = uint8_t(channels);
  image.initialSpeed = 6;
  image.initialTempo = 125;
  for (uint32_t c = 0; c < channels; ++c) {
    uint8_t b = panLevel(file.u8(header::kPanPositions + c));
    image.panning[c] = {uint8_t(64 - b), b};
  }

  readSampleHeaders(file, samples, image);

  image.sequence.resize(orders);
  for (uint32_t i = 0; i < orders; ++i) image.sequence[i] = file.u8(ordersAt + i);

  readTracks(file, tracksAt, storedTracks, image);

  image.patternCount = uint16_t(patterns);
  image.patternTable.resize(size_t(patterns) * channels);
  for (uint32_t p = 0; p < patterns; ++p)
    for (uint32_t c = 0; c < channels; ++c) {
      uint16_t track = file.le16(patternsAt + p * kPatternBytes + c * 2);
      if (track > storedTracks) return kReadDamaged;
      image.patternTable[p * channels + c] = track;
    }

  readSampleData(file, commentAt + commentBytes, image);
  image.validateInstruments();
  return image.checkLimits();
}

}  // namespace formats
