// The real modules of the STM, MTM, 669, OKT and MED folders of the corpus: what the readers
// make of them compared with a peer player's report, and every such file (and every damaged file
// of the corpus) opened, shown and played without a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "engine/model/flat_heap.h"
#include "engine/mixer.h"
#include "engine/player.h"
#include "engine/render.h"
#include "engine/model/song.h"
#include "formats/f669.h"
#include "formats/med.h"
#include "formats/mtm.h"
#include "formats/okt.h"
#include "formats/recognize.h"
#include "formats/stm.h"
#include "module_bytes.h"
#include "shell/commands.h"

namespace {

namespace fs = std::filesystem;
using formats::ModuleImage;

const fs::path kCorpus = KORVAN_CORPUS;

std::vector<uint8_t> fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

int parseByFolder(const std::string& folder, formats::ByteView file, ModuleImage& im) {
  if (folder == "stm") return formats::parseStm(file, im);
  if (folder == "mtm") return formats::parseMtm(file, im);
  if (folder == "669") return formats::parse669(file, im);
  if (folder == "okt") return formats::parseOkt(file, im);
  return formats::parseMed(file, im);
}

// Orders, patterns and samples as `openmpt123 --info` (libopenmpt 0.6.9) reports them, and what
// the readers give where they are meant to differ.
struct Expected {
  const char* file;
  int orders, patterns, samples;  // the peer's report
  int ourOrders, ourPatterns, ourSamples;  // -1: as the peer
  const char* why;
};
const Expected kExpected[] = {
    {"stm/fracture.stm", 57, 41, 31, -1, -1, -1, ""},
    {"stm/jimmy.stm", 17, 8, 31, -1, -1, -1, ""},
    {"stm/pattern_jump_st2_break.stm", 5, 5, 31, -1, -1, -1, ""},
    {"stm/st22_tempo.stm", 16, 16, 31, -1, -1, -1, ""},
    {"mtm/TEMPO.MTM", 2, 2, 31, -1, -1, -1, ""},
    {"mtm/TEMPO2.MTM", 1, 1, 31, -1, -1, -1, ""},
    {"mtm/fall1.mtm", 12, 12, 31, -1, -1, -1, ""},
    {"mtm/pattern_jump_mtm_break.mtm", 4, 4, 31, -1, -1, -1, ""},
    {"669/sonic_boom.669", 27, 28, 21, -1, -1, -1, ""},
    {"okt/OKT.Yes-PartII", 15, 16, 36, -1, -1, -1, "every pattern has 64 rows: nothing to split"},
    {"med/Inertiaload-1.med", 8, 5, 10, -1, -1, -1, ""},
    {"med/hold.med", 1, 1, 7, -1, -1, -1, "each piece of the multi-octave instrument takes a slot"},
    {"med/longest.med", 256, 0, 1, 255, 50, -1,
     "one block of 3,200 lines becomes 50 patterns; the 256 entries grow past 255 and are cut"},
    {"med/med_hold_1exx.med", 1, 1, 6, -1, -1, -1, ""},
    {"med/med_hold_1f0x.med", 2, 2, 3, -1, -1, -1, ""},
    {"med/med_hold_3xx_5xy.med", 1, 1, 2, -1, -1, -1, ""},
    {"med/med_retrig_500.mmd1", 6, 6, 1, -1, -1, -1, "blocks of 17 lines end with a break"},
    {"med/med_synth_diff_speeds.med", 1, 1, 1, -1, -1, -1, ""},
    {"med/memories_of_anna.mmd1", 61, 41, 3, 75, 51, -1,
     "blocks longer than 64 lines are split; each octave piece takes a slot"},
    {"med/new_dimension.med", 30, 23, 6, 64, 50, -1, "blocks of 128 and more lines are split"},
};

TEST(CorpusOpen, CountsAgreeWithThePeer) {
  if (!fs::exists(kCorpus)) GTEST_SKIP() << "no corpus";
  for (const Expected& e : kExpected) {
    fs::path path = kCorpus / e.file;
    if (!fs::exists(path)) continue;
    std::vector<uint8_t> bytes = fileBytes(path);
    ModuleImage im;
    std::string folder = fs::path(e.file).parent_path().string();
    ASSERT_EQ(parseByFolder(folder, formats::ByteView(bytes.data(), bytes.size()), im), 0) << e.file;
    SCOPED_TRACE(std::string(e.file) + " " + e.why);
    EXPECT_EQ(int(im.sequence.size()), e.ourOrders >= 0 ? e.ourOrders : e.orders);
    EXPECT_EQ(im.patternCount, e.ourPatterns >= 0 ? e.ourPatterns : e.patterns);
    EXPECT_EQ(int(im.instruments.size()), e.ourSamples >= 0 ? e.ourSamples : e.samples);
  }
}

// Formats whose sample data follows the patterns back to back: well-formed files end exactly
// where the last sample does, which fails when any length is read from the wrong place.
TEST(CorpusOpen, SampleLengthsFillTheFile) {
  if (!fs::exists(kCorpus)) GTEST_SKIP() << "no corpus";
  const char* files[] = {"669/sonic_boom.669", "mtm/fall1.mtm", "mtm/TEMPO.MTM",
                         "mtm/pattern_jump_mtm_break.mtm"};
  for (const char* name : files) {
    fs::path path = kCorpus / name;
    if (!fs::exists(path)) continue;
    std::vector<uint8_t> bytes = fileBytes(path);
    formats::ByteView file(bytes.data(), bytes.size());
    ModuleImage im;
    std::string folder = fs::path(name).parent_path().string();
    ASSERT_EQ(parseByFolder(folder, file, im), 0) << name;
    uint64_t total = 0;
    for (const auto& in : im.instruments) total += in.length;
    uint64_t dataAt = folder == "669" ? 497 + 25 * im.instruments.size() + 1536 * uint64_t(im.patternCount)
                                      : 66 + 37 * im.instruments.size() + 128 + 192 * uint64_t(file.le16(24)) +
                                            64 * uint64_t(im.patternCount) + file.le16(28);
    EXPECT_EQ(dataAt + total, bytes.size()) << name;
  }
  // STM places each sample by its own paragraph; the last one ends at the end of the file.
  fs::path jimmy = kCorpus / "stm/jimmy.stm";
  if (fs::exists(jimmy)) {
    std::vector<uint8_t> bytes = fileBytes(jimmy);
    formats::ByteView file(bytes.data(), bytes.size());
    ModuleImage im;
    ASSERT_EQ(formats::parseStm(file, im), 0);
    uint64_t end = 0;
    for (int i = 0; i < 31; ++i)
      if (im.instruments[i].length != 0) end = std::max<uint64_t>(end, 16 * uint64_t(file.le16(48 + 32 * i + 14)) + im.instruments[i].length);
    EXPECT_EQ(end, bytes.size());
    EXPECT_EQ(im.usedInstruments, 8);
  }
}

class OpenAndPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    heapShutdown();
    setenv("KORVAN_XMS_KB", "65536", 1);
    ASSERT_EQ(heapInit(), kHeapOk);
    song = Song{};
    ASSERT_EQ(pitchTableInit(22050), 0);
  }
  void TearDown() override {
    clearSong();
    pitchTableFree();
    heapShutdown();
  }
};

