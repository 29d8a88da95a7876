/*
 * Builds 669 modules byte by byte in memory and checks what parse669 makes of them. Each test
 * starts from a small image made by the fixture struct, overwrites single header bytes or cells,
 * and then hands a view of the bytes to the parser. The results are read from the ModuleImage it
 * fills: order list, panning, instruments and one track per pattern and channel. The parser also
 * writes speed and break effects from the header tables into those tracks, so cell checks must
 * pick rows which these additions leave alone.
 */
#include "formats/f669.h"

#include <gtest/gtest.h>

#include "module_bytes.h"

namespace {

using formats::ModuleImage;

// A 669 file with `samples` sample headers of `length` bytes each and `patterns` empty patterns.
struct File669 {
  ModuleBytes f;
  // Offset of the first pattern, right behind the 25-byte sample headers: 497 + 25 * 2 = 547 for
  // two samples.
  size_t patternsAt;
  // The order, speed and break-row tables hold 128 bytes each, at 113, 241 and 369, so more than
  // 128 patterns would run from one table into the next. By default every pattern has speed 6 and
  // break row 63, the last row, which needs no break effect.
  File669(int samples, int patterns, uint32_t length = 0) {
    f.text(0, "if").text(2, "a song message that is longer than thirty-two characters");
    f.u8(110, uint8_t(samples)).u8(111, uint8_t(patterns));
    f.fill(113, 128, 255);
    for (int p = 0; p < patterns; ++p) f.u8(113 + p, uint8_t(p)).u8(241 + p, 6).u8(369 + p, 63);
    // The loop end 0xFFFFF lies far beyond the lengths used here, which makes the parser treat the
    // sample as unlooped.
    for (int s = 0; s < samples; ++s)
      f.text(497 + 25 * s, "sample").le32(497 + 25 * s + 13, length).le32(497 + 25 * s + 21, 0xFFFFF);
    patternsAt = 497 + 25 * samples;
    // An empty cell: no note, no command.
    for (int k = 0; k < 512 * patterns; ++k) f.u8(patternsAt + 3 * k, 255).u8(patternsAt + 3 * k + 2, 255);
    // A pattern takes 64 rows * 8 channels * 3 bytes = 1536 bytes. The sample area behind the
    // patterns is only given its size here; a test that cares about the data writes it itself.
    f.resize(patternsAt + 1536 * patterns + size_t(samples) * length);
  }
  // Cells are stored row by row with the eight channels side by side, so row 3, channel 0 of
  // pattern 0 starts 72 bytes into the pattern. Rows and channels count from 0.
  void cell(int pattern, int row, int channel, uint8_t b0, uint8_t b1, uint8_t b2) {
    size_t at = patternsAt + 1536 * pattern + (row * 8 + channel) * 3;
    f.u8(at, b0).u8(at + 1, b1).u8(at + 2, b2);
  }
};

TEST(Reader669, HeaderAndOrders) {
  File669 m(2, 3);
  // The 255 ends the order list early, yet the pattern count stays 3 because it comes from its own
  // header byte.
  m.f.u8(113 + 2, 255);  // order list 0, 1, 255
  ModuleImage im;
  ASSERT_EQ(formats::parse669(m.f.view(), im), formats::kReadOk);
  EXPECT_EQ(im.songName, "a song message that is longer th");
  EXPECT_EQ(im.sequence, (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(im.patternCount, 3);
  EXPECT_EQ(im.channelCount, 8);
  EXPECT_EQ(im.initialTempo, 80);
  EXPECT_EQ(im.initialSpeed, 6);
  EXPECT_EQ(im.sourceFormat, kFormat669);
  EXPECT_EQ(im.instruments.size(), 2u);
  // Channels alternate: the 64 stands in the first panning value for even channels and in the
  // second for odd ones.
  EXPECT_EQ(im.panning[0][0], 64);
  EXPECT_EQ(im.panning[1][1], 64);
  EXPECT_EQ(im.panning[2][0], 64);
}

TEST(Reader669, CellConversion) {
  struct Case { uint8_t b[3]; CellValues want; };
  // First case: 0x80 >> 2 is 32, plus 25 gives note 57. The low two bits of byte 0 and the high
  // nibble of byte 1 form sample 3, stored as instrument 4. Volume nibble 10 becomes 10 * 64 / 15
  // + 1 = 43, so that 0 can mean no volume.
  const Case cases[] = {
      {{0x80, 0x3A, 0xFF}, {57, 4, 43, 0, 0}},
      {{0xFE, 0x3F, 0xFF}, {0, 0, 65, 0, 0}},   // volume only
      {{0xFF, 0x3F, 0xFF}, {0, 0, 0, 0, 0}},    // nothing
      {{0x03, 0x20, 0x05}, {25, 51, 1, 2, 40}}, // sample 3 * 16 + 2, portamento up 5
      {{0xFF, 0, 0x13}, {0, 0, 0, 3, 24}},
      {{0xFF, 0, 0x24}, {0, 0, 0, 4, 32}},
      {{0xFF, 0, 0x37}, {0, 0, 0, 15, 0x0107}},
      {{0xFF, 0, 0x43}, {0, 0, 0, 5, 0x0310}},
      {{0xFF, 0, 0x60}, {0, 0, 0, 19, 0x01FF}},
      {{0xFF, 0, 0x61}, {0, 0, 0, 19, 0xFF01}},
      {{0xFF, 0, 0x62}, {0, 0, 0, 0, 0}},
      {{0xFF, 0, 0x73}, {0, 0, 0, 22, 0x3000}},
      {{0xFF, 0, 0x85}, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    File669 m(1, 1);
    // Row 3 is clear of the speed effect the parser puts into row 0.
    m.cell(0, 3, 0, c.b[0], c.b[1], c.b[2]);
    ModuleImage im;
    ASSERT_EQ(formats::parse669(m.f.view(), im), formats::kReadOk);
    const TrackCell& got = im.distinctTrack(0, 0)[3];
    EXPECT_EQ(got, c.want) << std::hex << int(c.b[0]) << " " << int(c.b[1]) << " " << int(c.b[2]) << " -> "
                           << int(got.note) << " " << int(got.instrument) << " " << int(got.volume) << " "
                           << int(got.effect) << " " << got.parameter();
  }
  // Speed 5 carries its value in the high byte.
  File669 m(1, 1);
  m.cell(0, 3, 0, 0xFF, 0, 0x53);
  ModuleImage im;
  ASSERT_EQ(formats::parse669(m.f.view(), im), formats::kReadOk);
  EXPECT_EQ(im.distinctTrack(0, 0)[3].effect, 16);
  EXPECT_EQ(im.distinctTrack(0, 0)[3].parameter(), 0x0300);
}

TEST(Reader669, SpeedAndBreakGoIntoTheFirstFreeChannel) {
  File669 m(0, 3);
  // Pattern 0 gets speed 4, which must land in the third channel as 0x0400 because the first two
  // are taken.
  m.f.u8(241 + 0, 4);
  m.cell(0, 0, 0, 0xFF, 0, 0x01);  // channels 1 and 2 have effects in row 0
  m.cell(0, 0, 1, 0xFF, 0, 0x11);
  m.f.u8(369 + 0, 31);
  m.f.u8(369 + 1, 63);
  m.f.u8(369 + 2, 0);  // break in row 0: the speed took channel 1
  for (int c = 0; c < 8; ++c) m.cell(1, 0, c, 0xFF, 0, 0x01);  // all eight busy: channel 8 wins
  ModuleImage im;
  ASSERT_EQ(formats::parse669(m.f.view(), im), formats::kReadOk);
  EXPECT_EQ(im.distinctTrack(0, 2)[0].effect, 16);
  EXPECT_EQ(im.distinctTrack(0, 2)[0].parameter(), 0x0400);
  EXPECT_EQ(im.distinctTrack(0, 0)[31].effect, 14);
  EXPECT_EQ(im.distinctTrack(0, 0)[31].parameter(), 0);
  for (int c = 0; c < 8; ++c)
    for (int r = 1; r < 64; ++r) EXPECT_NE(im.distinctTrack(1, c)[r].effect, 14) << "pattern 1 breaks";
  EXPECT_EQ(im.distinctTrack(1, 7)[0].effect, 16);
  EXPECT_EQ(im.distinctTrack(1, 0)[0].effect, 2);
  // Both effects compete for row 0 here, so the result also fixes their order: speed is placed
  // before the break.
  EXPECT_EQ(im.distinctTrack(2, 0)[0].effect, 16);
  EXPECT_EQ(im.distinctTrack(2, 1)[0].effect, 14);
}

TEST(Reader669, UnsignedSamplesInOrder) {
  File669 m(2, 1, 4);
  size_t data = m.patternsAt + 1536;
  const uint8_t bytes[] = {0x00, 0x80, 0xFF, 0x7F, 0x10, 0x20, 0x30, 0x40};
  for (int k = 0; k < 8; ++k) m.f.u8(data + k, bytes[k]);
  m.f.le32(497 + 25 + 17, 1).le32(497 + 25 + 21, 3);  // sample 2 loops from 1 to 3
  ModuleImage im;
  ASSERT_EQ(formats::parse669(m.f.view(), im), formats::kReadOk);
  // Converting to signed subtracts 128 from each byte: 0x00 becomes -128, 0x80 becomes 0 and 0x7F
  // becomes -1.
  EXPECT_EQ(im.instruments[0].data, (std::vector<int8_t>{-128, 0, 127, -1}));
  EXPECT_EQ(im.instruments[0].loopStart, -1);
  EXPECT_EQ(im.instruments[0].loopEnd, 4u);
  EXPECT_EQ(im.instruments[0].volume, 64);
  // The second sample starts 4 bytes on, straight after the first one's length: 0x10 - 128 is 0x90
  // as a signed byte.
  EXPECT_EQ(im.instruments[1].data[0], int8_t(0x90));
  EXPECT_EQ(im.instruments[1].loopStart, 1);
  EXPECT_EQ(im.instruments[1].loopEnd, 3u);
  EXPECT_EQ(im.usedInstruments, 2);
}

TEST(Reader669, RefusesWhatDoesNotFit) {
  ModuleImage im;
  File669 manySamples(65, 1);
  EXPECT_EQ(formats::parse669(manySamples.f.view(), im), kReadDamaged);
  File669 cut(1, 2);
  // The second pattern keeps only 10 of its 1536 bytes.
  cut.f.resize(cut.patternsAt + 1536 + 10);
  EXPECT_EQ(formats::parse669(cut.f.view(), im), kReadDamaged);
  File669 header(0, 0);
  // 300 bytes end inside the fixed 497-byte header.
  header.f.resize(300);
  EXPECT_EQ(formats::parse669(header.f.view(), im), kReadDamaged);
}

}  // namespace
