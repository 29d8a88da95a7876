#include "formats/okt.h"

#include "formats/chunk_file.h"

namespace formats {

namespace {
constexpr int kChannels = 8;
// A sample header of "SAMP", big-endian; the repeat counts 16-bit words.
namespace sample_header {
constexpr uint32_t kName = 0, kNameChars = 20;
constexpr uint32_t kLength = 20;
constexpr uint32_t kRepeatStart = 24;
constexpr uint32_t kRepeatLength = 26;  // 0: no loop
constexpr uint32_t kVolume = 29;
constexpr uint32_t kBytes = 32;
}  // namespace sample_header
constexpr uint32_t kSampleHeaderBytes = sample_header::kBytes;
constexpr uint32_t kCellBytes = 4;
constexpr uint32_t kRowBytes = kChannels * kCellBytes;
constexpr uint32_t kOrderBytes = 128;

void readSampleHeaders(ByteView body, ModuleImage& image) {
  uint32_t count = uint32_t(body.size() / kSampleHeaderBytes);
  if (count > uint32_t(kInstrumentCount)) count = kInstrumentCount;
  image.instruments.assign(count, ImageInstrument{});
  for (uint32_t i = 0; i < count; ++i) {
    const ByteView h = body.sub(i * kSampleHeaderBytes, kSampleHeaderBytes);
    ImageInstrument& in = image.instruments[i];
    in.name = h.text(sample_header::kName, sample_header::kNameChars);
    in.length = h.be32(sample_header::kLength);
    uint32_t repeatStart = h.be16(sample_header::kRepeatStart), repeatLength = h.be16(sample_header::kRepeatLength);
    if (repeatLength != 0) {
      in.loopStart = int32_t(2 * repeatStart);
      in.loopEnd = 2 * (repeatStart + repeatLength);
    } else {
      in.loopStart = -1;
      in.loopEnd = in.length;
    }
    in.c2Rate = 8288;
    in.volume = h.u8(sample_header::kVolume);
    in.bits = 8;
  }
}

LongPattern readPattern(ByteView body) {
  LongPattern lp;
  lp.rows = body.size() < 2 ? 0 : uint32_t((body.size() - 2) / kRowBytes);
  lp.cells.resize(size_t(lp.rows) * kChannels);
  for (uint32_t row = 0; row < lp.rows; ++row)
    for (int c = 0; c < kChannels; ++c) {
      const uint64_t at = 2 + uint64_t(row) * kRowBytes + c * kCellBytes;
      uint8_t note = body.u8(at), sample = body.u8(at + 1);
      TrackCell& cell = lp.cell(row, c, kChannels);
      if (note != 0 && note + 36 <= kHighestNote) {
        cell.note = uint8_t(note + 36);
        cell.instrument = sample < kInstrumentCount ? uint8_t(sample + 1) : 0;
      }
      convertOktEffect(body.u8(at + 2), body.u8(at + 3), cell);
    }
  return lp;
}
}  // namespace

void convertOktEffect(uint8_t e, uint8_t t, TrackCell& cell) {
  uint8_t effect = 0;
  uint16_t parameter = 0;
  switch (e) {
    case 0: parameter = t; break;
    case 1: effect = kFxPortaDown; parameter = uint16_t(t * 8); break;
    case 2:
    case 30: effect = kFxPortaUp; parameter = uint16_t(t * 8); break;
    case 13: effect = kFxPortaDown; parameter = uint16_t(t * 128); break;
    case 16: effect = kFxArpeggio; parameter = t; break;
    case 17: effect = kFxPortaUp; parameter = uint16_t(t * 128); break;
    case 25: effect = kFxPositionJump; parameter = t; break;
    case 28: effect = kFxSpeed; parameter = uint16_t(t * 256); break;
    case 31:
      if (t <= 64) cell.volume = uint8_t(t + 1);
      else if (t <= 80) { effect = kFxVolumeSlide; parameter = uint16_t(t - 64); }
      else if (t <= 96) { effect = kFxVolumeSlide; parameter = uint16_t((t - 80) * 256); }
      else if (t <= 112) { effect = kFxVolumeSlide; parameter = uint16_t(65280 + t - 96); }
      else if (t <= 128) { effect = kFxVolumeSlide; parameter = uint16_t((t - 112) * 256 + 255); }
      break;
    default: break;
  }
  cell.effect = effect;
  cell.setParameter(parameter);
}

int parseOkt(ByteView file, ModuleImage& image) {
  if (!file.matches(0, "OKTA")) return kReadDamaged;
  image.channelCount = kChannels;
  image.instrumentSlots = 64;
  image.songName = "Oktalyzer Module";
  image.setDefaultPanning(1);
  image.initialSpeed = 6;
  image.initialTempo = 125;

  std::vector<LongPattern> patterns;
  std::vector<uint8_t> order;
  uint32_t songLength = 0;  // from "PLEN"; 0 when the file has none
  size_t nextSample = 0;
  bool sawSamples = false;
  // Every chunk body is a view clipped to the file, so a size that lies only ends the walk early.
  for (ChunkReader c(file.sub(8, file.size()), false); c.valid(); c.nextChunk()) {
    const ByteView body = c.body();
    if (c.isChunk("SAMP")) {
      readSampleHeaders(body, image);
      nextSample = 0;
      sawSamples = true;
    } else if (c.isChunk("SPEE")) {
      uint16_t speed = body.be16(0);
      if (speed >= 1 && speed <= 255) image.initialSpeed = speed;
      image.initialTempo = 125;
    } else if (c.isChunk("PLEN")) {
      songLength = body.be16(0);
    } else if (c.isChunk("PATT")) {
      order.assign(body.data(), body.data() + (body.size() < kOrderBytes ? body.size() : kOrderBytes));
    } else if (c.isChunk("PBOD")) {
      if (patterns.size() >= size_t(kMaxPatterns)) return kReadDamaged;
      patterns.push_back(readPattern(body));
    } else if (c.isChunk("SBOD") && sawSamples) {
      // Slots without a length have no body in the file: the body belongs to the next slot
      // that has one.
      while (nextSample < image.instruments.size() && image.instruments[nextSample].length == 0)
        ++nextSample;
      if (nextSample < image.instruments.size()) {
        ImageInstrument& in = image.instruments[nextSample++];
        ByteView data = body.sub(0, in.length);
        in.data.assign(data.data(), data.data() + data.size());
      }
    }
  }
  // The stored song length counts the positions in use; without it, the positions up to the last
  // one that is not pattern 0 are taken (a song that ends on pattern 0 then loses that tail).
  size_t length = 1;
  if (songLength >= 1 && songLength <= order.size()) {
    length = songLength;
  } else {
    for (size_t i = 1; i < order.size(); ++i)
      if (order[i] != 0) length = i + 1;
  }
  order.resize(length, 0);
  // Patterns are cut once the whole file is known, so the order list may come after them.
  int result = splitLongPatterns(patterns, order, image);
  if (result != kReadOk) return result;
  // Headers whose body never came have no sample.
  image.usedInstruments = 0;
  for (ImageInstrument& in : image.instruments)
    if (!in.data.empty()) ++image.usedInstruments;
  image.validateInstruments();
  image.sourceFormat = kFormatOkt;
  return image.checkLimits();
}

}  // namespace formats
