// The command-line modes, run in-process as korvan's main runs them, and the checks against the
// module corpus and a peer player.
#include "shell/commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "../formats/format_fixture.h"
#include "engine/model/song.h"
#include "formats/readers.h"
#include "formats/recognize.h"
#include "platform/process.h"
#include "shell/command_support.h"
#include "shell/song_info.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int code;
  std::string out, err;
};

Outcome run(int (*mode)(int, char**), std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int code = mode(static_cast<int>(args.size()), argv.data());
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  return {code, out, err};
}

std::vector<fs::path> corpusFiles(const std::string& folder = "") {
  std::vector<fs::path> files;
  fs::path root = fs::path(KORVAN_CORPUS) / folder;
  if (!fs::exists(root)) return files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && e.path().filename() != "README.md") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// What the player and the editors rely on after any successful load.
void expectSongIsSound(const std::string& what) {
  ASSERT_GE(song.channelCount, 1) << what;
  ASSERT_LE(song.channelCount, MAX_CHANNELS) << what;
  ASSERT_LE(song.sequenceLength, kSequenceSize) << what;
  ASSERT_LE(song.patternCount * song.channelCount, kPatternTableSize) << what;
  ASSERT_LE(song.trackCount, kMaxTracks) << what;
  for (int i = 0; i < song.patternCount * song.channelCount; ++i)
    ASSERT_LT(song.patternTable[i], std::max<int>(song.trackCount, 1)) << what;
  for (int t = 0; t < song.trackCount; ++t) {
    const TrackCell* cells = trackCells(t);
    ASSERT_NE(cells, nullptr) << what << " track " << t;
    for (int r = 0; r < kRowsPerTrack; ++r) {
      const TrackCell& c = cells[r];
      bool valid = (c.note <= 96 || c.note == kNoteKeyOff) && c.instrument <= kInstrumentCount &&
                   c.volume <= 65 && c.effect <= 23;
      if (!valid) FAIL() << what << " track " << t << " row " << r;
    }
  }
  for (int i = 1; i <= kInstrumentCount; ++i) {
    const Instrument& in = instrumentSlot(i);
    ASSERT_LE(in.loopEnd, in.length) << what << " slot " << i;
    if (in.loopStart >= 0) {
      ASSERT_LE(uint32_t(in.loopStart), in.loopEnd) << what;
    }
    ASSERT_EQ(in.length != 0, in.sample != 0) << what << " slot " << i;
  }
}

class CommandsTest : public FormatTest {};

TEST_F(CommandsTest, InfoPrintsTheSongInformationBox) {
  ASSERT_EQ(newSong(4), 0);
  std::strcpy(song.songName, "info song");
  song.instrumentCount = 2;
  std::strcpy(instrumentSlot(1).name, "kick");
  ASSERT_EQ(allocateInstrumentSample(1, 1000), 0);
  instrumentSlot(1).loopStart = 10;
  instrumentSlot(1).loopEnd = 900;
  instrumentSlot(1).volume = 48;
  std::strcpy(instrumentSlot(2).name, "named only");
  ASSERT_EQ(writeKvs(path("i.kvs")), 0);
  Outcome r = run(runInfoCommand, {"korvan", "--info", path("i.kvs")});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            " Filename: " + path("i.kvs") +
                "\n Songname: info song\n\n Sequence length:         1\n Number of patterns:   1\n"
                " Number of tracks:    1\n\n Used instruments:     1\n Number of channels:  4\n"
                " 01 kick                             length    1000 loop      10     900 c2rate  8288 volume 48\n"
                " 02 named only                       length       0 loop       -       - c2rate  8288 volume  0\n");
}

