// wavout, vocout and the pcin/pcout pair: headers, rates from the .HDR, VOC blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "fixtures.h"

namespace {

using namespace tooltest;

// The i / 256 term shifts the pattern by one every 256 bytes, so data moved by a whole number of
// pages still differs: byte 0 is 0 and byte 256 is 1. Blocks 16384 points apart differ by 64,
// which shows up swapped or repeated VOC blocks.
Bytes ramp(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 256);
  return b;
}

// Turns signed 8-bit points into unsigned ones around 0x80 and back, as the XOR is its own
// inverse. The parameter is a copy, so the caller's bytes stay as they were.
Bytes flipped(Bytes b) {
  for (auto& x : b) x ^= 0x80;
  return b;
}

Bytes hdr(uint16_t rate) {
  Bytes b;
  put16le(b, rate);
  return b;
}

TEST(Wavout, WritesAn8BitMonoWaveAt11025HzWithoutHdr) {
  TempDir dir;
  Bytes nti = ramp(1000);
  writeFile(dir / "S.NTI", nti);
  RunResult r = runTool("wavout", {"S"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.output;
  Bytes w = readFile(dir / "S.WAV");
  // 44 header bytes and 1000 points; the RIFF size below leaves out its own first 8 bytes, hence
  // 1036.
  ASSERT_EQ(w.size(), 1044u);
  EXPECT_EQ(std::memcmp(w.data(), "RIFF", 4), 0);
  EXPECT_EQ(get32le(w, 4), 1036u);
  EXPECT_EQ(std::memcmp(w.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(get32le(w, 16), 16u);
  EXPECT_EQ(get16le(w, 20), 1);      // PCM
  EXPECT_EQ(get16le(w, 22), 1);      // mono
  EXPECT_EQ(get32le(w, 24), 11025u);  // rate
  EXPECT_EQ(get32le(w, 28), 11025u);  // byte rate
  EXPECT_EQ(get16le(w, 32), 1);      // block align
  EXPECT_EQ(get16le(w, 34), 8);      // bits
  EXPECT_EQ(std::memcmp(w.data() + 36, "data", 4), 0);
  EXPECT_EQ(get32le(w, 40), 1000u);
  EXPECT_EQ(Bytes(w.begin() + 44, w.end()), flipped(nti));
}

// The source sits in inst/ while the output goes to the working directory, so the two places a
// .HDR may lie in can be told apart. With no usable rate the result is 11025.
TEST(Exporters, RateComesFromTheHdrBesideTheSourceThenBesideTheOutput) {
  struct Case {
    const char* what;
    const char* sourceHdr;  // in inst/
    const char* outputHdr;  // in the working directory
    uint16_t expected;
  } cases[] = {
      {"beside the source", "S.HDR", nullptr, 22050},
      {"case of its name does not matter", "s.hdr", nullptr, 22050},
      {"beside the output when the source has none", nullptr, "S.HDR", 22050},
      {"a rate of 0 is no rate", "S.HDR0", nullptr, 11025},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::create_directory(dir.path() / "inst");
    writeFile(dir / "inst/S.NTI", ramp(10));
    std::string s = c.sourceHdr ? c.sourceHdr : "";
    // "S.HDR0" is a marker in the table and not a file name: it asks for an S.HDR that holds the
    // rate 0.
    if (s == "S.HDR0") writeFile(dir / "inst/S.HDR", hdr(0));
    else if (!s.empty()) writeFile(dir / ("inst/" + s), hdr(22050));
    if (c.outputHdr) writeFile(dir / c.outputHdr, hdr(22050));
    ASSERT_EQ(runTool("wavout", {"inst/S"}, dir.path()).exitCode, 0);
    EXPECT_EQ(get32le(readFile(dir / "S.WAV"), 24), c.expected);
  }
}

struct VocBlock {
  uint8_t type;
  uint32_t length;
  // Index in the file of the first byte after the block's type and three length bytes.
  size_t bodyAt;
};

// Walks from the end of the 26-byte header and keeps the end block in the list. A block of type 0
// is seen only if four bytes are left for it, and a length that leads past the end simply ends the
// walk.
std::vector<VocBlock> vocBlocks(const Bytes& v) {
  std::vector<VocBlock> blocks;
  size_t at = 26;
  while (at + 4 <= v.size()) {
    VocBlock b{v[at], static_cast<uint32_t>(v[at + 1] | v[at + 2] << 8 | v[at + 3] << 16), at + 4};
    blocks.push_back(b);
    if (b.type == 0) break;
    at = b.bodyAt + b.length;
  }
  return blocks;
}

TEST(Vocout, HeaderRateBlocksAndEndBlock) {
  struct Case {
    uint16_t rate;  // 0: no .HDR
    size_t points;
    bool extended;
    // 65536 - 256000000 / rate in whole numbers: for 22050 that is 65536 - 11609 = 53927.
    uint16_t extendedConstant;
    // 256 - 1000000 / rate in whole numbers: for 11025 that is 256 - 90 = 166. At 2000 Hz the
    // quotient 500 does not fit, so 0 is expected.
    uint8_t timeConstant;
    // Each block takes up to 16384 points, and the first counts two more bytes for time constant
    // and packing. So 40000 points give 16386, 16384 and 7232, while exactly 16384 points give no
    // empty second block.
    std::vector<uint32_t> blockLengths;  // type 1 first, then type 2
  } cases[] = {
      {22050, 100, true, 53927, 211, {102}},
      {0, 100, false, 0, 166, {102}},  // 11025 Hz
      {8000, 40000, false, 0, 131, {16386, 16384, 7232}},
      {44100, 16384, true, 59732, 234, {16386}},
      {2000, 5, false, 0, 0, {7}},  // below what the byte can say: its slowest rate
      {11025, 0, false, 0, 166, {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.points << " points");
    TempDir dir;
    Bytes nti = ramp(c.points);
    writeFile(dir / "S.NTI", nti);
    if (c.rate) writeFile(dir / "S.HDR", hdr(c.rate));
    ASSERT_EQ(runTool("vocout", {"S"}, dir.path()).exitCode, 0);
    Bytes v = readFile(dir / "S.VOC");
    ASSERT_GE(v.size(), 26u);
    EXPECT_EQ(std::memcmp(v.data(), "Creative Voice File\x1A", 20), 0);
    EXPECT_EQ(get16le(v, 20), 26);
    EXPECT_EQ(get16le(v, 22), 0x0100);
    // The check word is ~version + 0x1234 in 16 bits: 0xFEFF + 0x1234 leaves 0x1133.
    EXPECT_EQ(get16le(v, 24), 0x1133);
    auto blocks = vocBlocks(v);
    size_t k = 0;
    if (c.extended) {
      ASSERT_GE(blocks.size(), 1u);
      EXPECT_EQ(blocks[0].type, 8);
      EXPECT_EQ(blocks[0].length, 4u);
      EXPECT_EQ(get16le(v, blocks[0].bodyAt), c.extendedConstant);
      EXPECT_EQ(v[blocks[0].bodyAt + 2], 0);
      EXPECT_EQ(v[blocks[0].bodyAt + 3], 0);
      k = 1;
    }
    // The added 1 is the end block. This has to stop the test on a mismatch, since the loop below
    // indexes blocks without further checks.
    ASSERT_EQ(blocks.size(), k + c.blockLengths.size() + 1);
    Bytes data;
    for (size_t i = 0; i < c.blockLengths.size(); ++i, ++k) {
      EXPECT_EQ(blocks[k].type, i == 0 ? 1 : 2);
      EXPECT_EQ(blocks[k].length, c.blockLengths[i]);
      size_t from = blocks[k].bodyAt;
      if (i == 0) {
        EXPECT_EQ(v[from], c.timeConstant);
        EXPECT_EQ(v[from + 1], 0);  // not packed
        from += 2;
      }
      data.insert(data.end(), v.begin() + static_cast<long>(from),
                  v.begin() + static_cast<long>(blocks[k].bodyAt + blocks[k].length));
    }
    EXPECT_EQ(blocks[k].type, 0);
    // The end block's bodyAt lies just after its four bytes, so equality means nothing follows it.
    EXPECT_EQ(v.size(), blocks[k].bodyAt) << "ends with the four bytes 0, 0, 0, 0";
    EXPECT_EQ(get32le(v, v.size() - 4), 0u);
    EXPECT_EQ(data, flipped(nti));
  }
}

TEST(PcConverters, FlipBit7AndGiveTheSourceBackByteForByte) {
  TempDir dir;
  // 300 points run through all 256 byte values and then some again.
  Bytes snd(300);
  for (size_t i = 0; i < snd.size(); ++i) snd[i] = static_cast<uint8_t>(i);
  writeFile(dir / "A.SND", snd);
  ASSERT_EQ(runTool("pcin", {"A"}, dir.path()).exitCode, 0);
  EXPECT_EQ(readFile(dir / "A.NTI"), flipped(snd));
  // Moves the source away so that the A.SND compared below can only come from pcout.
  fs::rename(dir.path() / "A.SND", dir.path() / "ORIG.SND");
  ASSERT_EQ(runTool("pcout", {"A"}, dir.path()).exitCode, 0);
  EXPECT_EQ(readFile(dir / "A.SND"), snd);
  EXPECT_FALSE(exists(dir / "A.HDR"));
}

}  // namespace