// Everything the song promises the editors and the player after a successful open.
void expectConsistentSong(const std::string& name) {
  ASSERT_GE(song.channelCount, 1) << name;
  ASSERT_LE(song.channelCount, MAX_CHANNELS) << name;
  ASSERT_GE(song.sequenceLength, 1) << name;
  ASSERT_LE(song.sequenceLength, kSequenceSize) << name;
  ASSERT_GE(song.patternCount, 1) << name;
  ASSERT_LE(song.patternCount * song.channelCount, kPatternTableSize) << name;
  for (int k = 0; k < song.patternCount * song.channelCount; ++k)
    ASSERT_LT(song.patternTable[k], song.trackCount) << name;
  for (int t = 0; t < song.trackCount; ++t)
    for (int r = 0; r < kRowsPerTrack; ++r) {
      TrackCell c = getCell(t, r);
      ASSERT_TRUE(c.note <= 96 || c.note == kNoteKeyOff) << name;
      ASSERT_LE(c.instrument, 64) << name;
      ASSERT_LE(c.volume, 65) << name;
    }
  for (int i = 1; i <= kInstrumentCount; ++i) {
    const Instrument& in = instrumentSlot(i);
    ASSERT_EQ(in.length == 0, in.sample == 0) << name << " slot " << i;
    ASSERT_LE(in.loopEnd, in.length) << name << " slot " << i;
    ASSERT_LE(in.volume, 64) << name;
  }
}

