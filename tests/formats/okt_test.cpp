/*
 * Writes OKT files chunk by chunk and checks what parseOkt makes of them. Much of it concerns
 * pattern length: the song's patterns have 64 rows, so longer ones are split, shorter ones end in
 * a break, and the order list is rewritten to match. The remaining tests cover sample slots and
 * their bodies, cell conversion and a chunk size that reaches past the file.
 */
#include "formats/okt.h"

#include <gtest/gtest.h>

#include "module_bytes.h"

namespace {

using formats::ModuleImage;

// Writes OKT files chunk by chunk.
struct FileOkt {
  ModuleBytes f;
  FileOkt() { f.text(0, "OKTASONG"); }
  // Appends a chunk at the end of the file and returns where its body starts, behind the 4-byte id
  // and the 4-byte big-endian size. The body is zeroed, so callers fill in just what they need.
  // The first chunk starts at 8 and its body at 16.
  size_t chunk(const char* id, size_t size) {
    size_t at = f.size();
    f.text(at, id).be32(at + 4, uint32_t(size)).resize(at + 8 + size);
    return at + 8;
  }
  // Sample headers: length, repeat start and length in words, volume.
  void samples(std::initializer_list<std::array<uint32_t, 4>> list) {
    size_t body = chunk("SAMP", 32 * list.size());
    for (const auto& s : list) {
      f.text(body, "okt sample").be32(body + 20, s[0]).be16(body + 24, uint16_t(s[1]));
      f.be16(body + 26, uint16_t(s[2])).u8(body + 29, uint8_t(s[3]));
      body += 32;
    }
  }
  // A negative length leaves out the PLEN chunk, so the reader has to find the song's end itself.
  // Entries not listed stay 0, which is also a valid pattern number.
  void orders(std::initializer_list<uint8_t> list, int length = -1) {
    if (length >= 0) f.be16(chunk("PLEN", 2), uint16_t(length));
    size_t body = chunk("PATT", 128);
    for (uint8_t o : list) f.u8(body++, o);
  }
  // A pattern of `rows` rows; returns where its first row starts.
  size_t pattern(int rows) {
    // Two bytes for the row count, then 8 channels of 4 bytes per row.
    size_t body = chunk("PBOD", 2 + 32 * size_t(rows));
    f.be16(body, uint16_t(rows));
    return body + 2;
  }
  void sampleBody(size_t length, uint8_t value) { f.fill(chunk("SBOD", length), length, value); }
};

// True if any of the pattern's eight channels holds effect 14, the pattern break, in this row.
bool hasBreak(const ModuleImage& im, int pattern, int row) {
  for (int c = 0; c < 8; ++c)
    if (im.tracks[im.patternTable[pattern * 8 + c]][row].effect == 14) return true;
  return false;
}

TEST(OktReader, LongPatternsAreSplitAndShortOnesBroken) {
  struct Case { int rows; int patterns; int breakRow; };  // breakRow -1: no break added
  // 100 rows become 64 and 36, so the second pattern breaks in its row 35. 64 and 128 fill their
  // patterns exactly and need no break.
  const Case cases[] = {{64, 1, -1}, {40, 1, 39}, {100, 2, 35}, {128, 2, -1}, {1, 1, 0}};
  for (const Case& c : cases) {
    FileOkt o;
    o.orders({0}, 1);
    size_t rows = o.pattern(c.rows);
    o.f.u8(rows + 32 * (c.rows - 1) + 4 * 3, 12);  // a note in the last row, channel 4
    ModuleImage im;
    ASSERT_EQ(formats::parseOkt(o.f.view(), im), formats::kReadOk);
    ASSERT_EQ(im.patternCount, c.patterns) << c.rows << " rows";
    EXPECT_EQ(im.sequence.size(), size_t(c.patterns));
    int last = c.patterns - 1;
    // Every row is checked, so a break in the wrong place fails as well as a missing one.
    for (int r = 0; r < 64; ++r)
      EXPECT_EQ(hasBreak(im, last, r), r == c.breakRow) << c.rows << " rows, row " << r;
    if (c.breakRow >= 0) {
      // The break goes into channel 8, free in this row.
      EXPECT_EQ(im.distinctTrack(last, 7)[c.breakRow].effect, 14);
    }
    // The note must survive next to the break and land in the right half: row 99 of 100 is row 35
    // of the second pattern. Stored note 12 is read as 48.
    EXPECT_EQ(im.distinctTrack(last, 3)[(c.rows - 1) % 64].note, 48);
  }
}

TEST(OktReader, OrderListIsPatchedForSplitPatterns) {
  FileOkt o;
  o.orders({0, 1, 0}, 3);
  o.pattern(100);
  o.pattern(64);
  ModuleImage im;
  ASSERT_EQ(formats::parseOkt(o.f.view(), im), formats::kReadOk);
  // Stored pattern 0 becomes patterns 0 and 1, which moves stored pattern 1 to 2. Each entry 0
  // turns into 0, 1.
  EXPECT_EQ(im.sequence, (std::vector<uint8_t>{0, 1, 2, 0, 1}));
  EXPECT_EQ(im.patternCount, 3);
  // Three patterns of eight tracks, and the empty track 0.
  EXPECT_EQ(im.tracks.size(), 25u);

  // Without a stored song length the list ends at its last entry that is not pattern 0.
  FileOkt bare;
  bare.orders({0, 1, 0});
  bare.pattern(100);
  bare.pattern(64);
  ASSERT_EQ(formats::parseOkt(bare.f.view(), im), formats::kReadOk);
  EXPECT_EQ(im.sequence, (std::vector<uint8_t>{0, 1, 2}));
}

TEST(OktReader, OrderListAfterThePatternsIsPatchedToo) {
  FileOkt o;
  // With the patterns first, the split is known before the order list arrives; the result must not
  // depend on that order.
  o.pattern(100);
  o.orders({0, 0}, 2);
  ModuleImage im;
  ASSERT_EQ(formats::parseOkt(o.f.view(), im), formats::kReadOk);
  EXPECT_EQ(im.sequence, (std::vector<uint8_t>{0, 1, 0, 1}));
}

TEST(OktReader, SplittingBeyondTheSongsLimits) {
  // 128 entries of a 192-row pattern would need 384 entries: the list stops at 255.
  FileOkt o;
  o.orders(std::initializer_list<uint8_t>{}, 128);
  o.pattern(192);
  ModuleImage im;
  ASSERT_EQ(formats::parseOkt(o.f.view(), im), formats::kReadOk);
  EXPECT_EQ(im.sequence.size(), 255u);
  // The entries repeat 0, 1, 2, and 254 leaves remainder 2, so the list is cut after a whole
  // repeat.
  EXPECT_EQ(im.sequence[254], 2);
  // More than 255 patterns after splitting cannot be held: refused.
  FileOkt big;
  big.orders({0}, 1);
  // 65 rows need two patterns each, so 128 of them make 256, one too many.
  for (int p = 0; p < 128; ++p) big.pattern(65);
  EXPECT_EQ(formats::parseOkt(big.f.view(), im), kReadDamaged);
}

TEST(OktReader, SamplesLoopsAndBodiesSkipEmptySlots) {
  FileOkt o;
  // Length is in bytes, while repeat start and length are in words.
  o.samples({{{10, 100, 50, 40}}, {{0, 0, 0, 64}}, {{6, 0, 0, 70}}, {{4, 0, 0, 0}}});
  o.orders({0}, 1);
  o.pattern(64);
  o.sampleBody(10, 1);
  o.sampleBody(3, 3);  // slot 2 has no length: this is slot 3's body, cut short
  ModuleImage im;
  ASSERT_EQ(formats::parseOkt(o.f.view(), im), formats::kReadOk);
  ASSERT_EQ(im.instruments.size(), 4u);
  const auto& a = im.instruments[0];
  EXPECT_EQ(a.name, "okt sample");
  EXPECT_EQ(a.length, 10u);
  // repeat 100 + 50 words lies beyond ten bytes: the loop is brought inside the sample
  EXPECT_EQ(a.loopEnd, 10u);
  EXPECT_EQ(a.loopStart, -1);
  EXPECT_EQ(a.volume, 40);
  EXPECT_EQ(im.instruments[1].length, 0u);
  EXPECT_EQ(im.instruments[2].data, (std::vector<int8_t>{3, 3, 3}));
  EXPECT_EQ(im.instruments[2].loopStart, -1);
  EXPECT_EQ(im.instruments[2].loopEnd, 3u);
  // The header's 70 is capped.
  EXPECT_EQ(im.instruments[2].volume, 64);
  EXPECT_EQ(im.instruments[3].length, 0u);  // its body never came
  // Slots 1 and 3 count; slot 2 has no length and slot 4 no data.
  EXPECT_EQ(im.usedInstruments, 2);
  EXPECT_EQ(im.songName, "Oktalyzer Module");
  EXPECT_EQ(im.sourceFormat, kFormatOkt);

  FileOkt looped;
  looped.samples({{{400, 100, 50, 64}}});
  looped.sampleBody(400, 0);
  ASSERT_EQ(formats::parseOkt(looped.f.view(), im), formats::kReadOk);
  // 100 words are byte 200, and 50 more words end the loop at 300.
  EXPECT_EQ(im.instruments[0].loopStart, 200);
  EXPECT_EQ(im.instruments[0].loopEnd, 300u);
}

TEST(OktReader, CellConversion) {
  struct Case { uint8_t b[4]; CellValues want; };
  // Bytes are note, sample, effect and parameter. Notes go up by 36 and samples count from 1.
  // Slide parameters are scaled: 3 becomes 24 for effect 1, and 2 becomes 256 for effect 13.
  // Effect 31 sets the volume up to 0x40, stored plus one, and slides it by the low nibble from
  // 0x45 to 0x75; 0x81 does nothing.
  const Case cases[] = {
      {{1, 0, 0, 0}, {37, 1, 0, 0, 0}},
      {{36, 5, 0, 0}, {72, 6, 0, 0, 0}},
      {{0, 5, 0, 7}, {0, 0, 0, 0, 7}},  // a sample without a note is not set
      {{0, 0, 1, 3}, {0, 0, 0, 3, 24}},
      {{0, 0, 2, 3}, {0, 0, 0, 2, 24}},
      {{0, 0, 30, 3}, {0, 0, 0, 2, 24}},
      {{0, 0, 13, 2}, {0, 0, 0, 3, 256}},
      {{0, 0, 16, 0x47}, {0, 0, 0, 1, 0x47}},
      {{0, 0, 17, 2}, {0, 0, 0, 2, 256}},
      {{0, 0, 25, 4}, {0, 0, 0, 12, 4}},
      {{0, 0, 28, 3}, {0, 0, 0, 16, 0x0300}},
      {{0, 0, 31, 0x30}, {0, 0, 49, 0, 0}},
      {{0, 0, 31, 0x45}, {0, 0, 0, 11, 5}},
      {{0, 0, 31, 0x55}, {0, 0, 0, 11, 0x0500}},
      {{0, 0, 31, 0x65}, {0, 0, 0, 11, 0xFF05}},
      {{0, 0, 31, 0x75}, {0, 0, 0, 11, 0x05FF}},
      {{0, 0, 31, 0x81}, {0, 0, 0, 0, 0}},
      {{0, 0, 20, 9}, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    FileOkt o;
    // A one-row pattern also gets a break in row 0, but in channel 8, so the channel 1 cell
    // compared below holds just the converted bytes.
    size_t rows = o.pattern(1);
    for (int k = 0; k < 4; ++k) o.f.u8(rows + k, c.b[k]);
    ModuleImage im;
    ASSERT_EQ(formats::parseOkt(o.f.view(), im), formats::kReadOk);
    const TrackCell& got = im.distinctTrack(0, 0)[0];
    EXPECT_EQ(got, c.want) << int(c.b[0]) << " " << int(c.b[1]) << " " << int(c.b[2]) << " "
                           << std::hex << int(c.b[3]) << " -> " << int(got.note) << " "
                           << int(got.instrument) << " " << int(got.volume) << " " << int(got.effect)
                           << " " << got.parameter();
  }
}

TEST(OktReader, LyingChunkSizeOnlyShortensTheBody) {
  FileOkt o;
  o.orders({0}, 1);
  size_t rows = o.pattern(2);
  o.f.u8(rows + 32, 5);                 // a note in row 1, channel 1
  // The size field sits in the 4 bytes before the body, and the body starts 2 bytes before the
  // first row.
  o.f.be32(rows - 2 - 4, 0x7FFFFFF0);   // the pattern claims to reach far past the file
  ModuleImage im;
  ASSERT_EQ(formats::parseOkt(o.f.view(), im), formats::kReadOk);
  // The row count still says two rows, and both are read: stored note 5 becomes 41.
  EXPECT_EQ(im.distinctTrack(0, 0)[1].note, 41);
  EXPECT_EQ(im.patternCount, 1);
}

}  // namespace
