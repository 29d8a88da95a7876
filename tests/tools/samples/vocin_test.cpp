// vocin: the VOC block walk, rates and .HDR, stereo halving, silence, and damaged files.
#include <gtest/gtest.h>

#include <optional>

#include "fixtures.h"

namespace {

using namespace tooltest;

// One file for vocin with the points and the rate it must give.
struct VocCase {
  const char* what;
  Bytes file;
  Bytes nti;
  std::optional<uint16_t> hdr;  // none: no .HDR written
};

// The end block is one 0 byte with no length after it. Passing false leaves it out, for files that
// just stop or that go on in a special way.
Bytes voc(std::initializer_list<std::pair<uint8_t, Bytes>> blocks, bool endBlock = true) {
  Bytes b = vocHeader();
  for (const auto& [type, body] : blocks) vocBlock(b, type, body);
  if (endBlock) put8(b, 0);
  return b;
}

// The count is written as given, and the cases expect just that many zero points.
Bytes silence(uint16_t count) {
  Bytes body;
  put16le(body, count);
  put8(body, 156);
  return body;
}

// Twelve bytes of format fields come before the data: rate, bits, channels, codec and four zero
// bytes.
Bytes type9(uint32_t rate, uint8_t bits, uint8_t channels, uint16_t codec, const Bytes& data) {
  Bytes body;
  put32le(body, rate);
  put8(body, bits);
  put8(body, channels);
  put16le(body, codec);
  put32le(body, 0);
  append(body, data);
  return body;
}

std::vector<VocCase> cases() {
  std::vector<VocCase> v;
  v.push_back({"type 1, time constant 156: 10000 Hz; bit 7 flipped",
               voc({{1, soundBody(156, {0x80, 0x81, 0x7F, 0x00, 0xFF})}}),
               {0x00, 0x01, 0xFF, 0x80, 0x7F}, 10000});
  // 1000000 / (256 - 128) is 7812.5, and the half is dropped.
  v.push_back({"7812.5 Hz rounds down", voc({{1, soundBody(128, {0x80})}}), {0x00}, 7812});
  // 1000000 / (256 - 155) is 9900.99, so plain truncation would give 9900 and fail.
  v.push_back({"9900.99 Hz rounds up", voc({{1, soundBody(155, {0x80})}}), {0x00}, 9901});
  // 256000000 / (65536 - 54477) is about 23148.57, and here the fraction is cut off. The byte 0 in
  // the sound block would stand for about 3906 Hz.
  v.push_back({"extended block 54477 mono gives 23148 Hz and wins over the byte",
               voc({{8, extendedBody(54477, 0)}, {1, soundBody(0, {0x90})}}), {0x10}, 23148});
  // Stereo: the time constant counts both channels, so one channel plays at half of it.
  v.push_back({"extended stereo: pairs meet rounded up, rate of one channel",
               voc({{8, extendedBody(53927, 1)}, {1, soundBody(0, {0x80, 0x81, 0x00, 0xFF, 0x10, 0x11})}}),
               {0x01, 0x00, 0x91}, 11025});
  // The first block ends with the left half of a pair, so the importer has to carry 0x90 over to
  // meet 0x92: (144 + 146 + 1) / 2 is 145, which is 0x11 once 128 is taken off.
  v.push_back({"a stereo pair split across a continuation block",
               voc({{8, extendedBody(53927, 1)}, {1, soundBody(0, {0x80, 0x82, 0x90})}, {2, {0x92}}}),
               {0x01, 0x11}, 11025});
  Bytes hundredZeros(100, 0);
  v.push_back({"100-byte silence block is 100 zero points between the sound",
               voc({{1, soundBody(156, {0x90})}, {3, silence(100)}, {2, {0x70}}}),
               [&] {
                 Bytes n{0x10};
                 append(n, hundredZeros);
                 n.push_back(0xF0);
                 return n;
               }(),
               10000});
  // The type 2 block after the end block would add two points of 0xD5 if the walk went on.
  v.push_back({"text, marker and repeat blocks are skipped; nothing after the end block counts",
               [] {
                 Bytes b = voc({{5, {'h', 'i', 0}}, {1, soundBody(156, {0x81})}, {4, {1, 0}}, {6, {2, 0}}}, false);
                 put8(b, 0);
                 vocBlock(b, 2, {0x55, 0x55});
                 return b;
               }(),
               {0x01}, 10000});
  v.push_back({"no end block: the file's end ends the walk", voc({{1, soundBody(156, {0x82})}}, false),
               {0x02}, 10000});
  // A silence block has a time constant of its own, yet it does not count as a source for the
  // rate.
  v.push_back({"only silence: no .HDR", voc({{3, silence(3)}}), {0, 0, 0}, std::nullopt});
  // The second block's 131 stands for 8000 Hz. Its point is kept, its rate is not.
  v.push_back({"the .HDR comes from the first sound block only",
               voc({{1, soundBody(156, {0x80})}, {1, soundBody(131, {0x80})}}), {0x00, 0x00}, 10000});
  Bytes s16;
  // Values at the edges of the rounding: 0x0080 just rounds up to 0x01, 0xFF7F just stays at 0xFF,
  // and 0x7FFF would overflow without the limit.
  for (unsigned s : {0x0000u, 0x0080u, 0x7FFFu, 0x8000u, 0xFF7Fu, 0x1234u}) put16le(s16, s);
  v.push_back({"type 9, 16-bit mono: high byte rounded by the low one, at most 127",
               voc({{9, type9(22050, 16, 1, 4, s16)}}), {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x12}, 22050});
  Bytes st16;
  // High bytes 0x10 and 0x20 meet at 0x18; -1 and 0 meet at -1, which is 0xFF.
  for (unsigned s : {0x1000u, 0x2000u, 0xFF00u, 0x0000u}) put16le(st16, s);
  v.push_back({"type 9, 16-bit stereo: channels averaged rounding down",
               voc({{9, type9(44100, 16, 2, 4, st16)}}), {0x18, 0xFF}, 44100});
  v.push_back({"type 9, 16-bit, its length 8 bytes short as one writer makes it: all points read",
               [&] {
                 Bytes b = vocHeader();
                 Bytes body = type9(8000, 16, 1, 4, s16);
                 vocBlock(b, 9, body);
                 // Byte 27 is the low byte of the first block's length, after the 26-byte header
                 // and the type. The body has 12 + 12 = 24 bytes, so 16 is stored and the upper
                 // two length bytes stay 0.
                 b[27] = static_cast<uint8_t>(body.size() - 8);
                 put8(b, 0);
                 return b;
               }(),
               {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x12}, 8000});
  // The rate must come from the type 1 block too: 10000 is expected and not the 8000 of the
  // skipped block.
  v.push_back({"type 9 with a codec it cannot read is skipped",
               voc({{9, type9(8000, 4, 1, 1, {1, 2, 3})}, {1, soundBody(156, {0x80})}}), {0x00}, 10000});
  return v;
}

TEST(Vocin, BlockWalkGivesPointsAndRate) {
  for (const VocCase& c : cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir / "S.VOC", c.file);
    RunResult r = runTool("vocin", {"S"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(readFile(dir / "S.NTI"), c.nti);
    if (c.hdr) {
      Bytes hdr = readFile(dir / "S.HDR");
      ASSERT_EQ(hdr.size(), 2u);
      EXPECT_EQ(get16le(hdr, 0), *c.hdr);
    } else {
      EXPECT_FALSE(exists(dir / "S.HDR"));
    }
  }
}

TEST(Vocin, DamagedFilesStopWithTheFormatMessageAndWriteNothing) {
  // 37 bytes: 26 of header, 4 of block header, 6 of body and the end block. The cuts below are
  // measured against this.
  Bytes good = voc({{1, soundBody(156, {0x80, 0x80, 0x80, 0x80})}});
  auto truncated = [&](size_t n) { return Bytes(good.begin(), good.begin() + static_cast<long>(n)); };
  Bytes badCheck = good;
  // Byte 24 is the low byte of the check word, so the version no longer agrees with it.
  badCheck[24] ^= 1;
  Bytes farOffset = good;
  // Bytes 20 and 21 hold the data offset; this makes it 255 in a file of 37 bytes.
  farOffset[20] = 0xFF;
  Bytes lowOffset = good;
  lowOffset[20] = 10;
  Bytes longSilence = vocHeader();
  vocBlock(longSilence, 3, {100});  // too short to hold its length and time constant
  Bytes shortSound = vocHeader();
  vocBlock(shortSound, 1, {156});  // no pack byte
  Bytes bigLength = vocHeader();
  put8(bigLength, 1);
  put24le(bigLength, 0xFFFFFF);  // a length far beyond the file must not be trusted
  put8(bigLength, 156);
  put8(bigLength, 0);
  struct Case {
    const char* what;
    Bytes file;
  } damaged[] = {
      {"check word wrong", badCheck},
      {"header cut short", truncated(20)},
      {"data offset past the end", farOffset},
      {"data offset inside the header", lowOffset},
      {"block cut short", truncated(good.size() - 3)},
      {"block header cut short", truncated(28)},
      {"silence block too short", longSilence},
      {"sound block too short", shortSound},
      {"block length past the end", bigLength},
  };
  for (const auto& c : damaged) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir / "S.VOC", c.file);
    RunResult r = runTool("vocin", {"S"}, dir.path());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find("Source is no VOC file!\n"), std::string::npos) << r.output;
    // Some of these files hold a readable start, so a conversion that wrote as it went would leave
    // output behind.
    EXPECT_FALSE(exists(dir / "S.NTI"));
    EXPECT_FALSE(exists(dir / "S.HDR"));
  }
}

}  // namespace
