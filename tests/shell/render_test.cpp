// korvan --render: where a song ends, and that the file holds what a driver would play.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "../formats/format_fixture.h"
#include "engine/mixer.h"
#include "engine/player.h"
#include "engine/render.h"
#include "engine/song.h"
#include "formats/readers.h"
#include "formats/recognize.h"
#include "shell/commands.h"
#include "shell/song_end.h"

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

// A render into a device or a pipe writes straight into it: a temporary file renamed over it
// would replace the node itself (as root, /dev/null became a plain file). A pipe cannot take the
// header's final lengths, so that render fails, and the pipe stays a pipe.
TEST_F(RenderTest, DevicesAndPipesAreWrittenInPlace) {
  buildSong(1);
  ASSERT_EQ(writeKvs(path("s.kvs")), 0);
  const std::string pipe = path("out.pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  size_t received = 0;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    std::ifstream in(pipe, std::ios::binary);
    received = std::string(std::istreambuf_iterator<char>(in), {}).size();
    done = true;
  });
  EXPECT_EQ(renderMode({"korvan", "--render", pipe, "--seconds", "0.5", path("s.kvs")}), 1);
  // A reader still waiting for a writer (the render went elsewhere) gets one that writes nothing.
  while (!done) {
    if (int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
    std::this_thread::yield();
  }
  reader.join();
  EXPECT_EQ(received, 44u + 22050u * 4);
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_FALSE(std::filesystem::exists(pipe + ".korvan-save"));
}

TEST_F(RenderTest, BadArgumentsAndFailedLoads) {
  buildSong(1);
  ASSERT_EQ(writeKvs(path("s.kvs")), 0);
  for (std::vector<std::string> args : {
           std::vector<std::string>{"korvan", "--render", path("x.wav")},
           {"korvan", "--render", path("x.wav"), "--rate", "12", path("s.kvs")},
           {"korvan", "--render", path("x.wav"), "--format", "24s", path("s.kvs")},
           {"korvan", "--render", path("x.wav"), "--seconds", "-1", path("s.kvs")},
           {"korvan", "--render", path("x.wav"), path("s.kvs"), "extra"},
           {"korvan", "--render", path("x.wav"), path("missing.kvs")},
       }) {
    EXPECT_EQ(renderMode(args), 1) << args.back();
    EXPECT_FALSE(std::filesystem::exists(path("x.wav")));
  }
  EXPECT_EQ(renderMode({"korvan", "--render", path("no/such/x.wav"), path("s.kvs")}), 1);
}

}  // namespace
