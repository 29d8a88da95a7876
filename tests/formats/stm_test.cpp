/*
 * Checks the STM reader on song files built in memory. stmFile lays out a header, an order list
 * and blank patterns, and setCell writes single cells into them. The tests pass the bytes to
 * formats::parseStm and compare the ModuleImage it fills with the expected header values,
 * sequence, cells and samples. The last tests cover the edges: a file that ends too early, and one
 * without a stored pattern.
 */
#include "formats/stm.h"

#include <gtest/gtest.h>

#include "module_bytes.h"

namespace {

using formats::ModuleImage;

// The instrument headers start at 48, 31 of 32 bytes each, which leads to the order list at 1040;
// its 128 bytes end at 1168.
constexpr size_t kPatternsAt = 1168;

// An STM with `patterns` stored patterns, the order list 0, 1, ... ending in 99 after `orders`.
ModuleBytes stmFile(int patterns, int orders) {
  // A pattern is 64 rows of 4 channels of 4 bytes, so 1024 bytes.
  ModuleBytes f(kPatternsAt + 1024 * patterns);
  f.text(0, "test song").text(20, "!Scream!").u8(29, 2).u8(33, uint8_t(patterns));
  f.fill(1040, 128, 99);
  // The orders wrap around the stored patterns, so stmFile(1, 3) would play 0, 0, 0. With no
  // patterns the divisor is 1, which avoids a division by zero and gives order 0.
  for (int i = 0; i < orders; ++i) f.u8(1040 + i, uint8_t(i % (patterns ? patterns : 1)));
  // Every stored cell starts out empty (no note, volume above 64).
  for (int p = 0; p < patterns; ++p)
    for (int k = 0; k < 256; ++k) f.u8(kPatternsAt + 1024 * p + 4 * k, 0xFF).u8(kPatternsAt + 1024 * p + 4 * k + 2, 0xF0);
  return f;
}

// Cells are stored row by row, with the four channels side by side: row 5, channel 2 is cell 22,
// 88 bytes into the pattern. A list of more than four bytes would run on into the next channel's
// cell.
void setCell(ModuleBytes& f, int pattern, int row, int channel, std::initializer_list<uint8_t> b) {
  size_t at = kPatternsAt + 1024 * pattern + (row * 4 + channel) * 4;
  for (uint8_t v : b) f.u8(at++, v);
}

TEST(StmReader, HeaderOrdersAndPatternPlaces) {
  // Only patterns 0 to 2 are in the order list, so a reader that counted patterns from the orders
  // would find three and miss the fourth.
  ModuleBytes f = stmFile(4, 3);
  // A mark in row 5 of every pattern's channel 2 shows where each pattern was read from.
  for (int p = 0; p < 4; ++p) setCell(f, p, 5, 2, {uint8_t(0x10 + p), 0x08, 0xF0, 0});
  ModuleImage im;
  ASSERT_EQ(formats::parseStm(f.view(), im), formats::kReadOk);
  EXPECT_EQ(im.songName, "test song");
  EXPECT_EQ(im.sourceFormat, kFormatStm);
  EXPECT_EQ(im.channelCount, 4);
  EXPECT_EQ(im.instruments.size(), 31u);
  EXPECT_EQ(im.initialSpeed, 6);
  EXPECT_EQ(im.initialTempo, 125);
  EXPECT_EQ(im.sequence, (std::vector<uint8_t>{0, 1, 2}));
  // Byte 33 is the number of stored patterns (the sample data follows the last of them).
  EXPECT_EQ(im.patternCount, 4);
  // Four patterns of four channels make 16 tracks; they are numbered from 1, which leaves entry 0
  // ahead of them.
  EXPECT_EQ(im.tracks.size(), 17u);
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(im.patternTable[p * 4 + 2], 1 + p * 4 + 2);
    // The note byte holds the octave in its high nibble and the semitone in its low one: 0x10 + p
    // gives 12 * 1 + p + 25. The instrument is the second byte shifted right by three, so 0x08 is
    // instrument 1.
    EXPECT_EQ(im.distinctTrack(p, 2)[5].note, 12 + p + 25) << "pattern " << p;
    EXPECT_EQ(im.distinctTrack(p, 2)[5].instrument, 1);
  }
  EXPECT_EQ(im.panning[0][0], 64);
  EXPECT_EQ(im.panning[1][1], 64);
  EXPECT_EQ(im.panning[3][0], 64);
}

