// The command-line frame every converter shares: texts, exit codes, file names, and that a
// failed conversion leaves an existing target alone.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "../../save_temporaries.h"

namespace {

using namespace tooltest;

// The test parameter: what one converter prints and which file names it builds. inExt and outExt
// carry their dot because the tests append them straight to a base name. writesHdr says whether a
// .HDR file is expected beside the output.
struct Program {
  const char* name;
  const char* description;
  const char* usage;
  const char* inExt;
  const char* outExt;
  bool writesHdr;
};

const Program kPrograms[] = {
    {"vocin", "Convert VOC-file to AMIGA-8bit mono format\n\n",
     "Usage: vocin <file[.VOC]> [<file[.NTI]>]\n", ".VOC", ".NTI", true},
    {"wavin", "Convert WAVE-file to AMIGA-8bit mono format\n\n",
     "Usage: wavin <file[.WAV]> [<file[.NTI]>]\n", ".WAV", ".NTI", true},
    {"wavout", "Convert AMIGA-8bit mono format to WAVE-file\n\n",
     "Usage: wavout <file[.NTI]> [<file[.WAV]>]\n", ".NTI", ".WAV", false},
    {"vocout", "Convert AMIGA-8bit mono format to VOC-file\n\n",
     "Usage: vocout <file[.NTI]> [<file[.VOC]>]\n", ".NTI", ".VOC", false},
    {"pcin", "Convert PC-8bit mono format to AMIGA-8bit mono and vv.\n\n",
     "Usage: pcin <file[.SND]> [<file[.NTI]>]\n", ".SND", ".NTI", false},
    {"pcout", "Convert AMIGA-8bit to PC-8bit mono format and vv.\n\n",
     "Usage: pcout <file[.NTI]> [<file[.SND]>]\n", ".NTI", ".SND", false},
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Program. A
// failure then shows the program's name instead of the bytes of the struct.
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

// A source each program converts successfully.
Bytes validSource(const Program& p) {
  std::string n = p.name;
  if (n == "vocin") {
    Bytes b = vocHeader();
    vocBlock(b, 1, soundBody(156, {0x80, 0x90}));
    return b;
  }
  if (n == "wavin") return simpleWave(1, 8000, 8, {0x80, 0x90});
  return {1, 2, 3};
}

std::string lower(std::string s) {
  // tolower is undefined for negative values other than EOF, and a signed char above 0x7F would be
  // one.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

class FrameTest : public ::testing::TestWithParam<Program> {
 protected:
  TempDir dir;
};

TEST_P(FrameTest, BareCallPrintsBannerDescriptionAndUsageAndExits1HelpExits0) {
  const Program& p = GetParam();
  // Both calls must print the same text; only the exit code tells a missing argument from a
  // request for help.
  for (const auto& [args, code] : {std::pair{std::vector<std::string>{}, 1},
                                   std::pair{std::vector<std::string>{"--help"}, 0}}) {
    RunResult r = runTool(p.name, args, dir.path());
    EXPECT_EQ(r.exitCode, code);
    std::string tail = std::string(p.description) + p.usage;
    // This has to be an ASSERT: with a shorter output the size difference below would wrap around
    // and substr would throw. It is strict because the banner must still stand before the tail.
    ASSERT_GT(r.output.size(), tail.size());
    // rfind from position 0 can match only at the very start, so this is a starts-with check.
    EXPECT_EQ(r.output.rfind("Convalo V1.0", 0), 0u) << r.output;
    EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail);
    // One line feed ends the banner, two end the description and one ends the usage: 1 + 2 + 1 =
    // 4.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 4) << "banner, description, blank, usage";
  }
}

TEST_P(FrameTest, FileNameAndOpenFailuresExit1WithTheirMessages) {
  const Program& p = GetParam();
  fs::create_directory(dir.path() / "sub");
  // The last case needs this source: it must open, or the run would stop before it tries to create
  // the target.
  writeFile(dir / (std::string("src") + p.inExt), validSource(p));
  // The default extension is added before the name is judged, so vocin reports sub/ as sub/.VOC,
  // while sub/x?.raw keeps the extension it came with.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"sub/"}, std::string("Bad filename: sub/") + p.inExt + "\n"},
      {{"a*c"}, std::string("Bad filename: a*c") + p.inExt + "\n"},
      {{"sub/x?.raw"}, "Bad filename: sub/x?.raw\n"},
      {{"missing"}, std::string("Unable to open: missing") + p.inExt + "\n"},
      {{"src", "nodir/t"}, std::string("Can't create: nodir/t") + p.outExt},  // no line feed
  };
  for (const auto& c : cases) {
    RunResult r = runTool(p.name, c.args, dir.path());
    EXPECT_EQ(r.exitCode, 1) << c.args[0];
    ASSERT_GE(r.output.size(), c.message.size());
    EXPECT_EQ(r.output.substr(r.output.size() - c.message.size()), c.message) << r.output;
  }
}

// Converting over a file keeps its mode, writes the file a link points to and removes what a
// killed conversion to it left.
TEST_P(FrameTest, ConvertingOverAFileKeepsItsModeAndLinks) {
  const Program& p = GetParam();
  writeFile(dir / (std::string("src") + p.inExt), validSource(p));
  fs::create_directory(dir.path() / "real");
  writeFile(dir / "real/T.OUT", {1, 2, 3});
  // 0640 differs from the 0644 a new file gets under umask 022 and from the 0600 of mkstemp, so a
  // mode that was not carried over shows up.
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(dir.path() / "real/T.OUT", mode);
  fs::create_symlink("real/T.OUT", dir.path() / "T.OUT");
  // The leftover lies beside the real file, not beside the link, so the link has to be followed
  // before the cleaning up.
  writeFile(dir / "real/.T.OUT.korvan-2147483647-AbCdEf", {9});
  RunResult r = runTool(p.name, {"src", "T.OUT"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(fs::is_symlink(dir.path() / "T.OUT"));
  // The four converters without a source header read these same three bytes, so a plain copy of
  // the source would fail here as well.
  EXPECT_NE(readFile(dir / "real/T.OUT"), (Bytes{1, 2, 3}));
  EXPECT_EQ(fs::status(dir.path() / "real/T.OUT").permissions(), mode);
  EXPECT_TRUE(saveTemporaries(dir.path() / "real").empty());
  EXPECT_TRUE(saveTemporaries(dir.path()).empty());
}

TEST_P(FrameTest, NamesTakeDefaultExtensionsAndTheTargetDirectoryAlone) {
  const Program& p = GetParam();
  fs::create_directory(dir.path() / "inst");
  fs::create_directory(dir.path() / "out");
  // The source is found whatever the case of its name on disk.
  writeFile(dir / ("inst/piano" + lower(p.inExt)), validSource(p));
  // A search for the last dot in the whole path would take ".d/PIANO" for an extension and add
  // none; only the last path component may count.
  fs::create_directory(dir.path() / "inst.d");
  fs::create_directory(dir.path() / "out.d");
  writeFile(dir / (std::string("inst.d/PIANO") + p.inExt), validSource(p));
  struct Case {
    std::vector<std::string> args;
    std::string output;  // relative to the working directory
  } cases[] = {
      {{"inst/PIANO"}, std::string("PIANO") + p.outExt},  // no target: the current directory
      {{"inst/PIANO", "out/"}, std::string("out/PIANO") + p.outExt},
      {{"inst/PIANO", "out/x"}, std::string("out/x") + p.outExt},
      {{std::string("inst/PIANO") + p.inExt, "out/y.raw"}, "out/y.raw"},
      {{"inst.d/PIANO", "out.d/"}, std::string("out.d/PIANO") + p.outExt},  // dots in directories
  };
  // All cases run in one directory, but no two share an output or .HDR name, so a file from an
  // earlier case cannot satisfy a later one.
  for (const auto& c : cases) {
    RunResult r = runTool(p.name, c.args, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(exists(dir / c.output)) << c.output;
    EXPECT_TRUE(saveTemporaries(std::filesystem::path(dir / c.output).parent_path()).empty());
    std::string hdr = c.output.substr(0, c.output.rfind('.')) + ".HDR";
    // Compared for equality so that both directions are tested: the importers with writesHdr must
    // create the file and the others must not.
    EXPECT_EQ(exists(dir / hdr), p.writesHdr) << hdr;
  }
}

// gtest allows only letters, digits and underscores in these names, and each must be unique, which
// binds the name column of kPrograms.
INSTANTIATE_TEST_SUITE_P(AllConverters, FrameTest, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

// korvan runs an importer with the extensionless path twice; the files land beside the source.
TEST(Frame, KorvanStyleCallWritesNtiAndHdrBesideTheSource) {
  TempDir dir;
  Bytes voc = vocHeader();
  // The VOC rate byte is 256 - 1000000 / rate, so 156 means 1000000 / 100 = 10000 Hz, the value
  // expected in the .HDR file.
  vocBlock(voc, 1, soundBody(156, {0x80, 0x81}));
  writeFile(dir / "DRUM.VOC", voc);
  std::string base = dir / "DRUM";
  // Running in the parent directory shows that the files follow the given path and not the working
  // directory.
  RunResult r = runTool("vocin", {base, base}, dir.path() / "..");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // Unsigned samples become signed by moving the zero point from 0x80 to 0: 0x80 gives 0x00 and
  // 0x81 gives 0x01.
  EXPECT_EQ(readFile(base + ".NTI"), (Bytes{0x00, 0x01}));
  // The rate is stored low byte first: 0x2710 is 10000.
  EXPECT_EQ(readFile(base + ".HDR"), (Bytes{0x10, 0x27}));  // 10000
}

TEST(Frame, FormatErrorExits2AndLeavesAnExistingTargetAsItWas) {
  TempDir dir;
  writeFile(dir / "BAD.VOC", {'n', 'o', 't', ' ', 'a', ' ', 'v', 'o', 'c'});
  writeFile(dir / "BAD.NTI", {1, 2, 3});
  writeFile(dir / "BAD.HDR", {0x44, 0xAC});
  RunResult r = runTool("vocin", {"BAD"}, dir.path());
  // 2 stands for a source with the wrong format; bad names and files that cannot be opened or
  // created give 1.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.output.find("Source is no VOC file!\n"), std::string::npos);
  EXPECT_EQ(readFile(dir / "BAD.NTI"), (Bytes{1, 2, 3}));
  EXPECT_EQ(readFile(dir / "BAD.HDR"), (Bytes{0x44, 0xAC}));
  EXPECT_TRUE(saveTemporaries(dir.path()).empty());
}

}  // namespace
