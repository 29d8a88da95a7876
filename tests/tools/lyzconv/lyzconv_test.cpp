// lyzconv: the MOD layout, cells and effects, pattern splitting with the order list patch,
// damaged sources, the command line, and a real module read by a MOD player.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <regex>

#include "okt_fixture.h"
#include "../../save_temporaries.h"

namespace {

using namespace tooltest;

// The fixed MOD header ends here: 20 title bytes, 31 sample headers of 30 bytes, two bytes at 950
// and 951, 128 order entries from 952 and the four-letter tag at 1080.
constexpr size_t kPatterns = 1084;

// A MOD pattern is 64 rows of 8 channels of 4 bytes, 2048 in all, so pattern 1, row 31, channel 7
// lies at 1084 + 2048 + 255 * 4 = 4152. Nothing is checked against the size of the file: a test
// must assert the size before it reads a cell.
std::array<uint8_t, 4> modCell(const Bytes& mod, unsigned pattern, unsigned row, unsigned channel) {
  std::array<uint8_t, 4> c{};
  std::memcpy(c.data(), mod.data() + kPatterns + 2048 * pattern + (row * 8 + channel) * 4, 4);
  return c;
}

// Runs the tool in a fresh folder on a bare "SONG", so the extensions .OKT and .MOD come from
// lyzconv. A wrong exit code is noted but does not stop the test, and a missing SONG.MOD gives
// empty bytes, so callers assert the size before they index the result.
Bytes convert(const Bytes& okt, int expectedExit = 0, std::string* output = nullptr) {
  TempDir dir;
  writeFile(dir / "SONG.OKT", okt);
  RunResult r = runTool("lyzconv", {"SONG"}, dir.path());
  EXPECT_EQ(r.exitCode, expectedExit) << r.output;
  if (output) *output = r.output;
  return exists(dir / "SONG.MOD") ? readFile(dir / "SONG.MOD") : Bytes{};
}

TEST(Lyzconv, WritesTheModLayoutSampleHeadersAndData) {
  Okt okt;
  // The second name has 24 characters for a field of 20, and the second length is odd, to show the
  // cut and the rounding.
  okt.samples = {{"kick", 1000, 100, 50, 3, 40}, {"snare drum twenty chars!", 7}};
  okt.orders = {0, 0};
  okt.sampleData = {Bytes(1000, 0x11), Bytes(7, 0x22)};
  Bytes mod = convert(okt.build());
  ASSERT_EQ(mod.size(), kPatterns + 2048 + 1007);
  EXPECT_EQ(std::string(mod.begin(), mod.begin() + 20), "Oktalyzer file      ");
  const uint8_t* s0 = mod.data() + 20;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s0)), "kick");
  EXPECT_EQ(s0[20], 0);
  EXPECT_EQ(s0[21], 0);
  // The header counts 16-bit words, 1000 / 2 = 500. The odd sample of 7 bytes gets 3 below,
  // although all 7 of its bytes are in the file, as the total of 1007 shows.
  EXPECT_EQ(get16be(mod, 20 + 22), 500) << "length in words";
  EXPECT_EQ(s0[24], 3);   // finetune from byte 28
  EXPECT_EQ(s0[25], 40);  // volume
  EXPECT_EQ(get16be(mod, 20 + 26), 100) << "repeat start copied unchanged";
  EXPECT_EQ(get16be(mod, 20 + 28), 50) << "repeat length copied unchanged";
  // The second header starts at 20 + 30 = 50. The compared length is given because a full name
  // leaves no terminator within its 20 bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(mod.data() + 50), 20), "snare drum twenty ch");
  EXPECT_EQ(mod[50 + 20], 0);
  EXPECT_EQ(get16be(mod, 50 + 22), 3);
  // Headers 3 to 31 fill the bytes from 80 to 949; the order count follows directly.
  for (size_t i = 80; i < 950; ++i) ASSERT_EQ(mod[i], 0) << "unused sample headers are zero, at " << i;
  EXPECT_EQ(mod[950], 2);
  EXPECT_EQ(mod[951], 0x78);
  EXPECT_EQ(mod[952], 0);
  EXPECT_EQ(mod[953], 0);
  // MOD readers take the number of stored patterns from the highest order entry, so the last entry
  // carries it even when the song itself never plays that pattern.
  EXPECT_EQ(mod[952 + 127], 0) << "last order entry: the highest pattern";
  EXPECT_EQ(std::string(mod.begin() + 1080, mod.begin() + 1084), "8CHN");
  EXPECT_EQ(mod[kPatterns + 2048], 0x11);
  // The last byte of the first sample and the first byte of the second are neighbours: no padding
  // comes between samples.
  EXPECT_EQ(mod[kPatterns + 2048 + 999], 0x11);
  EXPECT_EQ(mod[kPatterns + 2048 + 1000], 0x22);
}

