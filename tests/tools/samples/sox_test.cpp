// Against an outside program: sox reads what wavout and vocout write, and writes the WAVE and
// VOC files that wavin and vocin read.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fixtures.h"

namespace {

using namespace tooltest;

// Runs sox in the test's own directory, which it shares with the converters, so both sides can use
// bare file names. A skip in SetUp also keeps the test body from running.
class Sox : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveProgram("sox")) GTEST_SKIP() << "sox is not installed";
  }
  RunResult sox(const std::vector<std::string>& args) {
    std::vector<std::string> all{"sox"};
    all.insert(all.end(), args.begin(), args.end());
    return run(all, dir.path());
  }
  TempDir dir;
};

// A linear congruential generator: the same seed gives the same bytes on every run, and the
// multiplication wraps in 32 bits by intent. Bits 16 to 23 are taken because the lowest bits of
// such a generator repeat after few steps.
Bytes noise(size_t n, uint32_t seed) {
  Bytes b(n);
  for (auto& x : b) {
    seed = seed * 1103515245u + 12345u;
    x = static_cast<uint8_t>(seed >> 16);
  }
  return b;
}

// The lengths cover several VOC blocks (40000), one point more than a block of 16384 holds (16385)
// and a very short file (3).
TEST_F(Sox, ReadsWhatTheExportersWriteAtTheirRateAndLength) {
  struct Case {
    uint16_t rate;
    size_t points;
  } cases[] = {{8000, 1000}, {11025, 40000}, {22050, 16385}, {44100, 3}};
  for (const auto& c : cases) {
    for (const char* exporter : {"wavout", "vocout"}) {
      SCOPED_TRACE(::testing::Message() << exporter << " " << c.rate << " Hz " << c.points);
      Bytes nti = noise(c.points, c.rate);
      writeFile(dir / "S.NTI", nti);
      Bytes hdr;
      put16le(hdr, c.rate);
      writeFile(dir / "S.HDR", hdr);
      ASSERT_EQ(runTool(exporter, {"S"}, dir.path()).exitCode, 0);
      std::string file = std::string(exporter) == "wavout" ? "S.WAV" : "S.VOC";

      RunResult info = sox({"--i", "-r", file});
      ASSERT_EQ(info.exitCode, 0) << info.output;
      // A VOC file holds the rate as a time constant; the rate it stands for is what sox reports.
      double expected = c.rate;
      if (file == "S.VOC") {
        // The inner divisions are in whole numbers on purpose, as they repeat the loss of the time
        // constant. 22050 Hz becomes 256000000 / 11609, about 22051.86 Hz, and 11025 Hz becomes
        // 1000000 / 90, about 11111.11 Hz. The branch follows the exporter, which adds the finer
        // extended block at 22050 and 44100 but not at 8000 and 11025.
        expected = c.rate >= 22050 ? 256000000.0 / (65536 - (65536 - 256000000 / c.rate))
                                   : 1000000.0 / (1000000 / c.rate);
      }
      EXPECT_NEAR(std::stod(info.output), expected, 0.06);

      // Signed 8-bit raw data has the same layout as the .NTI, so the bytes can be compared
      // directly.
      ASSERT_EQ(sox({file, "-t", "raw", "-e", "signed-integer", "-b", "8", "back.raw"}).exitCode, 0);
      EXPECT_EQ(readFile(dir / "back.raw"), nti) << "length and points as written";
    }
  }
}

// The points an importer must produce from sox's raw input.
int expectedPoint(const Bytes& raw, size_t frame, int bits, int channels, bool vocRounding) {
  // Reads one value of one channel as a signed 8-bit point. For 16 bits it takes the high byte and
  // adds one if the low byte is 128 or more: 0x7FFF would give 128 and is held at 127, 0xFF7F
  // stays -1.
  auto one = [&](size_t i) {
    if (bits == 8) return static_cast<int>(raw[i]) - 128;
    int v = static_cast<int8_t>(raw[2 * i + 1]) + (raw[2 * i] >= 128 ? 1 : 0);
    return v > 127 ? 127 : v;
  };
  if (channels == 1) return one(frame);
  // Here the unsigned values are averaged and a half goes up: 0x80 and 0x81 give (128 + 129 + 1) /
  // 2 - 128 = 1.
  if (vocRounding) return (raw[2 * frame] + raw[2 * frame + 1] + 1) / 2 - 128;  // 8-bit VOC stereo
  // Each channel is brought to 8 bits before averaging. The shift rounds down, so -1 and 0 give
  // -1, where a division by 2 would give 0.
  return (one(2 * frame) + one(2 * frame + 1)) >> 1;
}

TEST_F(Sox, ImportersReadWhatSoxWrites) {
  for (const char* format : {"wav", "voc"}) {
    for (int bits : {8, 16}) {
      for (int channels : {1, 2}) {
        for (uint32_t rate : {8000u, 22050u, 44100u}) {
          SCOPED_TRACE(::testing::Message() << format << " " << bits << "-bit " << channels << " ch " << rate);
          const size_t frames = 3000;
          // Bytes per frame are channels * bits / 8, so 16-bit stereo needs 12000 bytes. The seed
          // changes with each format so the data does too.
          Bytes raw = noise(frames * channels * bits / 8, rate + bits + channels);
          writeFile(dir / "in.raw", raw);
          std::string out = std::string("T.") + format;
          // -D turns off dither, which could change points and break the exact comparison.
          RunResult s = sox({"-D", "-t", "raw", "-r", std::to_string(rate), "-e",
                             bits == 8 ? "unsigned-integer" : "signed-integer", "-b", std::to_string(bits),
                             "-c", std::to_string(channels), "in.raw", out});
          ASSERT_EQ(s.exitCode, 0) << s.output;
          std::string importer = std::string(format) == "wav" ? "wavin" : "vocin";
          // sox wrote the file with a lower-case extension, so this also relies on the importer
          // finding its source whatever the case of the name.
          RunResult r = runTool(importer, {"T"}, dir.path());
          ASSERT_EQ(r.exitCode, 0) << r.output;

          Bytes nti = readFile(dir / "T.NTI");
          ASSERT_EQ(nti.size(), frames);
          bool vocRounding = importer == "vocin" && bits == 8;
          for (size_t f = 0; f < frames; ++f) {
            ASSERT_EQ(static_cast<int8_t>(nti[f]), expectedPoint(raw, f, bits, channels, vocRounding)) << f;
          }
          Bytes hdr = readFile(dir / "T.HDR");
          ASSERT_EQ(hdr.size(), 2u);
          // 8-bit VOC files carry the rate as a time constant, which only comes near it.
          double tolerance = vocRounding ? rate * 0.02 : 0;
          // With a tolerance of 0 the rate must match exactly; at 44100 Hz an 8-bit VOC may be off
          // by 882.
          EXPECT_NEAR(get16le(hdr, 0), rate, tolerance);
        }
      }
    }
  }
}

}  // namespace