TEST_F(OpenAndPlay, EveryFileOpensOrIsRefusedAndPlays) {
  if (!fs::exists(kCorpus)) GTEST_SKIP() << "no corpus";
  std::vector<fs::path> files;
  for (const char* folder : {"stm", "mtm", "669", "okt", "med", "malformed"})
    if (fs::exists(kCorpus / folder))
      for (const auto& entry : fs::recursive_directory_iterator(kCorpus / folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  int opened = 0;
  std::vector<std::string> audible;
  std::vector<uint8_t> frames(4096 * 4);
  for (const fs::path& path : files) {
    const std::string name = path.string();
    int rc = loadModuleFile(name);
    // These readers refuse with 2 (or 128); the MOD and S3M ones may have codes of their own.
    std::vector<uint8_t> head = fileBytes(path);
    ModuleFormat format = recognizeModule(head.data(), std::min(head.size(), kRecognizeBytes));
    if (format != ModuleFormat::mod && format != ModuleFormat::s3m && format != ModuleFormat::kvs) {
      ASSERT_TRUE(rc == 0 || rc == kReadDamaged || rc == kReadNoMemory) << name << " gave " << rc;
    }
    if (rc != 0) {
      // A refused file leaves the song cleared.
      EXPECT_EQ(song.trackCount, 0) << name;
      continue;
    }
    ++opened;
    expectConsistentSong(name);
    // Two seconds of playback through the mixer and the player.
    buildPitchTable(22050);
    selectOutputStage(true, true);
    armVoices(song.channelCount);
    applyPanning(song.monoOutput != 0);
    restartSong();
    renderReset();
    bool sound = false;
    for (int k = 0; k < 11; ++k) {
      ASSERT_EQ(renderFrames(frames.data(), 4096), 0) << name;
      for (size_t b = 4; b < frames.size(); ++b) sound = sound || frames[b] != frames[b - 4];
    }
    if (sound) audible.push_back(path.filename().string());
    clearSong();
  }
  // All well-formed files of these formats open and are heard within two seconds, except those
  // whose instruments are all synthetic (not played) and the STX file, which is refused.
  const std::vector<std::string> silent = {"FutureBrain.stx", "Inertiaload-1.med",
                                           "med_synth_diff_speeds.med"};
  for (const fs::path& path : files) {
    if (path.string().find("/malformed/") != std::string::npos) continue;
    std::string file = path.filename().string();
    bool heard = std::find(audible.begin(), audible.end(), file) != audible.end();
    bool quiet = std::find(silent.begin(), silent.end(), file) != silent.end();
    EXPECT_NE(heard, quiet) << file << (heard ? " is heard" : " is silent");
  }
  EXPECT_GE(opened, int(audible.size()));
}

// The --info and --render modes, run in this process, on every well-formed file.
TEST_F(OpenAndPlay, InfoAndRenderCommandsTakeEveryWellFormedFile) {
  if (!fs::exists(kCorpus)) GTEST_SKIP() << "no corpus";
  for (const char* folder : {"stm", "mtm", "669", "okt", "med"}) {
    if (!fs::exists(kCorpus / folder)) continue;
    for (const auto& entry : fs::directory_iterator(kCorpus / folder)) {
      // An STX file beside the STM ones is refused by name (the recognition tests say so).
      if (entry.path().extension() == ".stx") continue;
      std::string path = entry.path().string();
      char mode[] = "--info";
      std::vector<char> arg(path.begin(), path.end());
      arg.push_back(0);
      char* argv[] = {mode, mode, arg.data(), nullptr};
      testing::internal::CaptureStdout();
      int rc = runInfoCommand(3, argv);
      std::string text = testing::internal::GetCapturedStdout();
      EXPECT_EQ(rc, 0) << path;
      EXPECT_FALSE(text.empty()) << path;

      fs::path wav = fs::temp_directory_path() / ("corpus_open_" + std::to_string(getpid()) + ".wav");
      std::string out = wav.string();
      std::vector<char> outArg(out.begin(), out.end());
      outArg.push_back(0);
      char render[] = "--render", seconds[] = "--seconds", two[] = "2";
      char* renderArgv[] = {render, render, outArg.data(), seconds, two, arg.data(), nullptr};
      EXPECT_EQ(runRenderCommand(6, renderArgv), 0) << path;
      // A WAVE header and up to two seconds of 16-bit stereo at the default rate.
      std::error_code ec;
      EXPECT_GT(fs::file_size(wav, ec), 44u) << path;
      fs::remove(wav, ec);
    }
  }
}

// A song whose first row breaks: --render plays its rows until one comes round again.
TEST_F(OpenAndPlay, RenderPlaysASongThatBreaksInItsFirstRow) {
  ModuleBytes f(1168 + 1024);
  f.text(20, "!Scream!").u8(33, 1).fill(1040, 128, 99).u8(1040, 0).u8(1041, 0);
  for (int k = 0; k < 256; ++k) f.u8(1168 + 4 * k, 0xFF).u8(1168 + 4 * k + 2, 0xF0);
  f.u8(1168 + 2, 0xF3).u8(1168 + 3, 0);  // row 0, channel 1: break to the next entry
  fs::path dir = fs::temp_directory_path() / ("corpus_open_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string module = (dir / "jump.stm").string(), out = (dir / "jump.wav").string();
  std::ofstream(module, std::ios::binary).write(reinterpret_cast<const char*>(f.bytes().data()), f.size());
  std::vector<char> moduleArg(module.begin(), module.end()), outArg(out.begin(), out.end());
  moduleArg.push_back(0);
  outArg.push_back(0);
  char render[] = "--render", rate[] = "--rate", hz[] = "22050", seconds[] = "--seconds", five[] = "5";
  char* argv[] = {render, render, outArg.data(), rate, hz, seconds, five, moduleArg.data(), nullptr};
  EXPECT_EQ(runRenderCommand(8, argv), 0);
  // Speed 6 at 50 ticks per second: row 0 of entries 0 and 1, then entry 0 again ends it.
  EXPECT_EQ(fs::file_size(out), 44u + 4u * 5292u);
  fs::remove_all(dir);
}

}  // namespace