TEST_F(CommandsTest, FailedLoadsGiveTheOpenMessages) {
  struct Case {
    std::string file;
    Bytes bytes;
    std::string message;
  } cases[] = {
      {"missing.mod", {}, "Can't open " + path("missing.mod")},
      {"bad.kvs", {'S', 'O', 'N', 'G', 1}, "File is corrupt"},
      {"wide.s3m", {}, "This S3M uses 20 channels; korvan plays at most 16"},
      {"song.xm", {}, "This is an XM module; korvan reads MOD, S3M, STM, MTM, 669, OKT, MED and KVS"},
      {"empty.mod", {0}, "Not a module: korvan reads MOD, S3M, STM, MTM, 669, OKT, MED and KVS"},
  };
  // 20 enabled channels, and one pattern (at paragraph 7) with a volume in each of them.
  Bytes wide(112, 0);
  putText(wide, 44, "SCRM");
  wide[36] = 1;
  wide[96] = 7;
  for (int c = 0; c < 32; ++c) wide[64 + c] = c < 20 ? 0 : 255;
  Bytes entries;
  for (int c = 0; c < 20; ++c) entries.insert(entries.end(), {uint8_t(0x40 | c), 10});
  wide.insert(wide.end(), {uint8_t(entries.size() + 2), 0});
  wide.insert(wide.end(), entries.begin(), entries.end());
  cases[2].bytes = wide;
  cases[3].bytes = Bytes(17, 0);
  std::memcpy(cases[3].bytes.data(), "Extended Module: ", 17);
  for (const Case& c : cases) {
    if (!c.bytes.empty()) store(c.file, c.bytes);
    Outcome r = run(runInfoCommand, {"korvan", "--info", path(c.file)});
    EXPECT_EQ(r.code, 1) << c.file;
    EXPECT_EQ(r.out, "") << c.file;
    EXPECT_EQ(r.err, c.message + "\n") << c.file;
  }
  EXPECT_EQ(openErrorText(128, "x"), "Not enough memory");
}

TEST_F(CommandsTest, ConvertChoosesTheWriterByExtension) {
  ASSERT_EQ(newSong(3), 0);
  std::strcpy(song.songName, "convert me");
  ASSERT_EQ(writeKvs(path("in.kvs")), 0);
  clearSong();
  EXPECT_EQ(run(runConvertCommand, {"korvan", "--convert", path("in.kvs"), path("out.s3m")}).code, 0);
  ASSERT_EQ(loadModuleFile(path("out.s3m")), 0);
  EXPECT_STREQ(song.songName, "convert me");
  EXPECT_EQ(song.sourceFormat, kFormatS3m);
  EXPECT_EQ(run(runConvertCommand, {"korvan", "--convert", path("out.s3m"), path("back.KVS")}).code, 0);
  ASSERT_EQ(loadModuleFile(path("back.KVS")), 0);
  EXPECT_EQ(song.channelCount, 3);

  Outcome mod = run(runConvertCommand, {"korvan", "--convert", path("in.kvs"), path("out.mod")});
  EXPECT_EQ(mod.code, 1);
  EXPECT_EQ(mod.err, ".MOD module format can not be saved!\n");
  EXPECT_FALSE(fs::exists(path("out.mod")));
  // The extension is the text after the last ".".
  EXPECT_EQ(run(runConvertCommand, {"korvan", "--convert", path("in.kvs"), path("my.song.kvs")}).code, 0);
  ASSERT_EQ(loadModuleFile(path("my.song.kvs")), 0);
  Outcome dots = run(runConvertCommand, {"korvan", "--convert", path("in.kvs"), path("in.kvs.mod")});
  EXPECT_EQ(dots.err, ".MOD module format can not be saved!\n");
  EXPECT_EQ(run(runConvertCommand, {"korvan", "--convert", path("in.kvs"), path("noext")}).code, 1);
  EXPECT_EQ(run(runConvertCommand, {"korvan", "--convert", path("in.kvs")}).code, 1);
  Outcome missing = run(runConvertCommand, {"korvan", "--convert", path("none.kvs"), path("x.kvs")});
  EXPECT_EQ(missing.err, "Can't open " + path("none.kvs") + "\n");
  Outcome unwritable = run(runConvertCommand, {"korvan", "--convert", path("in.kvs"), path("no/dir/x.kvs")});
  EXPECT_EQ(unwritable.code, 1);
  // The reason comes with it.
  EXPECT_EQ(unwritable.err, "Can't save " + path("no/dir/x.kvs") + ": No such file or directory\n");
}

TEST_F(CommandsTest, HelpAndVersion) {
  Outcome help = run(runHelpCommand, {"korvan", "--help"});
  EXPECT_EQ(help.code, 0);
  for (const char* named : {"--render OUT.wav", "--terminal", "--window", "F11", "F12"})
    EXPECT_NE(help.out.find(named), std::string::npos) << named;
  Outcome version = run(runVersionCommand, {"korvan", "--version"});
  // The version, then the commit (or that there was none to ask).
  EXPECT_TRUE(std::regex_match(version.out,
                               std::regex("korvan [0-9]+\\.[0-9]+\\.[0-9]+\n"
                                          "built from (commit [0-9a-z.-]+|a source tree without git history.*)\n")))
      << version.out;
}