TEST(Lyzconv, CellsNotesAndEffects) {
  // In the MOD cell the sample number is split over the high nibbles of bytes 0 and 2, the period
  // over the low nibble of byte 0 and byte 1; the low nibble of byte 2 is the effect, byte 3 its
  // data. Note 36 with sample 16 is stored as sample 17 (0x11) and period 113 (0x071), hence 10 71
  // 10 00. The sample number goes up by one only in a cell with a note.
  struct Case {
    std::array<uint8_t, 4> okt;  // note, sample, effect, data
    std::array<uint8_t, 4> mod;
    const char* what;
  } cases[] = {
      {{13, 0, 0, 0}, {0x01, 0xAC, 0x10, 0x00}, "note 13: period 428, sample 0 becomes 1"},
      {{0, 5, 0, 0}, {0x00, 0x00, 0x50, 0x00}, "no note: period 0, sample number unchanged"},
      {{36, 16, 0, 0}, {0x10, 0x71, 0x10, 0x00}, "note 36: period 113, sample 17 in both nibbles"},
      {{1, 0, 1, 0x12}, {0x03, 0x58, 0x11, 0x12}, "effect 1 stays 1"},
      {{0, 0, 2, 0x05}, {0, 0, 0x02, 0x05}, "effect 2 stays 2"},
      {{0, 0, 28, 3}, {0, 0, 0x0F, 0x03}, "speed"},
      {{0, 0, 31, 0x30}, {0, 0, 0x0C, 0x30}, "volume 48: C30"},
      {{0, 0, 31, 0x45}, {0, 0, 0x0A, 0x05}, "A05"},
      {{0, 0, 31, 0x50}, {0, 0, 0x0A, 0x0F}, "a slide of 16 down is the steepest one, A0F"},
      {{0, 0, 31, 0x55}, {0, 0, 0x0A, 0x50}, "A50"},
      {{0, 0, 31, 0x60}, {0, 0, 0x0A, 0xF0}, "a slide of 16 up is the steepest one, AF0"},
      {{0, 0, 31, 0x65}, {0, 0, 0x0E, 0xB5}, "EB5"},
      {{0, 0, 31, 0x75}, {0, 0, 0x0E, 0xA5}, "EA5"},
      {{0, 0, 31, 0x90}, {0, 0, 0x0C, 0x90}, "above 128: C with the data"},
      {{0, 0, 10, 0x33}, {0, 0, 0, 0}, "any other effect is dropped"},
      {{40, 2, 0, 0}, {0, 0, 0x20, 0}, "a note past the table is no note"},
  };
  Okt okt;
  okt.speed = 0;  // keep row 0, channel 8 free of the speed command
  Bytes p = emptyRows(64);
  // Each case has a row of its own and stays in channels 0 to 6, as case 9 does in row 9, channel
  // 2. The last channel is where the converter puts its own speed and break commands.
  for (unsigned i = 0; i < std::size(cases); ++i) setCell(p, i, i % 7, cases[i].okt);
  okt.patterns = {p};
  Bytes mod = convert(okt.build());
  ASSERT_GE(mod.size(), kPatterns + 2048);
  for (unsigned i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(modCell(mod, 0, i, i % 7), cases[i].mod) << cases[i].what;
  }
}