TEST(StmReader, OrderListWithout99HasAll128Entries) {
  ModuleBytes f = stmFile(1, 0);
  // With the 99s overwritten, only the fixed size of the list can end it.
  f.fill(1040, 128, 0);
  ModuleImage im;
  ASSERT_EQ(formats::parseStm(f.view(), im), formats::kReadOk);
  EXPECT_EQ(im.sequence.size(), 128u);
}

TEST(StmReader, CellConversion) {
  // The wanted values are note, instrument, volume, effect and parameter. A volume is stored one
  // higher than in the file, so that 0 can mean none: 37 becomes 38.
  struct Case { uint8_t b[4]; CellValues want; };
  const Case cases[] = {
      {{0x40, 0x08, 0xF0, 0}, {73, 1, 0, 0, 0}},         // octave 4, C
      {{0xFF, 0x00, 0xF0, 0}, {0, 0, 0, 0, 0}},          // no note, volume 120 = none
      {{0x7B, 0x00, 0xF0, 0}, {0, 0, 0, 0, 0}},          // 12 * 7 + 11 + 25 = 120: past B-7
      {{0xFF, 0x15, 0x40, 0}, {0, 2, 38, 0, 0}},         // volume 4 * 8 + 5 = 37
      {{0xFF, 0x00, 0xF1, 0x60}, {0, 0, 0, 16, 0x0632}}, // A60: speed 6 at 50 ticks/s
      {{0xFF, 0x00, 0xF1, 0x64}, {0, 0, 0, 16, 0x0630}}, // A64: speed 6 at 48 ticks/s
      {{0xFF, 0x00, 0xF1, 0x00}, {0, 0, 0, 16, 0}},
      {{0xFF, 0x00, 0xF2, 0x03}, {0, 0, 0, 12, 3}},
      {{0xFF, 0x00, 0xF3, 0x10}, {0, 0, 0, 14, 0x10}},
      {{0xFF, 0x00, 0xF4, 0x0A}, {0, 0, 0, 11, 0x0A}},   // slide down keeps the low nibble
      {{0xFF, 0x00, 0xF4, 0x3A}, {0, 0, 0, 11, 0x0300}}, // slide up keeps only the high one
      {{0xFF, 0x00, 0xF5, 0x04}, {0, 0, 0, 3, 32}},
      {{0xFF, 0x00, 0xF6, 0x04}, {0, 0, 0, 2, 32}},
      {{0xFF, 0x00, 0xF7, 0x10}, {0, 0, 0, 4, 128}},
      {{0xFF, 0x00, 0xF8, 0x37}, {0, 0, 0, 5, 0x0338}},
      {{0xFF, 0x00, 0xFA, 0x37}, {0, 0, 0, 0, 0x37}},    // unsupported J keeps its value
  };
  for (const Case& c : cases) {
    ModuleBytes f = stmFile(1, 1);
    setCell(f, 0, 0, 0, {c.b[0], c.b[1], c.b[2], c.b[3]});
    ModuleImage im;
    ASSERT_EQ(formats::parseStm(f.view(), im), formats::kReadOk);
    const TrackCell& got = im.distinctTrack(0, 0)[0];
    EXPECT_EQ(got, c.want) << std::hex << int(c.b[0]) << " " << int(c.b[1]) << " " << int(c.b[2])
                           << " " << int(c.b[3]) << " -> " << int(got.note) << " " << int(got.instrument)
                           << " " << int(got.volume) << " " << int(got.effect) << " " << got.parameter();
  }
}