// The program itself: main hands the modes over.
TEST_F(CommandsTest, TheProgramRunsTheModes) {
  const std::string korvan = std::string(KORVAN_BIN_DIR) + "/korvan";
  ASSERT_EQ(newSong(2), 0);
  std::strcpy(song.songName, "spawned");
  ASSERT_EQ(writeKvs(path("p.kvs")), 0);
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string expect;
  } cases[] = {
      {{korvan, "--info", path("p.kvs")}, 0, " Songname: spawned\n"},
      {{korvan, "--info", path("none.kvs")}, 1, "Can't open " + path("none.kvs")},
      {{korvan, "--convert", path("p.kvs"), path("p.s3m")}, 0, ""},
      {{korvan, "--render", path("p.wav"), "--seconds", "0.5", path("p.s3m")}, 0, ""},
      {{korvan, "--version"}, 0, "korvan "},
      // Options korvan does not know are never taken for a module name.
      {{korvan, "--bogus"}, 2, "korvan: unknown option --bogus"},
      {{korvan, "--terminal", "-x", path("p.kvs")}, 2, "korvan: unknown option -x"},
      {{"env", "KORVAN_XMS_KB=abc", korvan, "--info", path("p.kvs")}, 1,
       "KORVAN_XMS_KB=abc is no size: give the KB of extended memory as a whole number"},
  };
  for (const Case& c : cases) {
    std::string output;
    int exitCode = -1;
    platform::SpawnOptions options;
    options.output = &output;
    ASSERT_EQ(platform::spawnAndWait(c.args, exitCode, options), 0) << c.args[1];
    EXPECT_EQ(exitCode, c.exit) << c.args[1] << output;
    EXPECT_NE(output.find(c.expect), std::string::npos) << c.args[1] << output;
  }
  EXPECT_EQ(load("p.wav").size(), 44u + 22050 * 4);
}

// --- The corpus ----------------------------------------------------------------------------

// Every file of the corpus goes through what --info runs (commandLoad, the box text, the
// listing) without a crash, and what loads is a song the player and the editors can trust. The
// corpus is walked in shards so the run spreads over the test jobs.
class CorpusTest : public CommandsTest, public testing::WithParamInterface<int> {};
constexpr int kCorpusShards = 4;

TEST_P(CorpusTest, EveryFileOpensWithInfo) {
  std::vector<fs::path> files = corpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus at " << KORVAN_CORPUS;
  for (size_t i = GetParam(); i < files.size(); i += kCorpusShards) {
    const std::string f = files[i].string();
    testing::internal::CaptureStderr();
    int rc = commandLoad(f);
    std::string err = testing::internal::GetCapturedStderr();
    if (rc == 0) {
      EXPECT_EQ(songInformationText(f).rfind(" Filename: " + f + "\n", 0), 0u) << f;
      instrumentListText();
      expectSongIsSound(f);
      clearSong();
    } else {
      EXPECT_EQ(err, openErrorText(rc, f) + "\n") << f;
    }
  }
}
INSTANTIATE_TEST_SUITE_P(Shards, CorpusTest, testing::Range(0, kCorpusShards));

// The mode itself on the well-formed and the malformed files: exit 0 with the box, or exit 1
// with Open's message.
TEST_F(CommandsTest, InfoModeOnTheCorpusFolders) {
  std::vector<fs::path> files;
  for (const char* folder : {"mod", "s3m", "stm", "mtm", "669", "okt", "med", "malformed"})
    for (const fs::path& f : corpusFiles(folder)) files.push_back(f);
  if (files.empty()) GTEST_SKIP() << "no corpus at " << KORVAN_CORPUS;
  for (const fs::path& f : files) {
    Outcome r = run(runInfoCommand, {"korvan", "--info", f.string()});
    // STX files sit beside the STM ones and are refused by name.
    bool wellFormed = f.string().find("/malformed/") == std::string::npos &&
                      f.string().find("corrupt") == std::string::npos && f.extension() != ".stx";
    if (wellFormed) {
      EXPECT_EQ(r.code, 0) << f << r.err;
    }
    EXPECT_TRUE(r.code == 0 ? r.out.rfind(" Filename: ", 0) == 0 : !r.err.empty()) << f;
  }
}

