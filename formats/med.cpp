#include "formats/med.h"

#include <algorithm>

namespace formats {

namespace {
constexpr uint32_t kSampleEntries = 63;
constexpr uint32_t kSampleEntryBytes = 8;
constexpr uint32_t kBlockCountAt = 504;  // in the song structure, behind the sample entries
constexpr uint32_t kPlaySequenceAt = 508;
constexpr uint32_t kPlaySequenceBytes = 256;
constexpr uint32_t kSampleCountAt = 787;
constexpr uint32_t kExpansionBytes = 52;
constexpr uint32_t kInstrumentInfoBytes = 42;
constexpr uint32_t kBlockHeaderBytes = 8;
constexpr uint32_t kNameChars = 32;

std::string pointedText(ByteView file, uint32_t at, uint32_t length) {
  return file.text(at, std::min(kNameChars, length));
}
}  // namespace

void convertMedCommand(uint8_t command, uint8_t d, ImageCell& cell) {
  uint8_t effect = 0;
  uint16_t parameter = 0;
  switch (command) {
    case 0:
      if (d != 0) { effect = kFxArpeggio; parameter = d; }
      break;
    case 12: {  // volume, written as two decimal digits
      int volume = 10 * (d >> 4) + (d & 15);
      cell.volume = uint8_t((volume > 64 ? 64 : volume) + 1);
      break;
    }
    case 13: effect = kFxTonePorta; parameter = uint16_t(d * 8); break;
    // F00 ends the block. F01..FF0 set the tempo, which this reader does not model (the song's
    // own speed and tempo are not read either), and FF1..FFE are playing modes: a pattern break
    // for them would make the song jump wherever one stands. FFF stops the note.
    case 15:
      if (d == 0) {
        effect = kFxPatternBreak;
      } else if (d == 0xFF) {
        effect = kFxExtended;
        parameter = 0x0C00;  // note cut at once
      } else {
        parameter = uint16_t(command * 256 + d);
      }
      break;
    // Commands without an equivalent play nothing, but keep their value in the cell.
    default: parameter = uint16_t(command * 256 + d); break;
  }
  cell.effect = effect;
  cell.parameter = parameter;
}

int parseMed(ByteView file, ModuleImage& image) {
  if (!file.matches(0, "MMD1") || !file.has(0, 36)) return kReadDamaged;
  const uint32_t song = file.be32(8), blockArray = file.be32(16), sampleArray = file.be32(24),
                 expansion = file.be32(32);
  if (!file.has(song, kPlaySequenceAt + kPlaySequenceBytes)) return kReadDamaged;
  const uint32_t blocks = file.be16(song + kBlockCountAt);
  const uint32_t songLength = file.be16(song + kPlaySequenceAt - 2);
  if (blocks > uint32_t(kImageMaxPatterns) || !file.has(blockArray, uint64_t(blocks) * 4))
    return kReadDamaged;
  const bool hasExpansion = expansion != 0 && file.has(expansion, kExpansionBytes);

  // Each block states its own track and line count; the song takes the widest block's tracks
  // (at most 16) and blocks of other than 64 lines are cut into 64-row patterns.
  struct Block { uint32_t at, tracks, lines; };
  std::vector<Block> list(blocks);
  uint32_t channels = 1, pieces = 0;
  for (uint32_t b = 0; b < blocks; ++b) {
    const uint32_t at = file.be32(blockArray + 4 * b);
    if (!file.has(at, kBlockHeaderBytes)) return kReadDamaged;
    list[b] = {at, file.be16(at), uint32_t(file.be16(at + 2)) + 1};
    if (!file.has(uint64_t(at) + kBlockHeaderBytes, uint64_t(list[b].tracks) * list[b].lines * 4))
      return kReadDamaged;
    channels = std::max(channels, std::min<uint32_t>(list[b].tracks, kImageMaxChannels));
    // Blocks may share their data, so the file's size does not bound the patterns they make.
    pieces += (list[b].lines + kImageRows - 1) / kImageRows;
    if (pieces > uint32_t(kImageMaxPatterns)) return kReadDamaged;
  }
  image.channelCount = uint8_t(channels);
  image.initialSpeed = 4;
  image.initialTempo = 113;

  image.songName = "unnamed OktaMED";
  if (hasExpansion && file.be32(expansion + 12) != 0)
    image.songName = pointedText(file, file.be32(expansion + 12), file.be32(expansion + 16));
  else if (hasExpansion && file.be32(expansion + 44) != 0)
    image.songName = pointedText(file, file.be32(expansion + 44), file.be32(expansion + 48));

  std::vector<LongPattern> patterns(blocks);
  for (uint32_t b = 0; b < blocks; ++b) {
    const Block& bl = list[b];
    LongPattern& lp = patterns[b];
    lp.rows = bl.lines;
    lp.cells.resize(size_t(bl.lines) * channels);
    for (uint32_t line = 0; line < bl.lines; ++line)
      for (uint32_t c = 0; c < std::min(bl.tracks, channels); ++c) {
        const uint64_t at = uint64_t(bl.at) + kBlockHeaderBytes + (uint64_t(line) * bl.tracks + c) * 4;
        uint8_t note = file.u8(at), instrument = file.u8(at + 1);
        ImageCell& cell = lp.cell(line, int(c), int(channels));
        if (note != 0 && note + 36 <= 96) cell.note = uint8_t(note + 36);
        cell.instrument = instrument <= kImageMaxInstruments ? instrument : 0;
        convertMedCommand(file.u8(at + 2), file.u8(at + 3), cell);
      }
  }
  std::vector<uint8_t> order;
  for (uint32_t i = 0; i < std::min(songLength, kPlaySequenceBytes); ++i)
    order.push_back(file.u8(song + kPlaySequenceAt + i));
  if (order.empty()) order.push_back(0);
  int result = splitLongPatterns(patterns, order, image);
  if (result != kReadOk) return result;

  image.instrumentSlots = 63;
  image.sourceFormat = kFormatMed;
  // Without an expansion structure the song structure's own sample count stands in.
  uint32_t instruments = hasExpansion ? file.be16(expansion + 24) : file.u8(song + kSampleCountAt);
  instruments = std::min(instruments, kSampleEntries);
  // No sample array: instruments with names and settings but no data.
  if (sampleArray != 0 && !file.has(sampleArray, uint64_t(instruments) * 4)) return kReadDamaged;
  const uint32_t info = hasExpansion ? file.be32(expansion + 20) : 0;
  uint32_t infoBytes = hasExpansion ? file.be16(expansion + 26) : 0;
  if (infoBytes < kNameChars) infoBytes = kInstrumentInfoBytes;

  image.instruments.assign(instruments, ImageInstrument{});
  image.usedInstruments = 0;
  for (uint32_t i = 0; i < instruments; ++i) {
    ImageInstrument& in = image.instruments[i];
    const uint32_t entry = song + i * kSampleEntryBytes;
    if (info != 0) in.name = file.text(uint64_t(info) + uint64_t(i) * infoBytes, kNameChars);
    in.volume = file.u8(entry + 6);
    in.c2Rate = 8288;
    in.bits = 8;
    const uint32_t at = sampleArray == 0 ? 0 : file.be32(sampleArray + 4 * i);
    if (at == 0) continue;
    if (!file.has(at, 6)) return kReadDamaged;
    // The length is followed by the instrument type; only sampled instruments (plain or
    // multi-octave 8-bit) have data to play, synthetic ones and 16-bit or stereo ones stay empty.
    const uint32_t length = file.be32(at);
    const uint16_t type = file.be16(at + 4);
    if (type > 7) continue;
    ByteView data = file.sub(uint64_t(at) + 6, length);
    in.data.assign(data.data(), data.data() + data.size());
    in.length = uint32_t(data.size());
    const uint32_t repeat = file.be16(entry), repeatLength = file.be16(entry + 2);
    if (repeatLength != 0) {
      in.loopStart = int32_t(2 * repeat);
      in.loopEnd = in.loopStart + 2 * repeatLength;
    } else {
      in.loopStart = -1;
      in.loopEnd = in.length;
    }
    if (in.length != 0) ++image.usedInstruments;
  }
  image.setDefaultPanning(1);
  image.validateInstruments();
  return image.checkLimits();
}

}  // namespace formats

int readMed(platform::FileHandle file) { return formats::readThroughImage(file, formats::parseMed); }
