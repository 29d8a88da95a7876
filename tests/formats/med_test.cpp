#include "formats/med.h"
#include "formats/mod_effects.h"

#include <gtest/gtest.h>

#include "module_bytes.h"

namespace {

using formats::ModuleImage;

constexpr size_t kSong = 52;
constexpr size_t kBlockArray = 840;

// An MMD1 file: the song structure at 52, the block pointer array at 840 and the blocks where
// `block` puts them. Samples and the expansion structure go behind whatever is there.
struct FileMed {
  ModuleBytes f;
  std::vector<size_t> blocks;
  FileMed() {
    f.text(0, "MMD1").be32(8, kSong).be32(16, kBlockArray);
    f.resize(kBlockArray + 64);
  }
  void sequence(std::initializer_list<uint8_t> list) {
    f.be16(kSong + 506, uint16_t(list.size()));
    size_t at = kSong + 508;
    for (uint8_t o : list) f.u8(at++, o);
  }
  // A block at `at` (0: behind the file's end) of `tracks` tracks and `lines` lines.
  size_t block(int tracks, int lines, size_t at = 0) {
    if (at == 0) at = f.size();
    f.be16(at, uint16_t(tracks)).be16(at + 2, uint16_t(lines - 1));
    f.resize(std::max(f.size(), at + 8 + 4 * size_t(tracks) * lines));
    f.be32(kBlockArray + 4 * blocks.size(), uint32_t(at));
    blocks.push_back(at);
    f.be16(kSong + 504, uint16_t(blocks.size()));
    return at;
  }
  void cell(int b, int line, int track, std::initializer_list<uint8_t> bytes) {
    size_t at = blocks[b] + 8 + (size_t(line) * f.view().be16(blocks[b]) + track) * 4;
    for (uint8_t v : bytes) f.u8(at++, v);
  }
  // The expansion structure with an instrument count and optional texts.
  size_t expansion(uint16_t instruments) {
    size_t at = f.size();
    f.be32(32, uint32_t(at)).be16(at + 24, instruments).be16(at + 26, 42).resize(at + 52);
    return at;
  }
  size_t text(const std::string& s) {
    size_t at = f.size();
    f.text(at, s).resize(at + s.size() + 1);
    return at;
  }
};

TEST(MedReader, ChannelsFromTheBlocksAndNotes) {
  FileMed m;
  m.sequence({0, 1, 0});
  m.block(8, 64, 1000);
  m.block(8, 64, 3056);
  m.cell(0, 0, 0, {1, 2, 0, 0});
  m.cell(1, 63, 7, {60, 64, 0, 0});
  m.cell(1, 62, 7, {61, 65, 0, 0});  // beyond B-7 and beyond the last slot: dropped
  ModuleImage im;
  ASSERT_EQ(formats::parseMed(m.f.view(), im), formats::kReadOk);
  EXPECT_EQ(im.channelCount, 8);
  EXPECT_EQ(im.patternCount, 2);
  EXPECT_EQ(im.sequence, (std::vector<uint8_t>{0, 1, 0}));
  EXPECT_EQ(im.distinctTrack(0, 0)[0], (CellValues{37, 2, 0, 0, 0}));
  EXPECT_EQ(im.distinctTrack(1, 7)[63], (CellValues{96, 64, 0, 0, 0}));
  EXPECT_EQ(im.distinctTrack(1, 7)[62], TrackCell{});
  EXPECT_EQ(im.initialSpeed, 6);    // none given: 6 ticks a line, 125 beats a minute
  EXPECT_EQ(im.initialTempo, 125);
  EXPECT_EQ(im.sourceFormat, kFormatMed);
  EXPECT_EQ(im.instrumentSlots, 63);
  EXPECT_EQ(im.songName, "unnamed OktaMED");
  EXPECT_EQ(im.panning[1][1], 64);
}

TEST(MedReader, BlocksOfOtherSizes) {
  // A single block, blocks of different widths, and blocks of 17 and 100 lines.
  FileMed m;
  m.sequence({1, 0, 2});
  m.block(3, 17);
  m.block(5, 100);
  m.block(2, 64);
  m.cell(0, 16, 2, {12, 1, 0, 0});
  m.cell(1, 99, 4, {13, 1, 0, 0});
  m.cell(1, 70, 0, {14, 1, 0, 0});
  ModuleImage im;
  ASSERT_EQ(formats::parseMed(m.f.view(), im), formats::kReadOk);
  EXPECT_EQ(im.channelCount, 5);
  EXPECT_EQ(im.patternCount, 4);
  EXPECT_EQ(im.sequence, (std::vector<uint8_t>{1, 2, 0, 3}));
  EXPECT_EQ(im.distinctTrack(0, 2)[16].note, 48);
  EXPECT_EQ(im.distinctTrack(0, 4)[16].effect, 14);  // the 17-line block ends there
  EXPECT_EQ(im.distinctTrack(2, 4)[35].note, 49);
  EXPECT_EQ(im.distinctTrack(2, 4)[35].effect, 14);  // a note does not keep the break out
  EXPECT_EQ(im.distinctTrack(2, 0)[6].note, 50);

  FileMed single;
  single.sequence({0});
  single.block(6, 64);
  ASSERT_EQ(formats::parseMed(single.f.view(), im), formats::kReadOk);
  EXPECT_EQ(im.channelCount, 6);
  EXPECT_EQ(im.patternCount, 1);
}

TEST(MedReader, CommandConversion) {
  struct Case { uint8_t command, data; CellValues want; };
  const Case cases[] = {
      {0, 0, {0, 0, 0, 0, 0}},
      {0, 0x47, {0, 0, 0, 1, 0x0407}},  // arpeggio by 4 and 7 semitones
      {1, 0x20, {0, 0, 0, 2, 0x100}},   // slides and the other ProTracker commands
      {3, 0x05, {0, 0, 0, 4, 40}},
      {9, 0x03, {0, 0, 0, 16, 0x0300}},  // ticks per line
      {12, 0x32, {0, 0, 33, 0, 0}},
      {12, 0x64, {0, 0, 65, 0, 0}},
      {12, 0x99, {0, 0, 65, 0, 0}},   // 99 is louder than the loudest: 64
      {13, 0x05, {0, 0, 0, 11, 5}},     // a volume slide, as 0x0A (the peers play it so)
      {15, 0x00, {0, 0, 0, 14, 0}},
      {15, 0x21, {0, 0, 0, 17, 125}},  // tempo 33 in MED's units is 125 beats a minute
      {15, 0xF1, {0, 0, 0, 0, 0x0FF1}},
      {15, 0xFF, {0, 0, 0, 15, 0x0C00}}, // note off, not a break to row 0
      {0x18, 0x02, {0, 0, 0, 15, 0x0C02}},  // cut after 2 ticks
      {0x1E, 0x03, {0, 0, 0, 15, 0x0E03}},  // pattern delay
      {0x1F, 0x30, {0, 0, 0, 15, 0x0D03}},  // note delay
      {0x10, 0x20, {0, 0, 0, 0, 0x1020}},   // no equivalent: silent, value kept
  };
  for (const Case& c : cases) {
    TrackCell cell;
    formats::convertMedCommand(c.command, c.data, cell);
    EXPECT_EQ(cell, c.want) << int(c.command) << " " << std::hex << int(c.data) << " -> "
                            << int(cell.volume) << " " << int(cell.effect) << " " << cell.parameter();
  }
}

TEST(MedReader, SongNameFromAnnotationThenName) {
  struct Case { bool annotation, name; const char* want; };
  const Case cases[] = {{true, true, "the annotation text that is long"},
                        {false, true, "name"},
                        {false, false, "unnamed OktaMED"}};
  for (const Case& c : cases) {
    FileMed m;
    m.sequence({0});
    m.block(4, 64);
    size_t exp = m.expansion(0);
    if (c.annotation) {
      size_t t = m.text("the annotation text that is longer than 32");
      m.f.be32(exp + 12, uint32_t(t)).be32(exp + 16, 43);
    }
    if (c.name) {
      size_t t = m.text("name and more");
      m.f.be32(exp + 44, uint32_t(t)).be32(exp + 48, 4);
    }
    ModuleImage im;
    ASSERT_EQ(formats::parseMed(m.f.view(), im), formats::kReadOk);
    EXPECT_EQ(im.songName, c.want);
  }
}

TEST(MedReader, SamplesFromThePointerArray) {
  FileMed m;
  m.sequence({0});
  m.block(4, 64);
  size_t exp = m.expansion(3);
  size_t info = m.f.size();
  m.f.text(info, "first").text(info + 42, "second").text(info + 84, "third").resize(info + 126);
  m.f.be32(exp + 20, uint32_t(info));
  // Sample entries in the song structure: repeat 5 words for 10 words on slot 1.
  m.f.be16(kSong, 5).be16(kSong + 2, 10).u8(kSong + 6, 50).u8(kSong + 8 + 6, 70);
  size_t array = m.f.size();
  m.f.be32(24, uint32_t(array)).resize(array + 12);
  size_t s1 = m.f.size();
  m.f.be32(s1, 40).be16(s1 + 4, 0).fill(s1 + 6, 40, 0x11);
  size_t s3 = m.f.size();
  m.f.be32(s3, 20).be16(s3 + 4, 0xFFFF).fill(s3 + 6, 20, 0x22);  // a synthetic instrument
  m.f.be32(array, uint32_t(s1)).be32(array + 8, uint32_t(s3));
  ModuleImage im;
  ASSERT_EQ(formats::parseMed(m.f.view(), im), formats::kReadOk);
  ASSERT_EQ(im.instruments.size(), 3u);
  const auto& a = im.instruments[0];
  EXPECT_EQ(a.name, "first");
  EXPECT_EQ(a.length, 40u);
  EXPECT_EQ(a.data, std::vector<int8_t>(40, 0x11));  // data behind the length and type words
  EXPECT_EQ(a.loopStart, 10);
  EXPECT_EQ(a.loopEnd, 30u);
  EXPECT_EQ(a.volume, 50);
  EXPECT_EQ(im.instruments[1].name, "second");
  EXPECT_EQ(im.instruments[1].length, 0u);
  EXPECT_EQ(im.instruments[1].volume, 64);
  EXPECT_EQ(im.instruments[2].length, 0u);
  EXPECT_EQ(im.usedInstruments, 1);
}

TEST(MedReader, RefusesPointersOutsideTheFile) {
  struct Case { const char* what; size_t at; uint32_t value; };
  const Case cases[] = {
      {"song structure", 8, 0x7FFFFFF0},
      {"block array", 16, 0xFFFFFFFC},
      {"block", kBlockArray, 0x80000000},
      {"block lines", 0, 0},  // patched below: the block claims more lines than there are
      {"sample array", 24, 0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    FileMed m;
    m.sequence({0});
    size_t b = m.block(4, 64);
    m.expansion(1);
    m.f.be32(24, uint32_t(m.f.size())).resize(m.f.size() + 4);
    if (c.at != 0) m.f.be32(c.at, c.value);
    else m.f.be16(b + 2, 0xFFFF);
    ModuleImage im;
    EXPECT_EQ(formats::parseMed(m.f.view(), im), kReadDamaged) << c.what;
  }
}

// The song's tempo and ticks per line: MED's own units, BPM mode with its lines per beat, and the
// 8-channel mode's tempo steps; volumes in hexadecimal when the song says so; the song's and the
// instrument's transpositions move the notes.
TEST(MedReader, SongTimingVolumesAndTranspositions) {
  struct Case { uint16_t tempo; uint8_t flags, flags2, ticks; int speed, want; };
  const Case cases[] = {
      {33, 0, 0, 6, 6, 125},     // 50 ticks a second
      {40, 0, 0, 5, 5, 152},
      {120, 0, 0x24, 5, 5, 150},  // 120 beats of 5 lines: 12 lines a second
      {6, 0x40, 0, 8, 8, 123},    // 8-channel mode, step 6
      {0, 0, 0, 0, 6, 125},
  };
  for (const Case& c : cases) {
    FileMed m;
    m.sequence({0});
    m.block(4, 64);
    m.f.be16(kSong + 764, c.tempo).u8(kSong + 767, c.flags).u8(kSong + 768, c.flags2).u8(kSong + 769, c.ticks);
    ModuleImage im;
    ASSERT_EQ(formats::parseMed(m.f.view(), im), formats::kReadOk);
    EXPECT_EQ(im.initialSpeed, c.speed) << c.tempo;
    EXPECT_EQ(im.initialTempo, c.want) << c.tempo;
  }
  FileMed m;
  m.sequence({0});
  m.block(4, 64);
  m.f.u8(kSong + 767, 0x10).u8(kSong + 766, uint8_t(-12)).u8(kSong + 7, 24);  // instrument 1: +24
  m.cell(0, 0, 0, {13, 1, 12, 0x40});
  m.cell(0, 1, 0, {13, 2, 0, 0});
  ModuleImage im;
  ASSERT_EQ(formats::parseMed(m.f.view(), im), formats::kReadOk);
  EXPECT_EQ(im.distinctTrack(0, 0)[0], (CellValues{13 + 36 - 12 + 24, 1, 65, 0, 0}));
  EXPECT_EQ(im.distinctTrack(0, 0)[1].note, 13 + 36 - 12);
}

// A multi-octave instrument keeps in its slot the piece the peers play most, with its loop
// scaled; a finetune comes from the sample extensions. Its other pieces take free slots, and
// each note names the slot of the octave it is written in, moved as the peers play it. Without
// enough free slots the instrument stays one piece.
TEST(MedReader, MultiOctaveInstrumentsSplitByOctave) {
  FileMed m;
  m.sequence({0});
  m.block(4, 64);
  size_t exp = m.expansion(1);
  size_t ext = m.f.size();
  m.f.resize(ext + 4).u8(ext + 3, 15);  // finetune -1
  m.f.be32(exp + 4, uint32_t(ext)).be16(exp + 8, 1).be16(exp + 10, 4);
  m.f.be16(kSong, 2).be16(kSong + 2, 4).u8(kSong + 6, 64);  // repeat bytes 4 to 12 of the shortest
  size_t array = m.f.size();
  m.f.be32(24, uint32_t(array)).resize(array + 4);
  size_t s = m.f.size();
  // Three octaves (type 2): pieces of 16, 32 and 64 bytes, filled with 1, 2 and 3.
  m.f.be32(s, 112).be16(s + 4, 2).fill(s + 6, 16, 1).fill(s + 22, 32, 2).fill(s + 54, 64, 3);
  m.f.be32(array, uint32_t(s));
  m.cell(0, 0, 0, {1, 1, 0, 0});   // octave 0: the longest piece as written
  m.cell(0, 1, 0, {0, 1, 0, 0});   // the instrument alone names the slot its note plays from
  m.cell(0, 2, 0, {49, 1, 0, 0});  // octave 4: the shortest piece, two octaves down
  m.cell(0, 3, 0, {25, 0, 0, 0});  // octave 2: the middle piece, an octave down
  ModuleImage im;
  ASSERT_EQ(formats::parseMed(m.f.view(), im), formats::kReadOk);
  ASSERT_EQ(im.instruments.size(), 3u);
  const auto& in = im.instruments[0];
  EXPECT_EQ(in.data, std::vector<int8_t>(32, 2));
  EXPECT_EQ(in.loopStart, 8);
  EXPECT_EQ(in.loopEnd, 24u);
  EXPECT_EQ(in.c2Rate, 8228);
  EXPECT_EQ(im.instruments[1].data, std::vector<int8_t>(64, 3));
  EXPECT_EQ(im.instruments[1].loopStart, 16);
  EXPECT_EQ(im.instruments[1].loopEnd, 48u);
  EXPECT_EQ(im.instruments[2].data, std::vector<int8_t>(16, 1));
  EXPECT_EQ(im.instruments[2].c2Rate, 8228);
  const auto& t = im.distinctTrack(0, 0);
  EXPECT_EQ(t[0], (CellValues{1 + 36, 2, 0, 0, 0}));
  EXPECT_EQ(t[1], (CellValues{0, 2, 0, 0, 0}));
  EXPECT_EQ(t[2], (CellValues{49 + 36 - 24, 3, 0, 0, 0}));
  EXPECT_EQ(t[3], (CellValues{25 + 36 - 12, 1, 0, 0, 0}));

  m.cell(0, 4, 1, {0, 62, 0, 0});  // slot 62 is named: the two pieces do not fit behind it
  ASSERT_EQ(formats::parseMed(m.f.view(), im = ModuleImage{}), formats::kReadOk);
  EXPECT_EQ(im.instruments.size(), 1u);
  EXPECT_EQ(im.distinctTrack(0, 0)[0], (CellValues{1 + 36, 1, 0, 0, 0}));
  EXPECT_EQ(im.distinctTrack(0, 0)[2], (CellValues{49 + 36, 1, 0, 0, 0}));
}

// Instruments with a hold (and decay) end their notes by themselves: the reader writes a note cut
// at the tick the hold ends, or volume slides from there, unless a note or command comes first.
TEST(MedReader, HoldAndDecayEndNotesInTheTrack) {
  FileMed m;
  m.sequence({0});
  m.block(4, 64);
  m.f.u8(kSong + 769, 6);  // 6 ticks a line
  size_t exp = m.expansion(2);
  size_t ext = m.f.size();
  m.f.resize(ext + 8).u8(ext, 8).u8(ext + 4, 1).u8(ext + 5, 4);  // 1: hold 8; 2: hold 1, decay 4
  m.f.be32(exp + 4, uint32_t(ext)).be16(exp + 8, 2).be16(exp + 10, 4);
  m.cell(0, 0, 0, {13, 1, 0, 0});
  m.cell(0, 1, 0, {0, 1, 0, 0});      // held a line longer: the hold ends on line 2, tick 2
  m.cell(0, 8, 0, {13, 1, 0, 0});
  m.cell(0, 9, 0, {15, 1, 0, 0});     // the next note comes first and is cut on line 10
  m.cell(0, 20, 0, {13, 1, 0, 0});
  m.cell(0, 21, 0, {0, 0, 0, 0x37});  // the arpeggio keeps its cell: the cut moves to line 22
  m.cell(0, 30, 0, {13, 3, 0, 0});    // no hold: nothing is added
  m.cell(0, 0, 1, {13, 2, 0, 0});     // fades 4 steps a tick from line 0 until 64 is gone
  m.cell(0, 10, 1, {13, 2, 0, 0});
  m.cell(0, 11, 1, {0, 0, 0x0C, 0x20});  // a volume only: the fade goes on
  m.cell(0, 12, 1, {0, 0, 0x02, 0x01});  // a command ends the fade
  ModuleImage im;
  ASSERT_EQ(formats::parseMed(m.f.view(), im), formats::kReadOk);
  const ConvertedEffect cut = convertModEffect(0x0E, 0xC2), slide = convertModEffect(0x0A, 4),
                        arpeggio = convertModEffect(0x00, 0x37), porta = convertModEffect(0x02, 0x01),
                        atOnce = convertModEffect(0x0E, 0xC0);
  const auto& t0 = im.distinctTrack(0, 0);
  const auto& t1 = im.distinctTrack(0, 1);
  struct Want { const formats::ImageTrack& track; int line; uint8_t effect; uint16_t parameter; };
  const Want wants[] = {
      {t0, 1, 0, 0}, {t0, 2, cut.effect, cut.parameter}, {t0, 3, 0, 0},
      {t0, 9, 0, 0}, {t0, 10, cut.effect, cut.parameter},
      {t0, 21, arpeggio.effect, arpeggio.parameter}, {t0, 22, atOnce.effect, atOnce.parameter}, {t0, 23, 0, 0}, {t0, 31, 0, 0}, {t0, 32, 0, 0},
      {t1, 0, slide.effect, slide.parameter}, {t1, 3, slide.effect, slide.parameter}, {t1, 4, 0, 0},
      {t1, 10, slide.effect, slide.parameter}, {t1, 11, slide.effect, slide.parameter},
      {t1, 12, porta.effect, porta.parameter}, {t1, 13, 0, 0},
  };
  for (const Want& w : wants) {
    EXPECT_EQ(w.track[w.line].effect, w.effect) << "line " << w.line;
    EXPECT_EQ(w.track[w.line].parameter(), w.parameter) << "line " << w.line;
  }
}

// MMD0 packs a cell into 3 bytes (6 note bits, the instrument's bits 4 and 5 on top, its low bits
// beside the command) behind a 2-byte block header; MMD2 and MMD3 keep the play sequence in
// sections of play sequences, whose entries from 0x8000 on are commands.
TEST(MedReader, OtherGenerations) {
  FileMed m0;
  m0.f.text(0, "MMD0");
  m0.sequence({0, 0});
  const size_t block = 2000;
  m0.f.u8(block, 4).u8(block + 1, 63).resize(block + 2 + 3 * 4 * 64);
  m0.f.be32(kBlockArray, uint32_t(block)).be16(kSong + 504, 1);
  m0.f.u8(block + 2 + 3 * 5, 0x80 | 13).u8(block + 3 + 3 * 5, 0x3C).u8(block + 4 + 3 * 5, 0x20);  // line 1, track 1
  ModuleImage im;
  ASSERT_EQ(formats::parseMed(m0.f.view(), im), formats::kReadOk);
  EXPECT_EQ(im.channelCount, 4);
  EXPECT_EQ(im.sequence, (std::vector<uint8_t>{0, 0}));
  EXPECT_EQ(im.distinctTrack(0, 1)[1], (CellValues{13 + 36, 0x13, 21, 0, 0}));  // instrument 19, C20: volume 20

  FileMed m2;
  m2.f.text(0, "MMD2");
  m2.block(4, 64);
  m2.block(4, 64);
  // Two sections: play sequence 1 (blocks 1, 0 and a command), then play sequence 0 (block 1).
  const size_t tables = m2.f.size();
  m2.f.be16(kSong + 506, 2).be32(kSong + 508, uint32_t(tables)).be32(kSong + 512, uint32_t(tables + 8));
  m2.f.be16(kSong + 522, 2);
  const size_t seq0 = tables + 12, seq1 = seq0 + 44;
  m2.f.be32(tables, uint32_t(seq0)).be32(tables + 4, uint32_t(seq1)).be16(tables + 8, 1).be16(tables + 10, 0);
  m2.f.be16(seq0 + 40, 1).be16(seq0 + 42, 1);
  m2.f.be16(seq1 + 40, 3).be16(seq1 + 42, 1).be16(seq1 + 44, 0).be16(seq1 + 46, 0x8001);
  ASSERT_EQ(formats::parseMed(m2.f.view(), im = ModuleImage{}), formats::kReadOk);
  EXPECT_EQ(im.sequence, (std::vector<uint8_t>{1, 0, 1}));
  m2.f.be16(tables + 10, 7);  // a section naming no play sequence
  EXPECT_EQ(formats::parseMed(m2.f.view(), im = ModuleImage{}), kReadDamaged);
}

}  // namespace