// A KVS written and read back is the song again; only an instrument without a loop changes
// (its loop end becomes length - 1).
TEST_F(CommandsTest, CorpusSongsSurviveKvs) {
  std::vector<fs::path> files;
  for (const char* folder : {"mod", "s3m", "stm", "mtm", "669", "okt", "med"})
    for (const fs::path& f : corpusFiles(folder)) files.push_back(f);
  if (files.empty()) GTEST_SKIP() << "no corpus at " << KORVAN_CORPUS;
  for (const fs::path& f : files) {
    if (loadModuleFile(f.string()) != 0) continue;
    SongImage before = songImage();
    // A slot without sample data is stored by its name alone.
    for (auto& slot : before.slots)
      if (slot.length == 0) slot = {slot.name, "", 0, 0, 0, kDefaultC2Rate, 0, {}};
      // A loop ending at 0 is no loop to the mixer, and KVS stores it as none.
      else if (slot.loopStart < 0 || slot.loopEnd == 0) slot.loopStart = -1, slot.loopEnd = slot.length - 1;
    ASSERT_EQ(writeKvs(path("r.kvs")), 0) << f;
    ASSERT_EQ(loadModuleFile(path("r.kvs")), 0) << f;
    SongImage after = songImage();
    EXPECT_TRUE(after == before) << f << ": " << firstDifference(before, after);
  }
}