TEST(Lyzconv, SpeedGoesIntoPatternZeroAndShortPatternsEndWithABreak) {
  Okt okt;
  okt.speed = 5;
  Bytes full = emptyRows(64);
  setCell(full, 0, 7, {13, 0x22, 31, 0x30});  // C30 replaced by the speed, sample kept
  Bytes half = emptyRows(32);
  // This is the cell the break has to take: its volume command must give way, its sample number
  // must stay.
  setCell(half, 31, 7, {0, 0x03, 31, 0x20});
  // A note in another channel of the same row must survive the break.
  setCell(half, 31, 0, {13, 0, 0, 0});
  okt.patterns = {full, half};
  okt.orders = {0, 1};
  Bytes mod = convert(okt.build());
  // The 32-row pattern still takes a full 2048 bytes, since MOD patterns have a fixed size.
  ASSERT_EQ(mod.size(), kPatterns + 2 * 2048);
  // sample 0x22 + 1, period 428, F05 in place of C30
  EXPECT_EQ(modCell(mod, 0, 0, 7), (std::array<uint8_t, 4>{0x21, 0xAC, 0x3F, 0x05}));
  EXPECT_EQ(modCell(mod, 0, 63, 7)[2] & 0x0F, 0) << "a 64-row pattern gets no break";
  EXPECT_EQ(modCell(mod, 1, 0, 7), (std::array<uint8_t, 4>{0, 0, 0, 0})) << "speed only in pattern 0";
  EXPECT_EQ(modCell(mod, 1, 31, 7), (std::array<uint8_t, 4>{0, 0, 0x3D, 0x00})) << "D00, sample nibble kept";
  EXPECT_EQ(modCell(mod, 1, 31, 0)[1], 0xAC);
  // The rows behind the break are filler that is not played; they must be zero.
  for (unsigned row = 32; row < 64; ++row) {
    for (unsigned ch = 0; ch < 8; ++ch) ASSERT_EQ(modCell(mod, 1, row, ch), (std::array<uint8_t, 4>{})) << row;
  }
}

TEST(Lyzconv, LongPatternsAreSplitAndTheOrderListPatched) {
  Okt okt;
  // 100 rows become pieces of 64 and 36, so row 64 turns into row 0 of the second piece and row 99
  // into its row 35.
  Bytes p0 = emptyRows(100);
  setCell(p0, 0, 0, {1, 0, 0, 0});
  setCell(p0, 64, 0, {2, 0, 0, 0});
  setCell(p0, 99, 0, {3, 0, 0, 0});
  Bytes p1 = emptyRows(64);
  setCell(p1, 0, 0, {4, 0, 0, 0});
  Bytes p2 = emptyRows(150);  // three MOD patterns
  // 150 rows become 64, 64 and 22; row 149 lands in row 149 - 128 = 21 of the third piece, which
  // is MOD pattern 5.
  setCell(p2, 149, 1, {5, 0, 0, 0});
  okt.patterns = {p0, p1, p2};
  // Each entry grows into all pieces of its pattern, at every place it is used: 0, 1, 0, 2 becomes
  // 0 1, 2, 0 1, 3 4 5, eight entries in all.
  okt.orders = {0, 1, 0, 2};
  okt.samples = {{"s", 4}};
  okt.sampleData = {{9, 8, 7, 6}};
  Bytes mod = convert(okt.build());
  ASSERT_EQ(mod.size(), kPatterns + 6 * 2048 + 4);
  // 0 -> 0,1; 1 -> 2; 2 -> 3,4,5
  std::vector<uint8_t> orders(mod.begin() + 952, mod.begin() + 952 + 8);
  EXPECT_EQ(orders, (std::vector<uint8_t>{0, 1, 2, 0, 1, 3, 4, 5}));
  EXPECT_EQ(mod[950], 8);
  EXPECT_EQ(mod[952 + 127], 5);
  // Only the low byte of the period is compared: 856 is 0x358, and its 3 sits in byte 0. Notes 1
  // to 5 have different low bytes, so each one marks the row it came from.
  EXPECT_EQ(modCell(mod, 0, 0, 0)[1], 856 & 0xFF);
  EXPECT_EQ(modCell(mod, 0, 63, 7)[2] & 0x0F, 0) << "the first piece is whole";
  EXPECT_EQ(modCell(mod, 1, 0, 0)[1], 808 & 0xFF);
  EXPECT_EQ(modCell(mod, 1, 35, 0)[1], 762 & 0xFF);
  EXPECT_EQ(modCell(mod, 1, 35, 7)[2], 0x0D) << "the 36-row piece ends in a break";
  EXPECT_EQ(modCell(mod, 2, 0, 0)[1], 720 & 0xFF);
  EXPECT_EQ(modCell(mod, 5, 21, 1)[1], 678 & 0xFF);
  EXPECT_EQ(modCell(mod, 5, 21, 7)[2], 0x0D);
  EXPECT_EQ(Bytes(mod.end() - 4, mod.end()), (Bytes{9, 8, 7, 6})) << "samples behind all six patterns";
}