TEST(StmReader, InstrumentsLoopsAndSampleData) {
  ModuleBytes f = stmFile(1, 1);
  // Samples are placed by paragraphs of 16 bytes: data is 2192, paragraph 137. The first sample's
  // 100 bytes are rounded up to 112, so the second starts seven paragraphs further on.
  size_t data = f.size();  // a paragraph boundary: 1168 + 1024
  auto instrument = [&](int i, const char* name, uint16_t paragraph, uint16_t length, uint16_t loopStart,
                        uint16_t loopEnd) {
    size_t h = 48 + 32 * i;
    f.text(h, name).le16(h + 14, paragraph).le16(h + 16, length).le16(h + 18, loopStart);
    f.le16(h + 20, loopEnd).u8(h + 22, 48).le16(h + 24, 8448);
  };
  instrument(0, "bass.smp", uint16_t(data / 16), 100, 10, 80);
  instrument(1, "hat.smp", uint16_t(data / 16 + 7), 20, 0, 0xFFFF);
  // Sample 3 starts inside the file and runs past its end.
  instrument(2, "cut.smp", uint16_t(data / 16 + 9), 500, 0, 0xFFFF);
  for (int k = 0; k < 100; ++k) f.u8(data + k, uint8_t(k));
  for (int k = 0; k < 20; ++k) f.u8(data + 112 + k, uint8_t(0x80 + k));
  // Sample 3 starts at data + 144, so 30 of its stated 500 bytes are in the file; length and loop
  // end must both come down to 30.
  f.resize(data + 144 + 30);
  ModuleImage im;
  ASSERT_EQ(formats::parseStm(f.view(), im), formats::kReadOk);
  const auto& a = im.instruments[0];
  EXPECT_EQ(a.name, "bass.smp");
  EXPECT_EQ(a.length, 100u);
  EXPECT_EQ(a.loopStart, 10);
  EXPECT_EQ(a.loopEnd, 80u);
  EXPECT_EQ(a.volume, 48);
  EXPECT_EQ(a.c2Rate, 8448);
  EXPECT_EQ(a.data[99], 99);
  const auto& b = im.instruments[1];
  // A loop end of 0xFFFF means no loop: the start becomes -1 and the end the sample's length.
  EXPECT_EQ(b.loopStart, -1);
  EXPECT_EQ(b.loopEnd, 20u);
  EXPECT_EQ(b.data[0], int8_t(0x80));
  EXPECT_EQ(im.instruments[2].length, 30u);
  EXPECT_EQ(im.instruments[2].loopEnd, 30u);
  EXPECT_EQ(im.instruments[3].length, 0u);
  EXPECT_EQ(im.usedInstruments, 3);
}

TEST(StmReader, RefusesWhatDoesNotFit) {
  ModuleBytes shortHeader = stmFile(0, 1);
  // The cut at 1100 falls inside the order list, which runs to 1168.
  shortHeader.resize(1100);
  ModuleImage im;
  EXPECT_EQ(formats::parseStm(shortHeader.view(), im), kReadDamaged);
  ModuleBytes cutPattern = stmFile(3, 1);
  // Two patterns are whole and the third has 100 of its 1024 bytes. Unlike a sample, a cut pattern
  // is not shortened but refused.
  cutPattern.resize(kPatternsAt + 1024 * 2 + 100);
  EXPECT_EQ(formats::parseStm(cutPattern.view(), im), kReadDamaged);
}

TEST(StmReader, NoStoredPatternGivesOneBlankPattern) {
  ModuleBytes f = stmFile(0, 1);
  ModuleImage im;
  ASSERT_EQ(formats::parseStm(f.view(), im), formats::kReadOk);
  EXPECT_EQ(im.patternCount, 1);
  EXPECT_EQ(im.sequence.size(), 1u);
}

}  // namespace
