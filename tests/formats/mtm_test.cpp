/*
 * Builds small MTM files in memory and checks what parseMtm makes of them: tracks, pattern table,
 * panning, samples and refusals. FileMtm lays out a zeroed file whose section offsets follow from
 * its counts, and the tests overwrite single fields before parsing its view. Effects are also
 * tested directly through convertMtmEffect, without a file around them.
 */
#include "formats/mtm.h"

#include <gtest/gtest.h>

#include "module_bytes.h"

namespace {

using formats::ModuleImage;

// An MTM file: `samples` headers, `tracks` stored tracks, `patterns` patterns, 128 orders.
struct FileMtm {
  ModuleBytes f;
  int samples, tracks, patterns;
  // The header stores the last pattern and last order rather than their counts, so both counts
  // must be at least 1. The final resize zeroes the sections up to the comment, which leaves every
  // pattern entry at track 0, the empty track.
  FileMtm(int channels, int samples_, int tracks_, int patterns_, int orders = 1)
      : samples(samples_), tracks(tracks_), patterns(patterns_) {
    f.text(0, "MTM").u8(3, 0x10).text(4, "mtm song");
    f.le16(24, uint16_t(tracks)).u8(26, uint8_t(patterns - 1)).u8(27, uint8_t(orders - 1));
    f.le16(28, 0).u8(30, uint8_t(samples)).u8(32, 64).u8(33, uint8_t(channels));
    f.resize(commentAt());
  }
  // Each section starts where the one before ends. With no samples, 3 tracks and 2 patterns:
  // orders at 66, tracks at 194, patterns at 770, comment at 898. A track takes 64 rows of 3
  // bytes, a pattern 32 two-byte entries.
  size_t ordersAt() const { return 66 + 37 * size_t(samples); }
  size_t tracksAt() const { return ordersAt() + 128; }
  size_t patternsAt() const { return tracksAt() + 192 * size_t(tracks); }
  size_t commentAt() const { return patternsAt() + 64 * size_t(patterns); }
  // Length and loop points are in bytes, also for 16-bit samples, which attribute 1 marks.
  // Finetune 15 (-1) and volume 40 are the same for every sample.
  void sample(int i, uint32_t length, uint32_t loopStart, uint32_t loopEnd, uint8_t attribute) {
    size_t h = 66 + 37 * size_t(i);
    f.text(h, "smp").le32(h + 22, length).le32(h + 26, loopStart).le32(h + 30, loopEnd);
    f.u8(h + 34, 15).u8(h + 35, 40).u8(h + 36, attribute);
  }
  // Tracks count from 1: number 0 means the empty track, which the file does not store.
  void row(int track, int r, uint8_t b0, uint8_t b1, uint8_t b2) {
    size_t at = tracksAt() + 192 * size_t(track - 1) + 3 * r;
    f.u8(at, b0).u8(at + 1, b1).u8(at + 2, b2);
  }
  void patternTrack(int pattern, int channel, uint16_t track) {
    f.le16(patternsAt() + 64 * pattern + 2 * channel, track);
  }
};

TEST(MtmReader, TracksAndPatternTableFilledDirectly) {
  FileMtm m(4, 0, 3, 2, 2);
  // The top 6 bits of the first byte are the note; its low 2 bits and the next 4 are the sample.
  // 0x2F, 0x20 below gives note 11 and sample 3 * 16 + 2 = 50.
  m.row(1, 0, 4, 0x1C, 0x40);  // note 1, sample 1, effect C40
  m.row(3, 63, 0x2F, 0x20, 0);  // note 11, sample 3 * 16 + 2
  m.patternTrack(0, 0, 1);
  m.patternTrack(0, 1, 3);
  m.patternTrack(1, 3, 3);  // shared by two patterns
  m.f.u8(m.ordersAt() + 1, 1);
  ModuleImage im;
  ASSERT_EQ(formats::parseMtm(m.f.view(), im), formats::kReadOk);
  EXPECT_EQ(im.songName, "mtm song");
  EXPECT_EQ(im.sourceFormat, kFormatMtm);
  EXPECT_EQ(im.instrumentSlots, 63);
  // The three stored tracks and the empty track 0.
  EXPECT_EQ(im.tracks.size(), 4u);
  EXPECT_EQ(im.patternCount, 2);
  EXPECT_EQ(im.sequence, (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(im.patternTable, (std::vector<uint16_t>{1, 3, 0, 0, 0, 0, 0, 3}));
  // MTM note n is note n + 25, as the peers play it (MTM note 24 at the sample's own rate).
  EXPECT_EQ(im.tracks[1][0], (CellValues{26, 1, 65, 0, 0}));
  EXPECT_EQ(im.tracks[3][63], (CellValues{36, 50, 0, 0, 0}));
  for (const TrackCell& c : im.tracks[0]) EXPECT_EQ(c, TrackCell{});
}

TEST(MtmReader, MoreThan16ChannelsAreCut) {
  FileMtm m(20, 0, 2, 1);
  m.patternTrack(0, 15, 2);
  m.patternTrack(0, 16, 1);  // a column the song cannot hold
  ModuleImage im;
  ASSERT_EQ(formats::parseMtm(m.f.view(), im), formats::kReadOk);
  EXPECT_EQ(im.channelCount, 16);
  // One pattern of 16 columns, though the file declares 20.
  ASSERT_EQ(im.patternTable.size(), 16u);
  EXPECT_EQ(im.patternTable[15], 2);
}

TEST(MtmReader, PanNibbles) {
  FileMtm m(5, 0, 1, 1);
  const uint8_t nibbles[] = {0, 15, 7, 8, 200};
  for (int c = 0; c < 5; ++c) m.f.u8(34 + c, nibbles[c]);
  ModuleImage im;
  ASSERT_EQ(formats::parseMtm(m.f.view(), im), formats::kReadOk);
  // Right is n * 64 / 15 rounded down and left is the rest up to 64: 7 gives 29 and 35. 200 is
  // taken as 15; its low nibble alone would give {30, 34}.
  const std::array<uint8_t, 2> want[] = {{64, 0}, {0, 64}, {35, 29}, {30, 34}, {0, 64}};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(im.panning[c], want[c]) << "channel " << c;
}

TEST(MtmReader, EffectConversion) {
  struct Case { uint8_t effect, parameter; CellValues want; };
  // For 8x the parameter holds left in its high byte and right in its low one, so 0x87 gives 35
  // and 29, or 0x231D. Volume 0x7F is capped at 64 and stored as 65.
  const Case cases[] = {
      {14, 0x80, {0, 0, 0, 18, 0x4000}},
      {14, 0x8F, {0, 0, 0, 18, 0x0040}},
      {14, 0x87, {0, 0, 0, 18, 0x231D}},
      {14, 0x93, {0, 0, 0, 22, 0x3000}},  // the rest is the MOD conversion
      {12, 0x7F, {0, 0, 65, 0, 0}},
      {15, 0x7D, {0, 0, 0, 17, 125}},
  };
  for (const Case& c : cases) {
    TrackCell cell;
    formats::convertMtmEffect(c.effect, c.parameter, cell);
    EXPECT_EQ(cell, c.want) << int(c.effect) << " " << std::hex << int(c.parameter) << " -> "
                            << int(cell.effect) << " " << cell.parameter();
  }
}

TEST(MtmReader, SamplesSignedAnd16BitReduced) {
  FileMtm m(1, 3, 0, 1);
  m.sample(0, 4, 0, 0, 0);
  m.sample(1, 2000, 0, 0, 1);       // 16-bit, no loop
  m.sample(2, 8, 2, 6, 1);          // 16-bit with a loop
  m.f.le16(28, 5);                  // a comment of five bytes before the data
  size_t data = m.commentAt() + 5;
  const uint8_t eight[] = {0x00, 0x80, 0xFF, 0x01};
  for (int k = 0; k < 4; ++k) m.f.u8(data + k, eight[k]);
  // The low byte 0x55 must be dropped. The high byte runs through k, so point 129 becomes 129 -
  // 128 = 1.
  for (int k = 0; k < 1000; ++k) m.f.u8(data + 4 + 2 * k, 0x55).u8(data + 4 + 2 * k + 1, uint8_t(k));
  for (int k = 0; k < 4; ++k) m.f.u8(data + 2004 + 2 * k, 0).u8(data + 2004 + 2 * k + 1, 0x90);
  ModuleImage im;
  ASSERT_EQ(formats::parseMtm(m.f.view(), im), formats::kReadOk);
  // Stored points are unsigned; taking 128 away makes them signed.
  EXPECT_EQ(im.instruments[0].data, (std::vector<int8_t>{-128, 0, 127, -127}));
  EXPECT_EQ(im.instruments[0].c2Rate, 8302);  // finetune -1 from 8,363 Hz: 8228 × 8363 / 8288
  EXPECT_EQ(im.instruments[0].volume, 40);
  const auto& wide = im.instruments[1];
  EXPECT_EQ(wide.length, 1000u);
  EXPECT_EQ(wide.loopStart, -1);
  EXPECT_EQ(wide.loopEnd, 1000u);
  EXPECT_EQ(wide.bits, 8);
  EXPECT_EQ(wide.data[0], -128);
  EXPECT_EQ(wide.data[129], 1);
  const auto& looped = im.instruments[2];
  EXPECT_EQ(looped.length, 4u);
  // The byte loop 2 to 6 is halved along with the length, giving points 1 to 3.
  EXPECT_EQ(looped.loopStart, 1);
  EXPECT_EQ(looped.loopEnd, 3u);
  EXPECT_EQ(looped.data[3], 0x10);
  EXPECT_EQ(im.usedInstruments, 3);
}

TEST(MtmReader, RefusesWhatDoesNotFit) {
  ModuleImage im;
  FileMtm badTrack(2, 0, 1, 1);
  badTrack.patternTrack(0, 1, 2);  // only one track is stored
  EXPECT_EQ(formats::parseMtm(badTrack.f.view(), im), kReadDamaged);
  FileMtm cut(2, 0, 3, 1);
  // Ten of the pattern's 64 bytes remain. They cover both channels' entries, yet the file is
  // refused because the block is incomplete.
  cut.f.resize(cut.patternsAt() + 10);
  EXPECT_EQ(formats::parseMtm(cut.f.view(), im), kReadDamaged);
  // All 4080 tracks are present in the file, so it is their number that gets it refused.
  FileMtm tooManyTracks(2, 0, 4080, 1);
  EXPECT_EQ(formats::parseMtm(tooManyTracks.f.view(), im), kReadDamaged);
  FileMtm noChannels(0, 0, 1, 1);
  EXPECT_EQ(formats::parseMtm(noChannels.f.view(), im), kReadDamaged);
}

}  // namespace