TEST(Lyzconv, SamplesPast31AreDroppedButTheirDataIsKept) {
  Okt okt;
  for (int i = 0; i < 40; ++i) okt.samples.push_back({"s" + std::to_string(i), 2});
  // Both bytes of a sample hold its index, so the data tells which sample it belongs to.
  for (int i = 0; i < 40; ++i) okt.sampleData.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i)});
  Bytes mod = convert(okt.build());
  ASSERT_EQ(mod.size(), kPatterns + 2048 + 80);
  // The 31st and last header starts at 20 + 30 * 30 = 920. A 32nd would begin at 950, on top of
  // the order count.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(mod.data() + 20 + 30 * 30)), "s30");
  EXPECT_EQ(mod[950], 1) << "the header area ends with sample 31";
  // Offset 78 is 39 * 2, the start of the last sample, which has no header any more.
  EXPECT_EQ(mod[kPatterns + 2048 + 78], 39);
}

TEST(Lyzconv, EmptyPatternStillTakesItsNumber) {
  Okt okt;
  Bytes p1 = emptyRows(64);
  setCell(p1, 0, 0, {13, 0, 0, 0});
  // Were the pattern without rows left out, the next one would become pattern 0 and the order list
  // would point at the wrong patterns.
  okt.patterns = {Bytes{}, p1};
  okt.orders = {0, 1};
  Bytes mod = convert(okt.build());
  ASSERT_EQ(mod.size(), kPatterns + 2 * 2048);
  // With no row to end on, the break goes into row 0, so a player leaves the pattern at once.
  EXPECT_EQ(modCell(mod, 0, 0, 7)[2], 0x0D);
  EXPECT_EQ(modCell(mod, 1, 0, 0)[1], 0xAC);
}

