// korvan --render: where a song ends, and that the file holds what a driver would play.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "../formats/format_fixture.h"
#include "engine/mixer.h"
#include "engine/player.h"
#include "engine/render.h"
#include "engine/model/effect_numbers.h"
#include "engine/model/song.h"
#include "formats/readers.h"
#include "formats/recognize.h"
#include "platform/process.h"
#include "shell/commands.h"
#include "shell/song_end.h"
#include "tests/save_temporaries.h"

namespace {

int renderMode(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  testing::internal::CaptureStderr();
  int rc = runRenderCommand(static_cast<int>(argv.size()), argv.data());
  testing::internal::GetCapturedStderr();
  return rc;
}

class RenderTest : public FormatTest {
 protected:
  // One channel, `entries` sequence entries each naming its own pattern, a looped sample
  // struck on the first row.
  void buildSong(int entries) {
    ASSERT_EQ(newSong(1), 0);
    ASSERT_EQ(setPatternCount(entries), 0);
    song.sequenceLength = static_cast<uint16_t>(entries);
    for (int e = 0; e < entries; ++e) song.sequence[e] = static_cast<uint8_t>(e);
    ASSERT_EQ(makeDistinctTracks(), 0);
    song.instrumentCount = 1;
    ASSERT_EQ(allocateInstrumentSample(1, 64), 0);
    for (int i = 0; i < 64; ++i) flatPointer(instrumentSlot(1).sample)[i] = uint8_t(i * 4 - 128);
    instrumentSlot(1).loopStart = 0;
    instrumentSlot(1).loopEnd = 64;
    instrumentSlot(1).volume = 64;
    setCell(patternTrack(0, 0), 0, 49, 1, 0, 0, 0);
  }
  uint32_t renderedFrames(const std::string& wav, uint32_t frameBytes) {
    Bytes b = load(wav);
    EXPECT_GE(b.size(), 44u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(le32At(b, 4), b.size() - 8);
    EXPECT_EQ(le32At(b, 40), b.size() - 44);
    return static_cast<uint32_t>((b.size() - 44) / frameBytes);
  }
};

TEST(SongEndWatch, RowsThatEndTheSong) {
  Song saved = song;
  song = Song{};
  song.channelCount = 1;
  song.sequenceLength = 2;
  SongEndWatch w;
  w.reset();
  for (int r = 0; r < 64; ++r) EXPECT_FALSE(w.rowStarted(0, r));
  EXPECT_TRUE(w.rowStarted(0, 10));              // back without a loop command: a jump
  w.reset();
  EXPECT_FALSE(w.rowStarted(0, 0));
  EXPECT_TRUE(w.rowStarted(0, 0));               // the row again: a break to itself
  song.trackCount = 0;                           // (getCell of a missing track is empty)
  w.reset();
  for (int r = 0; r < 64; ++r) EXPECT_FALSE(w.rowStarted(0, r));
  EXPECT_FALSE(w.rowStarted(1, 32));             // a break into a new entry
  EXPECT_TRUE(w.rowStarted(0, 0));               // the wrap to the first entry
  w.reset();
  EXPECT_FALSE(w.rowStarted(0, 0));
  EXPECT_FALSE(w.rowStarted(1, 0));
  EXPECT_TRUE(w.rowStarted(0, 0));               // a jump back to a played row
  song = saved;
}

TEST_F(RenderTest, LoopsThatNeverEndAreCut) {
  // Row 1 loops back to row 0 whatever the count: two rows for ever. The watch lets a loop go
  // back 256 times and then calls the song over.
  buildSong(1);
  setCell(patternTrack(0, 0), 1, -1, -1, -1, 15, 0x0601);
  SongEndWatch w;
  w.reset();
  int rows = 0;
  bool ended = false;
  while (!ended && rows < 10000) ended = w.rowStarted(0, rows++ % 2);
  EXPECT_TRUE(ended);
  EXPECT_EQ(rows, 2 * 257 + 1);
}

TEST_F(RenderTest, StopsWhenTheSongHasPlayedOnce) {
  buildSong(2);
  ASSERT_EQ(writeKvs(path("s.kvs")), 0);
  ASSERT_EQ(renderMode({"korvan", "--render", path("a.wav"), path("s.kvs")}), 0);
  // 2 patterns x 64 rows x 6 ticks x 882 frames (50 ticks a second at 44,100 Hz).
  EXPECT_EQ(renderedFrames("a.wav", 4), 2u * 64 * 6 * 882);

  // A break at row 15 of the second entry to row 60 of the first would replay played rows: the
  // song ends at that row tick; a pattern loop in between does not end it.
  ASSERT_EQ(loadModuleFile(path("s.kvs")), 0);
  setCell(patternTrack(0, 0), 2, -1, -1, -1, 15, 0x0600);  // loop start at row 2
  setCell(patternTrack(0, 0), 3, -1, -1, -1, 15, 0x0601);  // back once
  setCell(patternTrack(1, 0), 15, -1, -1, -1, 12, 0);      // jump to entry 0
  ASSERT_EQ(writeKvs(path("j.kvs")), 0);
  ASSERT_EQ(renderMode({"korvan", "--render", path("b.wav"), "--format", "8m", "--rate", "22050",
                        path("j.kvs")}),
            0);
  // At 22,050 Hz a tick is 441 frames; rows 0-3, 2-63 of entry 0 and 0-15 of entry 1.
  EXPECT_EQ(renderedFrames("b.wav", 1), (4u + 62 + 16) * 6 * 441);
  Bytes b = load("b.wav");
  EXPECT_EQ(le16At(b, 22), 1);   // mono
  EXPECT_EQ(le32At(b, 24), 22050u);
  EXPECT_EQ(le16At(b, 34), 8);

  ASSERT_EQ(renderMode({"korvan", "--render", path("c.wav"), "--seconds", "1.5", "--format", "16m",
                        path("s.kvs")}),
            0);
  EXPECT_EQ(renderedFrames("c.wav", 2), 66150u);
}

// A song whose only entry breaks back to its own row 0 on that row plays the row once.
TEST_F(RenderTest, TheOneRowSongPlaysOneRow) {
  for (auto [effect, parameter] : {std::pair{14, 0}, std::pair{12, 0}}) {
    buildSong(1);
    setCell(patternTrack(0, 0), 0, 49, 1, 0, effect, parameter);
    ASSERT_EQ(writeKvs(path("one.kvs")), 0);
    ASSERT_EQ(renderMode({"korvan", "--render", path("one.wav"), path("one.kvs")}), 0);
    EXPECT_EQ(renderedFrames("one.wav", 4), 6u * 882) << "effect " << effect;
  }
}

TEST_F(RenderTest, BytesAreThoseOfTheDriversFillRoutine) {
  buildSong(1);
  ASSERT_EQ(writeKvs(path("s.kvs")), 0);
  ASSERT_EQ(renderMode({"korvan", "--render", path("a.wav"), "--boost", "100", path("s.kvs")}), 0);
  Bytes wav = load("a.wav");
  // The same song through mixCallback itself.
  ASSERT_EQ(loadModuleFile(path("s.kvs")), 0);
  ASSERT_EQ(pitchTableInit(44100), 0);
  buildPitchTable(44100);
  selectOutputStage(true, true);
  armVoices(song.channelCount);
  applyPanning(song.monoOutput != 0);
  restartSong();
  renderReset();
  Bytes direct(wav.size() - 44);
  ASSERT_EQ(renderFrames(direct.data(), static_cast<uint32_t>(direct.size() / 4)), 0);
  EXPECT_TRUE(Bytes(wav.begin() + 44, wav.end()) == direct);
  pitchTableFree();
}

// Renders one after another in one process: each plays as a render of its own would, whatever
// the one before left in the voices' memories or set as the boost.
TEST_F(RenderTest, ARenderDoesNotHearTheRenderBeforeIt) {
  buildSong(2);
  setCell(patternTrack(0, 0), 1, -1, -1, -1, kFxVolumeSlide, 0);  // slides by the remembered value
  setCell(patternTrack(0, 0), 2, -1, -1, -1, kFxVibrato, 0);
  setCell(patternTrack(1, 0), 0, 30, 1, 0, kFxVolumeSlide, 0x0003);
  ASSERT_EQ(writeKvs(path("b.kvs")), 0);
  buildSong(1);
  setCell(patternTrack(0, 0), 0, 49, 1, 20, kFxVolumeSlide, 0x0500);
  setCell(patternTrack(0, 0), 1, -1, -1, -1, kFxVibrato, 0x0C0F);
  ASSERT_EQ(writeKvs(path("a.kvs")), 0);
  const std::vector<std::string> b = {"korvan", "--render", path("b1.wav"), "--format", "8m", path("b.kvs")};
  ASSERT_EQ(renderMode(b), 0);
  ASSERT_EQ(renderMode({"korvan", "--render", path("a.wav"), "--format", "8m", "--boost", "200", path("a.kvs")}), 0);
  std::vector<std::string> again = b;
  again[2] = path("b2.wav");
  ASSERT_EQ(renderMode(again), 0);
  EXPECT_TRUE(load("b1.wav") == load("b2.wav"));
}

// A render into a device or a pipe writes straight into it: a temporary file renamed over it
// would replace the node itself (as root, /dev/null became a plain file). A pipe cannot be sought
// back to, so its header gives the streaming lengths (0xFFFFFFFF), and the pipe stays a pipe.
TEST_F(RenderTest, DevicesAndPipesAreWrittenInPlace) {
  buildSong(1);
  ASSERT_EQ(writeKvs(path("s.kvs")), 0);
  const std::string pipe = path("out.pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string received;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    std::ifstream in(pipe, std::ios::binary);
    received = std::string(std::istreambuf_iterator<char>(in), {});
    done = true;
  });
  EXPECT_EQ(renderMode({"korvan", "--render", pipe, "--seconds", "0.5", path("s.kvs")}), 0);
  // A reader still waiting for a writer (the render went elsewhere) gets one that writes nothing.
  while (!done) {
    if (int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
    std::this_thread::yield();
  }
  reader.join();
  ASSERT_EQ(received.size(), 44u + 22050u * 4);
  Bytes header(received.begin(), received.begin() + 44);
  EXPECT_EQ(le32At(header, 4), 0xFFFFFFFFu);
  EXPECT_EQ(le32At(header, 40), 0xFFFFFFFFu);
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_TRUE(saveTemporaries(path("")).empty());
}

// "-" streams the WAVE to standard output with the streaming lengths; the sound is the file's.
TEST_F(RenderTest, StandardOutputGetsAWaveStream) {
  buildSong(1);
  ASSERT_EQ(writeKvs(path("s.kvs")), 0);
  ASSERT_EQ(renderMode({"korvan", "--render", path("a.wav"), "--seconds", "0.5", path("s.kvs")}), 0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(renderMode({"korvan", "--render", "-", "--seconds", "0.5", path("s.kvs")}), 0);
  std::string streamed = testing::internal::GetCapturedStdout();
  Bytes file = load("a.wav");
  ASSERT_EQ(streamed.size(), file.size());
  Bytes stream(streamed.begin(), streamed.end());
  EXPECT_EQ(le32At(stream, 4), 0xFFFFFFFFu);
  EXPECT_EQ(le32At(stream, 40), 0xFFFFFFFFu);
  EXPECT_TRUE(std::equal(file.begin() + 8, file.begin() + 40, stream.begin() + 8));
  EXPECT_TRUE(std::equal(file.begin() + 44, file.end(), stream.begin() + 44));
}

// A name ending in .flac gives a FLAC file of the same sound (decoded by sox where it is).
TEST_F(RenderTest, FlacFilesHoldTheSameSound) {
  buildSong(1);
  ASSERT_EQ(writeKvs(path("s.kvs")), 0);
  for (const char* format : {"16s", "8m"}) {
    ASSERT_EQ(renderMode({"korvan", "--render", path("a.wav"), "--format", format, "--seconds", "0.5",
                          path("s.kvs")}),
              0);
    ASSERT_EQ(renderMode({"korvan", "--render", path("a.FLAC"), "--format", format, "--seconds",
                          "0.5", path("s.kvs")}),
              0)
        << "is libsndfile installed?";
    Bytes flac = load("a.FLAC");
    ASSERT_GE(flac.size(), 4u);
    EXPECT_EQ(std::string(flac.begin(), flac.begin() + 4), "fLaC");
    EXPECT_TRUE(saveTemporaries(path("")).empty());
    int exitCode = -1;
    std::string output;
    platform::SpawnOptions options;
    options.output = &output;
    if (platform::spawnAndWait({"sox", path("a.FLAC"), "-t", "wav", path("back.wav")}, exitCode,
                               options) != 0 || exitCode != 0)
      continue;
    Bytes wave = load("a.wav"), back = load("back.wav");
    ASSERT_GE(back.size(), 44u);
    EXPECT_TRUE(Bytes(wave.begin() + 44, wave.end()) == Bytes(back.end() - (wave.size() - 44), back.end()))
        << format;
  }
}

// --stems DIR: one more file per channel, each with the other channels muted.
TEST_F(RenderTest, StemsHoldOneChannelEach) {
  buildSong(1);
  ASSERT_EQ(setChannelCount(3), 0);
  ASSERT_EQ(makeDistinctTracks(), 0);
  setCell(patternTrack(0, 0), 0, 49, 1, 0, 0, 0);
  setCell(patternTrack(0, 2), 0, 61, 1, 0, 0, 0);  // channel 3 plays too; channel 2 is silent
  ASSERT_EQ(writeKvs(path("s.kvs")), 0);
  std::filesystem::create_directories(path("stems"));
  ASSERT_EQ(renderMode({"korvan", "--render", path("mix.wav"), "--format", "16m", "--stems",
                        path("stems"), "--seconds", "0.2", path("s.kvs")}),
            0);
  std::vector<Bytes> stems;
  for (const char* name : {"stems/channel01.wav", "stems/channel02.wav", "stems/channel03.wav"}) {
    stems.push_back(load(name));
    EXPECT_EQ(stems.back().size(), load("mix.wav").size()) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(path("stems/channel04.wav")));
  auto silent = [](const Bytes& b) {  // 16-bit points all 0, as a signed WAVE's silence is
    return std::all_of(b.begin() + 44, b.end(), [](uint8_t x) { return x == 0; });
  };
  EXPECT_FALSE(silent(stems[0]));
  EXPECT_TRUE(silent(stems[1]));
  EXPECT_FALSE(silent(stems[2]));
  EXPECT_FALSE(stems[0] == stems[2]);
}

// A song with nothing to play renders the silence of each WAVE format: signed 16-bit 0, unsigned
// 8-bit 128.
TEST_F(RenderTest, SilenceIsTheSilenceOfTheFormat) {
  buildSong(1);
  setCell(patternTrack(0, 0), 0, 0, 0, 0, 0, 0);  // the one note gone
  ASSERT_EQ(writeKvs(path("quiet.kvs")), 0);
  for (auto [format, silence] : {std::pair{"16s", 0}, std::pair{"16m", 0}, std::pair{"8s", 128}, std::pair{"8m", 128}}) {
    ASSERT_EQ(renderMode({"korvan", "--render", path("quiet.wav"), "--format", format, "--seconds", "0.1",
                          path("quiet.kvs")}),
              0);
    const Bytes wav = load("quiet.wav");
    ASSERT_GT(wav.size(), 44u + 4000) << format;
    EXPECT_TRUE(std::all_of(wav.begin() + 44, wav.end(), [&](uint8_t b) { return b == silence; })) << format;
  }
}

// SIGTERM or SIGINT in the middle of a render ends korvan as the signal does and removes the
// temporary file; the target never appears.
TEST_F(RenderTest, ASignalDuringARenderRemovesTheTemporaryFile) {
  // 255 entries of 64 rows at speed 31 and 13 ticks a second: hours of song.
  buildSong(255);
  for (int p = 0; p < 255; ++p) setCell(patternTrack(p, 0), 0, 49, 1, 0, 16, 31 * 256 + 13);
  ASSERT_EQ(writeKvs(path("long.kvs")), 0);
  const std::string korvan = std::string(KORVAN_BIN_DIR) + "/korvan";
  const std::string out = path("long.wav");
  // The render's temporary beside it, "" while there is none.
  auto temporary = [this] {
    for (const auto& e : std::filesystem::directory_iterator(path("")))
      if (e.path().filename().string().rfind(".long.wav.korvan-", 0) == 0) return e.path().string();
    return std::string();
  };
  for (int signal : {SIGTERM, SIGINT}) {
    std::vector<std::string> args = {korvan, "--render", out, "--format", "8m", "--rate", "4000",
                                     "--seconds", "86400", path("long.kvs")};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, korvan.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    while (temporary().empty()) std::this_thread::yield();
    ::kill(pid, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(temporary(), "") << signal;
    EXPECT_FALSE(std::filesystem::exists(out)) << signal;
  }
}

// A command line the render cannot take ends with exit code 2 and says which option is wrong
// and what it takes; a module that does not load, or an output that cannot be made, with 1.
TEST_F(RenderTest, BadArgumentsAndFailedLoads) {
  buildSong(1);
  ASSERT_EQ(writeKvs(path("s.kvs")), 0);
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;
  } cases[] = {
      {{path("x.wav")}, 2, "usage: korvan --render"},
      {{path("x.wav"), "--rate", "96000", path("s.kvs")}, 2, "--rate takes 4000 to 65535 (Hz), not 96000"},
      {{path("x.wav"), "--rate", "12", path("s.kvs")}, 2, "--rate takes 4000 to 65535"},
      {{path("x.wav"), "--format", "24s", path("s.kvs")}, 2, "--format takes 8m, 8s, 16m or 16s, not 24s"},
      {{path("x.wav"), "--seconds", "-1", path("s.kvs")}, 2, "--seconds takes more than 0 up to 86400"},
      {{path("x.wav"), "--boost", "x", path("s.kvs")}, 2, "--boost takes 0 to 100000, not x"},
      {{path("x.wav"), path("s.kvs"), "--rate"}, 2, "--rate needs a value"},
      {{path("x.wav"), "--loud", path("s.kvs")}, 2, "unknown option --loud"},
      {{path("x.wav"), path("s.kvs"), "extra"}, 2, "one module only"},
      {{path("x.wav"), "--stems", path("none"), path("s.kvs")}, 2, "--stems needs an existing folder"},
      {{path("x.wav"), path("missing.kvs")}, 1, "Can't open"},
      {{path("no/such/x.wav"), path("s.kvs")}, 1, "Can't save " + path("no/such/x.wav") + ": No such file"},
  };
  for (Case& c : cases) {
    c.args.insert(c.args.begin(), {"korvan", "--render"});
    std::vector<char*> argv;
    for (std::string& a : c.args) argv.push_back(a.data());
    testing::internal::CaptureStderr();
    int rc = runRenderCommand(static_cast<int>(argv.size()), argv.data());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, c.code) << c.message;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(path("x.wav")));
  }
}

}  // namespace
