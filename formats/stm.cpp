#include "formats/stm.h"

namespace formats {

namespace {
// The file header (48 bytes), 31 instrument records, the order list, the patterns (64 rows of
// four 4-byte cells), then the sample data at the paragraphs the records give.
namespace header {
constexpr uint32_t kName = 0, kNameChars = 20;
constexpr uint32_t kSignature = 20;  // "!Scream!"
constexpr uint32_t kPatterns = 33;
}  // namespace header
namespace instrument {
constexpr uint32_t kName = 0, kNameChars = 12;
constexpr uint32_t kDataParagraph = 14;  // 16 bits each from here on
constexpr uint32_t kLength = 16;
constexpr uint32_t kLoopStart = 18;
constexpr uint32_t kLoopEnd = 20;  // 0xFFFF: no loop
constexpr uint32_t kVolume = 22;   // 8 bits
constexpr uint32_t kC2Rate = 24;
constexpr uint32_t kBytes = 32;
}  // namespace instrument
constexpr uint32_t kInstrumentsAt = 48;
constexpr int kInstruments = 31;
constexpr uint32_t kOrdersAt = 1040;
constexpr int kOrderBytes = 128;
constexpr uint8_t kOrderEnd = 99;
constexpr uint32_t kPatternsAt = 1168;
constexpr uint32_t kPatternBytes = 1024;
constexpr int kChannels = 4;

void convertCell(const uint8_t* b, TrackCell& cell) {
  if (b[0] <= 240) {
    int note = 12 * (b[0] >> 4) + (b[0] & 15) + 25;
    cell.note = note > kHighestNote ? 0 : uint8_t(note);
  }
  cell.instrument = uint8_t(b[1] >> 3);
  int volume = (b[2] >> 4) * 8 + (b[1] & 7);
  cell.volume = volume > 64 ? 0 : uint8_t(volume + 1);
  convertStmEffect(b[2] & 15, b[3], cell);
}
}  // namespace

void convertStmEffect(uint8_t effect, uint8_t p, TrackCell& cell) {
  const int x = p >> 4, y = p & 15;
  switch (effect) {
    case 1:  // speed x; its tick rate stretches rows of x ticks to the ST2 tempo of p
      cell.effect = kFxSpeed;
      cell.setParameter(uint16_t(x * 256 + (p == 0 ? 0 : (800 * x + p / 2) / p)));
      break;
    case 2: cell.effect = kFxPositionJump; cell.setParameter(p); break;
    case 3: cell.effect = kFxPatternBreak; cell.setParameter(p); break;
    case 4: cell.effect = kFxVolumeSlide; cell.setParameter(uint16_t(p < 16 ? p : x * 256)); break;
    case 5: cell.effect = kFxPortaDown; cell.setParameter(uint16_t(p * 8)); break;
    case 6: cell.effect = kFxPortaUp; cell.setParameter(uint16_t(p * 8)); break;
    case 7: cell.effect = kFxTonePorta; cell.setParameter(uint16_t(p * 8)); break;
    case 8: cell.effect = kFxVibrato; cell.setParameter(uint16_t(x * 256 + y * 8)); break;
    default: cell.effect = 0; cell.setParameter(p); break;  // none, or not supported
  }
}

int parseStm(ByteView file, ModuleImage& image) {
  if (!file.has(0, kPatternsAt) || !file.matches(header::kSignature, "!Scream!")) return kReadDamaged;
  image.songName = file.text(header::kName, header::kNameChars);
  // Byte 33 counts the stored patterns: the sample data starts right behind that many. An order
  // entry naming a pattern beyond them is skipped by the player.
  int patterns = file.u8(header::kPatterns);
  if (uint64_t(kPatternsAt) + uint64_t(patterns) * kPatternBytes > file.size()) return kReadDamaged;
  image.sourceFormat = kFormatStm;
  image.instrumentSlots = 64;
  image.channelCount = kChannels;
  image.initialSpeed = 6;
  image.initialTempo = 125;
  image.setDefaultPanning(1);

  image.sequence.clear();
  for (int i = 0; i < kOrderBytes; ++i) {
    uint8_t entry = file.u8(kOrdersAt + i);
    if (entry == kOrderEnd) break;
    image.sequence.push_back(entry);
  }
  if (image.sequence.empty()) image.sequence.push_back(0);  // a song plays at least one entry
  // A file without stored patterns still gets one blank pattern to play and edit.
  image.patternCount = uint16_t(patterns == 0 ? 1 : patterns);
  image.makeDistinctTracks();

  image.instruments.assign(kInstruments, ImageInstrument{});
  std::vector<uint32_t> sampleAt(kInstruments);
  for (int i = 0; i < kInstruments; ++i) {
    const ByteView h = file.sub(kInstrumentsAt + i * instrument::kBytes, instrument::kBytes);
    ImageInstrument& in = image.instruments[i];
    in.name = h.text(instrument::kName, instrument::kNameChars);
    sampleAt[i] = uint32_t(h.le16(instrument::kDataParagraph)) * 16;
    in.length = h.le16(instrument::kLength);
    uint16_t loopStart = h.le16(instrument::kLoopStart), loopEnd = h.le16(instrument::kLoopEnd);
    in.volume = h.u8(instrument::kVolume);
    in.c2Rate = h.le16(instrument::kC2Rate);
    if (loopEnd == 0xFFFF) {
      in.loopStart = -1;
      in.loopEnd = in.length;
    } else {
      in.loopStart = loopStart;
      in.loopEnd = loopEnd;
    }
  }

  for (int p = 0; p < patterns; ++p) {
    const uint8_t* data = file.data() + kPatternsAt + size_t(p) * kPatternBytes;
    for (int row = 0; row < kRowsPerTrack; ++row)
      for (int c = 0; c < kChannels; ++c)
        convertCell(data + (row * kChannels + c) * 4, image.distinctTrack(p, c)[row]);
  }

  // Sample data: a sample that runs past the end of the file keeps the part that is there.
  image.usedInstruments = 0;
  for (int i = 0; i < kInstruments; ++i) {
    ImageInstrument& in = image.instruments[i];
    ByteView data = file.sub(sampleAt[i], in.length);
    in.length = uint32_t(data.size());
    if (in.length == 0) continue;
    in.data.assign(data.data(), data.data() + data.size());
    ++image.usedInstruments;
  }
  image.validateInstruments();
  return image.checkLimits();
}

}  // namespace formats
