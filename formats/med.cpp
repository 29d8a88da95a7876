#include "formats/med.h"

#include <algorithm>
#include <cstring>

#include "formats/mod_effects.h"

namespace formats {

namespace {
// The file header: "MMD" and the generation digit, then big-endian offsets of the structures.
namespace header {
constexpr uint32_t kSong = 8, kBlockArray = 16, kSampleArray = 24, kExpansion = 32;
constexpr uint32_t kBytes = 36;
}  // namespace header
// A sample entry of the song structure (63 of them lead it).
namespace sample_entry {
constexpr uint32_t kRepeat = 0, kRepeatLength = 2;  // 16-bit words
constexpr uint32_t kVolume = 6;
constexpr uint32_t kTranspose = 7;  // signed
}  // namespace sample_entry
// The header of an instrument's data: its length, its type, then the points.
namespace sample_header {
constexpr uint32_t kLength = 0;
constexpr uint32_t kType = 4;  // 0 plain, 1 to 6 multi-octave, 7 more; negative: synthetic
constexpr uint32_t kData = 6;
}  // namespace sample_header
// The expansion structure.
namespace expansion {
constexpr uint32_t kExtensions = 4, kExtensionCount = 8, kExtensionBytes = 10;
constexpr uint32_t kAnnotation = 12, kAnnotationLength = 16;
constexpr uint32_t kInstrumentInfo = 20, kInstrumentCount = 24, kInstrumentInfoBytes = 26;
constexpr uint32_t kSongName = 44, kSongNameLength = 48;
}  // namespace expansion
// A sample extension: the hold and decay of a note, and a finetune.
namespace sample_extension {
constexpr uint32_t kHold = 0, kDecay = 1, kFinetune = 3;
}  // namespace sample_extension
// MMD2 and MMD3: the offsets of the play sequence table and the section table take the place
// of the inline play sequence; a play sequence holds its length and entries behind its name.
namespace sections {
constexpr uint32_t kSequenceTable = 0, kSectionTable = 4, kSequenceCount = 14;
constexpr uint32_t kSequenceLength = 40, kSequenceEntries = 42;
}  // namespace sections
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
constexpr uint32_t kDefaultTempoAt = 764, kTransposeAt = 766, kFlagsAt = 767, kFlags2At = 768,
                   kLineTicksAt = 769;
constexpr uint8_t kFlagVolumeHex = 0x10, kFlagEightChannel = 0x40, kFlag2Bpm = 0x20;
constexpr uint32_t kLowestTempo = 32, kHighestTempo = 800;

std::string pointedText(ByteView file, uint32_t at, uint32_t length) {
  return file.text(at, std::min(kNameChars, length));
}
}  // namespace

uint16_t medTempo(uint32_t value, const MedSongMode& mode) {
  if (value == 0) return 125;  // none given
  // The 8-channel mode's tempos 1 to 10 are steps of its own.
  static constexpr uint16_t kEightChannelTempos[10] = {179, 164, 152, 141, 131, 123, 116, 110, 104, 99};
  if (mode.eightChannel && !mode.bpm) return kEightChannelTempos[std::min<uint32_t>(value, 10) - 1];
  // MED's own units: 33 is ProTracker's 125 beats a minute (50 ticks a second).
  uint32_t tempo = mode.bpm ? value * uint32_t(mode.linesPerBeat) / 4 : (value * 125 + 16) / 33;
  return uint16_t(std::clamp<uint32_t>(tempo, kLowestTempo, kHighestTempo));
}

void convertMedCommand(uint8_t command, uint8_t d, TrackCell& cell, const MedSongMode& mode) {
  auto mod = [&](uint8_t effect, uint8_t parameter) {
    ConvertedEffect e = convertModEffect(effect, parameter);
    cell.effect = e.effect;
    cell.setParameter(e.parameter);
    if (e.volume) cell.volume = e.volume;
  };
  auto fx = [&](uint8_t effect, uint16_t parameter) {
    cell.effect = effect;
    cell.setParameter(parameter);
  };
  const uint8_t low = d > 15 ? 15 : d;
  switch (command) {
    // Commands 0 to 7, 0x0A and 0x0B are ProTracker's.
    case 0x00: case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07:
    case 0x0A: case 0x0B:
      mod(command, d);
      break;
    case 0x0D: mod(0x0A, d); break;  // volume slide, as 0x0A
    case 0x09: fx(kFxSpeed, uint16_t(std::clamp<int>(d, 1, 32) * 256)); break;  // ticks per line
    case 0x0C: {  // volume, in hexadecimal or written as two decimal digits
      int volume = mode.volumeHex ? d : 10 * (d >> 4) + (d & 15);
      cell.volume = uint8_t((volume > 64 ? 64 : volume) + 1);
      fx(0, 0);
      break;
    }
    // F00 ends the block, F01..FF0 set the tempo; FF1..FFE are playing modes without an
    // equivalent, and FFF stops the note.
    case 0x0F:
      if (d == 0) fx(kFxPatternBreak, 0);
      else if (d == 0xFF) fx(kFxExtended, 0x0C00);  // note cut at once
      else if (d <= 0xF0) fx(kFxTempo, medTempo(d, mode));
      else fx(0, uint16_t(command * 256 + d));
      break;
    case 0x11: mod(0x0E, uint8_t(0x10 | low)); break;  // fine slide up
    case 0x12: mod(0x0E, uint8_t(0x20 | low)); break;  // fine slide down
    case 0x14: mod(0x04, d); break;                     // vibrato (the old depth scale)
    case 0x15: mod(0x0E, uint8_t(0x50 | (d & 15))); break;  // finetune
    case 0x16: mod(0x0E, uint8_t(0x60 | low)); break;  // pattern loop
    case 0x18: mod(0x0E, uint8_t(0xC0 | low)); break;  // note cut after d ticks
    case 0x19: mod(0x09, d); break;                     // sample offset of d × 256
    case 0x1A: mod(0x0E, uint8_t(0xA0 | low)); break;  // fine volume up
    case 0x1B: mod(0x0E, uint8_t(0xB0 | low)); break;  // fine volume down
    case 0x1D: fx(kFxPatternBreak, d); break;           // the next block from line d
    case 0x1E: mod(0x0E, uint8_t(0xE0 | low)); break;  // pattern delay
    case 0x1F:  // note delay in the high nibble, retrigger in the low one
      if (d >> 4) mod(0x0E, uint8_t(0xD0 | d >> 4));
      else if (d & 15) mod(0x0E, uint8_t(0x90 | (d & 15)));
      else fx(0, 0);
      break;
    // Commands without an equivalent play nothing, but keep their value in the cell.
    default: fx(0, uint16_t(command * 256 + d)); break;
  }
}

// Multi-octave instruments hold the sound once per octave, each piece twice as long as the one
// before. The peers play every note at the pitch one of the pieces has when played as a plain
// sample: that piece becomes the instrument (measured with openmpt123 for each type). Indexed by
// the instrument type (1 to 6): the number of pieces and the piece.
struct OctavePieces {
  uint32_t count, played;
};
constexpr OctavePieces kOctavePieces[7] = {{1, 0}, {5, 3}, {3, 1}, {2, 1}, {4, 3}, {6, 4}, {7, 5}};

// Where the peers take each octave of a multi-octave instrument from (measured with openmpt123
// for every type): for the octave of the note as written (MED's notes 1-12, 13-24, ... 61-72 and
// above), the piece played and the semitones the transposed note moves by. Where free instrument
// slots allow, every piece gets a slot of its own and each note names the slot of its octave.
constexpr int kOctaves = 6;
struct OctaveMap {
  uint8_t piece[kOctaves];
  int8_t shift[kOctaves];
};
constexpr OctaveMap kOctaveMaps[7] = {
    {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},         {{4, 3, 2, 1, 1, 0}, {12, 0, -12, -24, -24, -36}},
    {{2, 2, 1, 1, 0, 0}, {0, 0, -12, -12, -24, -36}},  {{1, 1, 0, 0, 0, 0}, {0, 0, -12, -12, -24, -36}},
    {{3, 3, 2, 2, 1, 0}, {0, 0, -12, -12, -24, -36}},  {{5, 4, 3, 2, 1, 0}, {12, 0, -12, -24, -36, -48}},
    {{6, 5, 4, 3, 2, 1}, {12, 0, -12, -24, -36, -48}},
};

// The slots (0-based) of an instrument's octaves; `split` false keeps it one piece in its slot.
struct OctaveSlots {
  bool split = false;
  uint8_t slot[kOctaves] = {};
  uint8_t piece[kOctaves] = {};
  int8_t shift[kOctaves] = {};
};

// The instrument type behind a sample pointer: -1 for none.
int medSampleType(ByteView file, uint32_t sampleArray, uint32_t i) {
  const uint32_t at = sampleArray == 0 ? 0 : file.be32(sampleArray + 4 * i);
  return at != 0 && file.has(at, sample_header::kData) ? file.be16(at + sample_header::kType) : -1;
}

// Gives each extra piece of a multi-octave instrument one of the slots from `firstFree` on; an
// instrument whose pieces do not all fit keeps its one piece.
std::vector<OctaveSlots> planOctaveSlots(ByteView file, uint32_t sampleArray, uint32_t instruments,
                                         uint32_t firstFree, uint32_t slots) {
  std::vector<OctaveSlots> plan(slots);
  uint32_t next = firstFree;
  for (uint32_t i = 0; i < instruments; ++i) {
    const int type = medSampleType(file, sampleArray, i);
    if (type < 1 || type > 6) continue;
    const OctaveMap& map = kOctaveMaps[type];
    const uint8_t kept = uint8_t(kOctavePieces[type].played);
    uint8_t slotOfPiece[8];
    std::fill(std::begin(slotOfPiece), std::end(slotOfPiece), uint8_t(255));
    slotOfPiece[kept] = uint8_t(i);
    uint32_t needed = 0;
    for (uint8_t p : map.piece)
      if (slotOfPiece[p] == 255) slotOfPiece[p] = uint8_t(next + needed++);
    if (next + needed > slots) continue;
    next += needed;
    OctaveSlots& o = plan[i];
    o.split = needed != 0;
    for (int k = 0; k < kOctaves; ++k) {
      o.slot[k] = slotOfPiece[map.piece[k]];
      o.piece[k] = map.piece[k];
      o.shift[k] = map.shift[k];
    }
  }
  return plan;
}

// Piece `piece` of an instrument of `count` pieces (a plain sample: 1 and 0) into `in`, its loop
// scaled from the shortest piece's.
void loadMedPiece(ByteView file, uint32_t at, uint32_t entry, uint32_t count, uint32_t piece,
                  ImageInstrument& in) {
  const uint32_t length = file.be32(at + sample_header::kLength);
  const uint32_t shortest = length / ((1u << count) - 1);
  const uint32_t offset = count > 1 ? shortest * ((1u << piece) - 1) : 0;
  const uint32_t pieceLength = count > 1 ? shortest << piece : length;
  const uint32_t scale = 1u << (count > 1 ? piece : 0);
  ByteView data = file.sub(uint64_t(at) + sample_header::kData + offset, pieceLength);
  in.data.resize(data.size());
  if (data.size() != 0) std::memcpy(in.data.data(), data.data(), data.size());
  in.length = uint32_t(data.size());
  const uint32_t repeat = file.be16(entry + sample_entry::kRepeat);
  const uint32_t repeatLength = file.be16(entry + sample_entry::kRepeatLength);
  if (repeatLength != 0) {
    in.loopStart = int32_t(2 * repeat * scale);
    in.loopEnd = uint32_t(in.loopStart) + 2 * repeatLength * scale;
  } else {
    in.loopStart = -1;
    in.loopEnd = in.length;
  }
}

// The generations of the format: MMD0 packs a cell into 3 bytes behind a 2-byte block header,
// MMD1 and later take 4 bytes behind 8; MMD2 and MMD3 keep the play sequence in sections.
struct MedGeneration {
  int version;  // 0 to 3
  uint32_t cellBytes, blockHeaderBytes;
};

bool medGeneration(ByteView file, MedGeneration& g) {
  if (!file.has(0, header::kBytes) || !file.matches(0, "MMD")) return false;
  const uint8_t v = file.u8(3);
  if (v < '0' || v > '3') return false;
  g.version = v - '0';
  g.cellBytes = g.version == 0 ? 3 : 4;
  g.blockHeaderBytes = g.version == 0 ? 2 : kBlockHeaderBytes;
  return true;
}

// Note, instrument, command and data of a cell. MMD0: 6 note bits, the instrument's bits 4 and 5
// in the two high bits of the first byte, its bits 0 to 3 beside the command.
struct MedCell {
  uint8_t note, instrument, command, data;
};
// `p` points at a cell's bytes inside a block already checked against the file.
inline MedCell medCell(const uint8_t* p, const MedGeneration& g) {
  if (g.version == 0)
    return {uint8_t(p[0] & 0x3F), uint8_t((p[0] & 0x80) >> 3 | (p[0] & 0x40) >> 1 | p[1] >> 4), uint8_t(p[1] & 15),
            p[2]};
  return {p[0], p[1], p[2], p[3]};
}

// The play sequence: inline in the song structure (MMD0, MMD1), or for MMD2 and MMD3 the
// sections' play sequences one after another (entries from 0x8000 on are commands, left out).
bool medOrder(ByteView file, uint32_t song, const MedGeneration& g, std::vector<uint8_t>& order) {
  order.clear();
  if (g.version <= 1) {
    const uint32_t length = file.be16(song + kPlaySequenceAt - 2);
    for (uint32_t i = 0; i < std::min(length, kPlaySequenceBytes); ++i)
      order.push_back(file.u8(song + kPlaySequenceAt + i));
    return true;
  }
  const uint32_t sections = file.be16(song + kPlaySequenceAt - 2);
  const uint32_t table = file.be32(song + kPlaySequenceAt + sections::kSequenceTable);
  const uint32_t sectionTable = file.be32(song + kPlaySequenceAt + sections::kSectionTable);
  const uint32_t sequences = file.be16(song + kPlaySequenceAt + sections::kSequenceCount);
  if (!file.has(sectionTable, uint64_t(sections) * 2) || !file.has(table, uint64_t(sequences) * 4)) return false;
  for (uint32_t k = 0; k < sections; ++k) {
    const uint32_t index = file.be16(sectionTable + 2 * k);
    if (index >= sequences) return false;
    const uint32_t at = file.be32(table + 4 * index);
    const uint32_t length = file.be16(uint64_t(at) + sections::kSequenceLength);
    if (!file.has(uint64_t(at) + sections::kSequenceEntries, uint64_t(length) * 2)) return false;
    for (uint32_t i = 0; i < length && order.size() < kPlaySequenceBytes; ++i) {
      const uint16_t entry = file.be16(uint64_t(at) + sections::kSequenceEntries + 2 * i);
      if (entry < 0x8000) order.push_back(uint8_t(entry > 255 ? 255 : entry));
    }
  }
  return true;
}

// Instruments with a hold end their notes by themselves: a note sounds for `hold` ticks counted
// from the last of the lines that follow it with an instrument but no note, and then it is cut,
// or fades by `decay` volume steps a tick. The song has no such instruments, so the reader
// writes the end into the track: a note cut at the tick the hold ends, or volume slides from
// that line on. Another note first leaves the note as written; a command
// in the cell where the end would go moves the end to the next line.
struct MedRelease {
  uint8_t hold = 0, decay = 0;
};

void writeMedReleases(LongPattern& lp, int channels, const std::vector<MedRelease>& releases, uint8_t& speed) {
  // The ticks each line lasts, from the speed and pattern-delay commands of every channel.
  std::vector<uint32_t> start(lp.rows + 1, 0);
  for (uint32_t line = 0; line < lp.rows; ++line) {
    uint32_t delay = 0;
    for (int c = 0; c < channels; ++c) {
      const TrackCell& cell = lp.cell(line, c, channels);
      if (cell.effect == kFxSpeed && cell.parameter() >> 8) speed = uint8_t(cell.parameter() >> 8);
      if (cell.effect == kFxExtended && cell.parameter() >> 8 == kExtPatternDelay) delay = cell.parameter() & 15;
    }
    start[line + 1] = start[line] + speed * (delay + 1);
  }
  const ConvertedEffect cut = convertModEffect(0x0E, 0xC0);
  for (int c = 0; c < channels; ++c) {
    uint8_t instrument = 0, held = 0;
    uint64_t release = 0;  // tick of the hold's end while a note is held
    int volume = 0, step = 0;  // the fade after it: volume left and steps a tick
    for (uint32_t line = 0; line < lp.rows; ++line) {
      TrackCell& cell = lp.cell(line, c, channels);
      if (cell.instrument) instrument = cell.instrument;
      if (cell.note != 0) {
        held = 0, step = 0;
        const uint8_t in = instrument;
        if (in != 0 && in <= releases.size() && releases[in - 1].hold != 0) {
          // Lines that follow with the instrument but no note hold the note on.
          uint32_t last = line;
          while (last + 1 < lp.rows && lp.cell(last + 1, c, channels).note == 0 &&
                 lp.cell(last + 1, c, channels).instrument != 0)
            ++last;
          held = in;
          release = start[last] + releases[in - 1].hold;
        }
      }
      if (held && release < start[line + 1]) {
        // A command keeps its cell: the end moves to the next line's first tick.
        if (cell.effect != 0) {
          release = start[line + 1];
          continue;
        }
        const uint32_t tick = uint32_t(release - start[line]);
        const uint8_t decay = releases[held - 1].decay;
        held = 0;
        if (decay == 0) {
          cell.effect = cut.effect;
          cell.setParameter(uint16_t(cut.parameter + std::min<uint32_t>(tick, 15)));
          continue;
        }
        step = std::min<int>(decay, 15);
        volume = 64;  // whatever the volume, the fade runs until it is surely out
        // A slide runs from the line's second tick on: it starts on this line when the hold
        // ends early in it, else on the next.
        if (tick * 2 > start[line + 1] - start[line]) continue;
      }
      if (step == 0) continue;
      if (cell.effect != 0) {  // a command ends the fade
        step = 0;
        continue;
      }
      const ConvertedEffect slide = convertModEffect(0x0A, uint8_t(step));
      cell.effect = slide.effect;
      cell.setParameter(slide.parameter);
      volume -= step * int(start[line + 1] - start[line] - 1);
      if (volume <= 0) step = 0;
    }
  }
}

namespace {

// A block: where it is, its track count and its line count.
struct Block {
  uint32_t at, tracks, lines;
};

// Each block states its own track and line count; the song takes the widest block's tracks (at
// most 16) and blocks of other than 64 lines are cut into 64-row patterns.
int readBlockList(ByteView file, const MedGeneration& g, uint32_t blockArray, uint32_t blocks,
                  std::vector<Block>& list, uint32_t& channels) {
  list.resize(blocks);
  channels = 1;
  uint32_t pieces = 0;
  for (uint32_t b = 0; b < blocks; ++b) {
    const uint32_t at = file.be32(blockArray + 4 * b);
    if (!file.has(at, g.blockHeaderBytes)) return kReadDamaged;
    // A block header: its track count and its last line, bytes in MMD0, 16-bit words later.
    list[b] = g.version == 0 ? Block{at, file.u8(at), uint32_t(file.u8(at + 1)) + 1}
                             : Block{at, file.be16(at), uint32_t(file.be16(at + 2)) + 1};
    if (!file.has(uint64_t(at) + g.blockHeaderBytes, uint64_t(list[b].tracks) * list[b].lines * g.cellBytes))
      return kReadDamaged;
    channels = std::max(channels, std::min<uint32_t>(list[b].tracks, MAX_CHANNELS));
    // Blocks may share their data, so the file's size does not bound the patterns they make.
    pieces += (list[b].lines + kRowsPerTrack - 1) / kRowsPerTrack;
    if (pieces > uint32_t(kMaxPatterns)) return kReadDamaged;
  }
  return kReadOk;
}

// How far the song and each instrument (by cell number, 0 for none) move their notes, read once.
struct MedTranspose {
  int song = 0;
  int8_t instrument[kInstrumentCount + 1] = {};
  MedTranspose(ByteView file, uint32_t songAt) : song(int8_t(file.u8(songAt + kTransposeAt))) {
    for (int i = 1; i <= kInstrumentCount; ++i)
      instrument[i] = int8_t(file.u8(songAt + (i - 1) * kSampleEntryBytes + sample_entry::kTranspose));
  }
  // What a cell's note moves by; its instrument is at most kInstrumentCount.
  int of(uint8_t cellInstrument) const { return song + instrument[cellInstrument]; }
};

// The blocks' cells, notes transposed and commands converted; `named` becomes the highest
// instrument a cell names.
std::vector<LongPattern> readBlockCells(ByteView file, const MedGeneration& g, const std::vector<Block>& list,
                                        uint32_t channels, const MedTranspose& transpose, const MedSongMode& mode,
                                        uint32_t& named) {
  std::vector<LongPattern> patterns(list.size());
  for (size_t b = 0; b < list.size(); ++b) {
    const Block& bl = list[b];
    LongPattern& lp = patterns[b];
    lp.rows = bl.lines;
    lp.cells.resize(size_t(bl.lines) * channels);
    // readBlockList checked that the file holds all of the block's cells.
    const ByteView cells = file.sub(uint64_t(bl.at) + g.blockHeaderBytes, uint64_t(bl.tracks) * bl.lines * g.cellBytes);
    if (cells.size() != uint64_t(bl.tracks) * bl.lines * g.cellBytes) continue;
    const uint32_t kept = std::min(bl.tracks, channels);
    for (uint32_t line = 0; line < bl.lines; ++line) {
      const uint8_t* row = cells.data() + size_t(line) * bl.tracks * g.cellBytes;
      TrackCell* out = &lp.cell(line, 0, int(channels));
      for (uint32_t c = 0; c < kept; ++c) {
        const MedCell mc = medCell(row + c * g.cellBytes, g);
        TrackCell& cell = out[c];
        cell.instrument = mc.instrument <= kInstrumentCount ? mc.instrument : 0;
        named = std::max<uint32_t>(named, cell.instrument);
        // Notes move by the song's transposition and by their instrument's.
        if (mc.note != 0 && mc.note <= 0x7F) {
          int n = mc.note + 36 + transpose.of(cell.instrument);
          if (n >= 1 && n <= kHighestNote) cell.note = uint8_t(n);
        }
        // Most cells carry no command, and an empty one leaves the cell as it is.
        if (mc.command != 0 || mc.data != 0) convertMedCommand(mc.command, mc.data, cell, mode);
      }
    }
  }
  return patterns;
}

// A note of a split instrument names the slot of its octave, moved as the peers play it; a line
// that names the instrument without a note names the slot its note plays from.
void pointAtOctavePieces(std::vector<LongPattern>& patterns, uint32_t channels,
                         const std::vector<OctaveSlots>& octaves, const MedTranspose& transpose) {
  bool split[256] = {};
  bool any = false;
  for (size_t i = 0; i < octaves.size() && i < 255; ++i) any |= split[i + 1] = octaves[i].split;
  if (!any) return;
  // Per channel: the instrument last named and the slot its last note was given.
  uint8_t lastNamed[MAX_CHANNELS] = {}, playing[MAX_CHANNELS] = {};
  for (LongPattern& lp : patterns) {
    TrackCell* cell = lp.cells.data();  // rows x channels, row by row
    for (uint32_t line = 0; line < lp.rows; ++line)
      for (uint32_t c = 0; c < channels; ++c, ++cell) {
        if (cell->instrument) lastNamed[c] = cell->instrument;
        if (!split[lastNamed[c]]) continue;
        if (cell->note == 0) {
          if (cell->instrument && playing[c]) cell->instrument = playing[c];
          continue;
        }
        if (cell->note > kHighestNote) continue;
        const OctaveSlots& o = octaves[lastNamed[c] - 1];
        // The octave is the one the note is written in, before any transposition.
        const int written = cell->note - 36 - transpose.of(cell->instrument);
        const int octave = std::clamp((written - 1) / 12, 0, kOctaves - 1);
        const int note = cell->note + o.shift[octave];
        if (note < 1 || note > kHighestNote) continue;
        cell->note = uint8_t(note);
        cell->instrument = playing[c] = uint8_t(o.slot[octave] + 1);
      }
  }
}

// Where the instruments' settings are beside their sample entries.
struct MedInstrumentTables {
  uint32_t song, sampleArray, instruments;
  uint32_t info, infoBytes;                             // names, from the expansion
  uint32_t extensionsAt, extensions, extensionBytes;    // finetunes, from the expansion
};

// The instruments' settings and samples; a multi-octave instrument that is split fills the slots
// of its other pieces too.
int readMedInstruments(ByteView file, const MedInstrumentTables& t, const std::vector<OctaveSlots>& octaves,
                       ModuleImage& image) {
  uint32_t slotsUsed = t.instruments;
  for (const OctaveSlots& o : octaves)
    for (uint8_t slot : o.slot)
      if (o.split) slotsUsed = std::max<uint32_t>(slotsUsed, slot + 1u);
  image.instruments.assign(slotsUsed, ImageInstrument{});
  image.usedInstruments = 0;
  for (uint32_t i = 0; i < t.instruments; ++i) {
    ImageInstrument& in = image.instruments[i];
    const uint32_t entry = t.song + i * kSampleEntryBytes;
    if (t.info != 0) in.name = file.text(uint64_t(t.info) + uint64_t(i) * t.infoBytes, kNameChars);
    in.volume = file.u8(entry + sample_entry::kVolume);
    // The expansion's sample extensions carry a finetune in their fourth byte.
    in.c2Rate = i < t.extensions && t.extensionBytes >= 4
                    ? modFinetuneRate(file.u8(uint64_t(t.extensionsAt) + uint64_t(i) * t.extensionBytes +
                                              sample_extension::kFinetune))
                    : 8288;
    in.bits = 8;
    const uint32_t at = t.sampleArray == 0 ? 0 : file.be32(t.sampleArray + 4 * i);
    if (at == 0) continue;
    if (!file.has(at, sample_header::kData)) return kReadDamaged;
    // The length is followed by the instrument type; only sampled instruments (plain or
    // multi-octave 8-bit) have data to play, synthetic ones and 16-bit or stereo ones stay empty.
    const uint16_t type = file.be16(at + sample_header::kType);
    if (type > 7) continue;
    // A multi-octave instrument: the piece the peers play in the slot, the other pieces in
    // slots of their own when it is split.
    const OctavePieces pieces = type >= 1 && type <= 6 ? kOctavePieces[type] : OctavePieces{1, 0};
    loadMedPiece(file, at, entry, pieces.count, pieces.played, in);
    if (in.length != 0) ++image.usedInstruments;
    const OctaveSlots& o = octaves[i];
    for (int k = 0; o.split && k < kOctaves; ++k) {
      ImageInstrument& piece = image.instruments[o.slot[k]];
      if (o.slot[k] == i || piece.length != 0) continue;
      piece = image.instruments[i];
      loadMedPiece(file, at, entry, pieces.count, o.piece[k], piece);
      if (piece.length != 0) ++image.usedInstruments;
    }
  }
  return kReadOk;
}

}  // namespace

int parseMed(ByteView file, ModuleImage& image) {
  MedGeneration g;
  if (!medGeneration(file, g)) return kReadDamaged;
  const uint32_t song = file.be32(header::kSong), blockArray = file.be32(header::kBlockArray),
                 sampleArray = file.be32(header::kSampleArray), expansionAt = file.be32(header::kExpansion);
  if (!file.has(song, kPlaySequenceAt + kPlaySequenceBytes)) return kReadDamaged;
  const uint32_t blocks = file.be16(song + kBlockCountAt);
  if (blocks > uint32_t(kMaxPatterns) || !file.has(blockArray, uint64_t(blocks) * 4))
    return kReadDamaged;
  const bool hasExpansion = expansionAt != 0 && file.has(expansionAt, kExpansionBytes);
  const ByteView exp = hasExpansion ? file.sub(expansionAt, kExpansionBytes) : ByteView();

  std::vector<Block> list;
  uint32_t channels = 1;
  if (int rc = readBlockList(file, g, blockArray, blocks, list, channels)) return rc;
  image.channelCount = uint8_t(channels);
  MedSongMode mode;
  const uint8_t flags = file.u8(song + kFlagsAt), flags2 = file.u8(song + kFlags2At);
  mode.bpm = (flags2 & kFlag2Bpm) != 0;
  mode.linesPerBeat = (flags2 & 0x1F) + 1;
  mode.volumeHex = (flags & kFlagVolumeHex) != 0;
  mode.eightChannel = (flags & kFlagEightChannel) != 0;
  const uint8_t lineTicks = file.u8(song + kLineTicksAt);
  image.initialSpeed = lineTicks >= 1 && lineTicks <= 32 ? lineTicks : 6;
  image.initialTempo = medTempo(file.be16(song + kDefaultTempoAt), mode);
  const MedTranspose transpose(file, song);

  image.songName = "unnamed OktaMED";
  if (exp.be32(expansion::kAnnotation) != 0)
    image.songName = pointedText(file, exp.be32(expansion::kAnnotation), exp.be32(expansion::kAnnotationLength));
  else if (exp.be32(expansion::kSongName) != 0)
    image.songName = pointedText(file, exp.be32(expansion::kSongName), exp.be32(expansion::kSongNameLength));

  // Without an expansion structure the song structure's own sample count stands in.
  uint32_t instruments = hasExpansion ? exp.be16(expansion::kInstrumentCount) : file.u8(song + kSampleCountAt);
  instruments = std::min(instruments, kSampleEntries);
  // No sample array: instruments with names and settings but no data.
  if (sampleArray != 0 && !file.has(sampleArray, uint64_t(instruments) * 4)) return kReadDamaged;

  MedInstrumentTables tables{song, sampleArray, instruments, 0, 0, 0, 0, 0};
  tables.extensionsAt = exp.be32(expansion::kExtensions);
  tables.extensions = tables.extensionsAt != 0 ? exp.be16(expansion::kExtensionCount) : 0;
  tables.extensionBytes = file.be16(uint64_t(expansionAt) + expansion::kExtensionBytes);
  // Hold and decay lead each instrument's sample extension.
  std::vector<MedRelease> releases(kSampleEntries);
  for (uint32_t i = 0; i < kSampleEntries; ++i) {
    if (i >= tables.extensions || tables.extensionBytes < 2) continue;
    const uint64_t at = uint64_t(tables.extensionsAt) + uint64_t(i) * tables.extensionBytes;
    releases[i].hold = file.u8(at + sample_extension::kHold);
    releases[i].decay = file.u8(at + sample_extension::kDecay);
  }
  // Split instruments take slots no cell names.
  uint32_t named = instruments;
  std::vector<LongPattern> patterns = readBlockCells(file, g, list, channels, transpose, mode, named);
  const std::vector<OctaveSlots> octaves = planOctaveSlots(file, sampleArray, instruments, named, kSampleEntries);
  for (uint32_t i = 0; i < kSampleEntries; ++i)
    for (uint8_t slot : octaves[i].slot)
      if (octaves[i].split) releases[slot] = releases[i];
  pointAtOctavePieces(patterns, channels, octaves, transpose);
  // Without a hold no note ends by itself, and the lines' ticks matter to nothing else.
  if (std::any_of(releases.begin(), releases.end(), [](const MedRelease& r) { return r.hold != 0; })) {
    uint8_t speed = image.initialSpeed;
    for (LongPattern& lp : patterns) writeMedReleases(lp, int(channels), releases, speed);
  }
  std::vector<uint8_t> order;
  if (!medOrder(file, song, g, order)) return kReadDamaged;
  if (order.empty()) order.push_back(0);
  int result = splitLongPatterns(patterns, order, image);
  if (result != kReadOk) return result;

  image.instrumentSlots = 63;
  image.sourceFormat = kFormatMed;
  tables.info = exp.be32(expansion::kInstrumentInfo);
  tables.infoBytes = exp.be16(expansion::kInstrumentInfoBytes);
  if (tables.infoBytes < kNameChars) tables.infoBytes = kInstrumentInfoBytes;
  if (int rc = readMedInstruments(file, tables, octaves, image)) return rc;
  image.setDefaultPanning(1);
  image.validateInstruments();
  return image.checkLimits();
}

}  // namespace formats