// Every corpus MOD, converted to S3M, reads back with the same structure, and a peer player
// sees the same numbers of orders, patterns and samples.
TEST_F(CommandsTest, CorpusModsConvertToS3m) {
  std::vector<fs::path> files = corpusFiles("mod");
  if (files.empty()) GTEST_SKIP() << "no corpus at " << KORVAN_CORPUS;
  int peerChecks = 0;
  for (const fs::path& f : files) {
    if (loadModuleFile(f.string()) != 0) continue;
    SongImage mod = songImage();
    Outcome r = run(runConvertCommand, {"korvan", "--convert", f.string(), path("c.s3m")});
    ASSERT_EQ(r.code, 0) << f << r.err;
    ASSERT_EQ(loadModuleFile(path("c.s3m")), 0) << f;
    SongImage s3m = songImage();
    EXPECT_EQ(s3m.channels, mod.channels) << f;
    EXPECT_EQ(s3m.sequence, mod.sequence) << f;
    EXPECT_EQ(s3m.patterns, mod.patterns) << f;
    EXPECT_EQ(s3m.tracks, mod.tracks) << f;
    EXPECT_EQ(s3m.patternTable, mod.patternTable) << f;
    ASSERT_GE(s3m.slots.size(), mod.slots.size()) << f;
    for (size_t i = 0; i < mod.slots.size(); ++i) {
      EXPECT_EQ(s3m.slots[i].name, mod.slots[i].name) << f;
      EXPECT_EQ(s3m.slots[i].length, std::min<uint32_t>(mod.slots[i].length, 64000)) << f;
      EXPECT_EQ(s3m.slots[i].volume, mod.slots[i].volume) << f;
      EXPECT_EQ(s3m.slots[i].c2Rate, mod.slots[i].c2Rate) << f;
    }
    int differing = 0;
    for (size_t k = 0; k < mod.cells.size(); ++k) {
      const TrackCell& a = mod.cells[k];
      TrackCell b = s3m.cells[k];
      // The volume the player has may be spelled out in an empty volume column: for an
      // instrument alone that names an empty slot (the peers skip it), and for a note without an
      // instrument after one (the peers give it the instrument's own volume).
      if (a.volume == 0 && (a.instrument != 0 || a.note != 0)) b.volume = 0;
      // A fine volume slide up by 0 does nothing and has no S3M spelling of its own; a slide up
      // by 15 is written DF0, which reads back as a fine slide down by 0.
      // Extended sub-commands 0, 8 and 15 do nothing and have no S3M counterpart; portamentos
      // faster than 0xDF are written as 0xDF, since faster ones would read as fine slides.
      int sub = a.parameter() >> 8;
      bool nop = (a.effect == 15 && (sub == 0 || sub == 8 || sub == 15) && b.effect == 0) ||
                 ((a.effect == 2 || a.effect == 3) && a.parameter() > 0xDF * 8 &&
                  b.effect == a.effect && b.parameter() == 0xDF * 8) ||
                 (a.effect == 11 && a.parameter() == 255) ||
                 ((a.effect == 6 || a.effect == 7 || a.effect == 11) && a.parameter() == 0x0F00 &&
                  b.effect == a.effect && b.parameter() == 0xFF00);
      // The writer spells out what the player remembers (S3M players share one memory between
      // commands): a zero byte of the parameter may come back as the remembered value, a
      // portamento by 0 as the remembered direction, and a tempo as the one of the same whole
      // ticks a second.
      auto ticks = [](int tempo) { return tempo * 2 / 5 + (tempo * 2 % 5 > 2 ? 1 : 0); };
      const bool sameCell = a.note == b.note && a.instrument == b.instrument && a.volume == b.volume;
      const int pa = a.parameter(), pb = b.parameter();
      const bool remembered =
          sameCell && (b.effect == a.effect || (pa == 0 && (a.effect == 2 || a.effect == 3) &&
                                                (b.effect == 2 || b.effect == 3))) &&
          ((pa & 0xFF00) == 0 || (pa & 0xFF00) == (pb & 0xFF00)) && ((pa & 0xFF) == 0 || (pa & 0xFF) == (pb & 0xFF));
      const bool sameTempo = sameCell && a.effect == 17 && b.effect == 17 && ticks(pa) == ticks(pb);
      // With nothing remembered a slide, an arpeggio or a vibrato by 0 does nothing and is left
      // out; a portamento or vibrato with a volume slide by nothing goes on alone; a break to a
      // row beyond 63 is a break to row 0.
      const bool silent = sameCell && b.effect == 0 &&
                          ((pa == 0 && (a.effect == 1 || a.effect == 2 || a.effect == 3 ||
                                        a.effect == 7 || a.effect == 11)) ||
                           ((a.effect == 5 || a.effect == 8) && (pa & 0xFF) == 0));
      const bool alone = sameCell && pa == 0 && ((a.effect == 6 && b.effect == 4) || (a.effect == 7 && b.effect == 5));
      const bool farBreak = sameCell && a.effect == 14 && pa > 63 && b.effect == 14 && pb == 0;
      // The peers' tempo steps are 0.4 ticks a second: a cell without a command may get the
      // tempo that keeps the peer's time on the player's, and a loop end repeated in another
      // channel of the row (the peers count one loop for all channels) is left out.
      const bool peerTempo = sameCell && a.effect == 0 && pa == 0 && b.effect == 17 && ticks(pb) > 0;
      const bool loopEnd = sameCell && a.effect == 15 && sub == 6 && (pa & 0xFF) != 0 && b.effect == 0;
      // The volume the player has may be spelled out in an empty volume column: for an
      // instrument alone that names an empty slot (the peers skip it), and for a note without an
      // instrument after one (the peers give it the instrument's own volume).
      if (silent || alone || farBreak || peerTempo || loopEnd) continue;
      if (!(a == b) && !nop && !remembered && !sameTempo && ++differing <= 3)
        ADD_FAILURE() << f << " cell " << k << ": " << int(a.note) << " " << int(a.instrument) << " "
                      << int(a.volume) << " " << int(a.effect) << "/" << a.parameter() << " became "
                      << int(b.note) << " " << int(b.instrument) << " " << int(b.volume) << " "
                      << int(b.effect) << "/" << b.parameter();
    }

    std::string output;
    int exitCode = -1;
    platform::SpawnOptions options;
    options.output = &output;
    if (platform::spawnAndWait({"openmpt123", "--info", path("c.s3m")}, exitCode, options) != 0) continue;
    ASSERT_EQ(exitCode, 0) << f << output;
    std::smatch m;
    auto field = [&](const char* name) {
      std::regex re(std::string(name) + "\\.*: ([0-9]+)");
      return std::regex_search(output, m, re) ? std::stoi(m[1]) : -1;
    };
    EXPECT_EQ(field("Orders"), mod.sequenceLength) << f << output;
    EXPECT_EQ(field("Patterns"), mod.patterns) << f << output;
    Bytes header = load("c.s3m");
    EXPECT_EQ(field("Samples"), le16At(header, 34)) << f << output;
    EXPECT_GE(le16At(header, 34), mod.instruments) << f;
    ++peerChecks;
  }
  EXPECT_GT(peerChecks, 0) << "openmpt123 is not installed (scripts/deps.sh --test)";
}

}  // namespace