TEST(Lyzconv, DamagedSourcesStopWithTheMessageAndLeaveTheTargetAlone) {
  Okt okt;
  okt.samples = {{"s", 4}};
  okt.sampleData = {{1, 2, 3, 4}};
  Bytes good = okt.build();
  Bytes badSize = good;
  // The chunk ends the file with a four-letter name, a big-endian size and 4 data bytes, so 8 from
  // the end is the top byte of the size, which becomes 0x7F000004.
  badSize[good.size() - 8] = 0x7F;  // the last chunk (SBOD, 4 bytes) claims far more than is there
  Bytes shortValue;
  putText(shortValue, "OKTASONG");
  // One byte where a two-byte value belongs.
  chunk(shortValue, "SLEN", {1});
  Bytes many;
  putText(many, "OKTASONG");
  // 300 patterns cannot be numbered by one-byte order entries. No pattern data follows, so the
  // count alone has to cause the refusal.
  chunk(many, "SLEN", u16be(300));
  struct Case {
    const char* what;
    Bytes file;
    const char* message;
  } cases[] = {
      {"not OKTASONG", [&] { Bytes b = good; b[4] = 'X'; return b; }(), "File doesn't seem to be an Oktalizer MOD!\n"},
      {"shorter than the signature", Bytes{'O', 'K', 'T'}, "File doesn't seem to be an Oktalizer MOD!\n"},
      {"cut inside the last chunk", Bytes(good.begin(), good.end() - 1), "File doesn't seem to be an Oktalizer MOD!\n"},
      {"cut inside a chunk header", Bytes(good.begin(), good.end() - 9), "File doesn't seem to be an Oktalizer MOD!\n"},
      {"size past the end", badSize, "File doesn't seem to be an Oktalizer MOD!\n"},
      {"value chunk too short", shortValue, "File doesn't seem to be an Oktalizer MOD!\n"},
      {"more patterns than a MOD holds", many, "Too many patterns for a MOD file!\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir / "SONG.OKT", c.file);
    // An older target with known bytes shows whether a failed run touches it.
    writeFile(dir / "SONG.MOD", {1, 2, 3});
    RunResult r = runTool("lyzconv", {"SONG"}, dir.path());
    EXPECT_EQ(r.exitCode, 2);
    std::string m = c.message;
    ASSERT_GE(r.output.size(), m.size());
    // Only the end of the output is compared, as other lines may come before the message.
    EXPECT_EQ(r.output.substr(r.output.size() - m.size()), m) << r.output;
    EXPECT_EQ(readFile(dir / "SONG.MOD"), (Bytes{1, 2, 3}));
    EXPECT_TRUE(saveTemporaries(dir.path()).empty());
  }
}

TEST(Lyzconv, CommandLine) {
  TempDir dir;
  fs::create_directory(dir.path() / "in");
  fs::create_directory(dir.path() / "out");
  // The file name is in lower case while some cases ask for in/TUNE: the source is found whatever
  // its case, and the messages repeat the name as it was asked for.
  writeFile(dir / "in/tune.okt", Okt{}.build());
  // A target that is not given lands in the current folder, not beside the source; one that ends
  // in a slash takes the source's name. Errors here end with code 1, a damaged source with 2. A
  // null created means that no file is looked for.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string output;
    const char* created;
  } cases[] = {
      {{}, 1, "Usage: lyzconv <file[.OKT]> [<file[.MOD]>]\n", nullptr},
      {{"--help"}, 0, "Usage: lyzconv <file[.OKT]> [<file[.MOD]>]\n", nullptr},
      {{"in/"}, 1, "bad filename: in/.OKT\n", nullptr},
      {{"in/t*"}, 1, "bad filename: in/t*.OKT\n", nullptr},
      {{"nothing"}, 1, "unable to open: nothing.OKT\n", nullptr},
      {{"in/TUNE", "nodir/x"}, 1, "reading from: in/TUNE.OKT\ncan't create: nodir/x.MOD", nullptr},
      {{"in/TUNE"}, 0, "reading from: in/TUNE.OKT\nwriting to: TUNE.MOD\n", "TUNE.MOD"},
      {{"in/TUNE", "out/"}, 0, "reading from: in/TUNE.OKT\nwriting to: out/TUNE.MOD\n", "out/TUNE.MOD"},
      {{"in/tune.okt", "out/x.mod"}, 0, "reading from: in/tune.okt\nwriting to: out/x.mod\n", "out/x.mod"},
  };
  for (const auto& c : cases) {
    // All cases share one folder, which works because each expected file has a name that no
    // earlier case writes.
    RunResult r = runTool("lyzconv", c.args, dir.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
    EXPECT_EQ(r.output, c.output);
    if (c.created) {
      EXPECT_TRUE(exists(dir / c.created)) << c.created;
    }
  }
}

TEST(Lyzconv, CorpusModuleIsReadByAModPlayerWithEightChannels) {
  std::string okt = std::string(KORVAN_CORPUS) + "/okt/OKT.Yes-PartII";
  if (!exists(okt)) GTEST_SKIP() << "corpus absent";
  if (!haveProgram("openmpt123")) GTEST_SKIP() << "openmpt123 is not installed";
  TempDir dir;
  RunResult r = runTool("lyzconv", {okt, "yes"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // 16 patterns of 64 rows, none split; 14 samples of 102390 bytes in all.
  EXPECT_EQ(readFile(dir / "yes.MOD").size(), 1084u + 16 * 2048 + 102390);
  RunResult info = run({"openmpt123", "--info", "yes.MOD"}, dir.path());
  ASSERT_EQ(info.exitCode, 0) << info.output;
  // Finds the number behind a name, optional dots and a colon in the player's report. A missing
  // field gives -1, which equals none of the expected counts.
  auto field = [&](const std::string& name) {
    std::smatch m;
    std::regex re(name + "\\.*: *([0-9]+)");
    return std::regex_search(info.output, m, re) ? std::stoi(m[1]) : -1;
  };
  EXPECT_NE(info.output.find("8CHN"), std::string::npos) << info.output;
  EXPECT_EQ(field("Channels"), 8);
  EXPECT_EQ(field("Orders"), 15);
  EXPECT_EQ(field("Patterns"), 16);
  // The player counts all 31 header slots, not just the 14 samples in use.
  EXPECT_EQ(field("Samples"), 31);
}

}  // namespace
