// The audio path never allocates, frees or takes a lock but the audio lock: a song plays through
// the silent driver while the song is edited the ways the editors edit it, and the allocator and
// the lock functions count what the audio thread does under the audio lock. The operations that
// free or move tracks and samples stop the output first.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/driver_file.h"
#include "engine/sound_driver.h"
#include "formats/load.h"
#include "formats/readers.h"
#include "formats/recognize.h"
#include "platform/audio.h"
#include "song_builder.h"
#include "tests/engine/audio_watch.h"
#include "engine/model/song_invariants.h"

namespace fs = std::filesystem;

namespace {

class AudioSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    heapShutdown();
    setenv("KORVAN_XMS_KB", "65536", 1);
    ASSERT_EQ(heapInit(), kHeapOk);
    song = Song{};
    ASSERT_EQ(pitchTableInit(22050), kSongOk);
    char pattern[] = "/tmp/korvan-audio-safety-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    platform::setAudioClock(&clock_);
    const std::string driver = dir_ + "/silent.drv";
    std::vector<uint8_t> image = driverfile::soundDriverImage(kDriverStereo | kDriver16Bit, "silent", "Silent");
    std::ofstream(driver, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    ASSERT_EQ(loadSoundDriver(driver.c_str()), 0);
    buildPitchTable(uint16_t(soundSampleRate()));
    ASSERT_EQ(setOutputFormat(true, true), 0);
  }
  void TearDown() override {
    audiowatch::stop();
    unloadSoundDriver();
    platform::setAudioClock(nullptr);
    clearSong();
    pitchTableFree();
    heapShutdown();
    fs::remove_all(dir_);
  }

  // Lets the silent driver play `buffers` buffers and waits until it has.
  void play(int buffers) {
    clock_.advance(uint64_t(buffers) * 1024);
    clock_.waitIdle();
  }
  void startPlaying() {
    restartSong();
    ASSERT_EQ(setPlayback(true), 0);
    play(2);
  }

  // Four channels, three patterns of their own tracks, cells of every effect with random
  // parameters, three samples (looped, one-shot, tiny) and a slot that names no sample.
  void buildBusySong(uint32_t seed) {
    buildSong(4, 3, {0, 1, 2, 1, 0});
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    std::vector<int> wave(4000);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = int(i * 7 % 256);
    setSample(1, wave, 1000, 4000);
    setSample(2, flat(900, 100));
    setSample(3, flat(3, 200), 0, 3);
    std::strcpy(instrumentSlot(4).name, "no sample");
    for (int t = 1; t < song.trackCount; ++t)
      for (int r = 0; r < kRowsPerTrack; ++r) {
        int note = pick(4) == 0 ? 0 : pick(10) == 0 ? kNoteKeyOff : 1 + pick(96);
        setCell(t, r, note, pick(6), pick(66), pick(24), int32_t(rng() & 0xFFFF));
      }
    countInstruments();
  }

  std::string dir_;
  platform::ManualAudioClock clock_;
};

// Edits the editors make while the song plays, each followed by two buffers of playback.
void editWhilePlaying(std::mt19937& rng, const std::function<void(int)>& play) {
  auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
  const std::vector<std::function<void()>> edits = {
      [&] { setCell(pick(song.trackCount), pick(64), 1 + pick(96), 1 + pick(4), pick(66), pick(24), pick(65536)); },
      [&] { insertRow(pick(song.trackCount), pick(64)); },
      [&] { deleteRow(pick(song.trackCount), pick(64)); },
      [&] { clearRows(pick(song.trackCount), pick(64), 1 + pick(16)); },
      [&] {
        setPatternTrack(pick(song.patternCount), pick(song.channelCount), uint16_t(pick(song.trackCount)));
        refreshVoiceTracks();
      },
      [&] { setPlayPosition(pick(song.sequenceLength), pick(64)); },
      [&] { skipToNextPattern(); },
      [&] { skipToPreviousPattern(); },
      [&] { setChannelMute(pick(song.channelCount), pick(2) == 0); },
      [&] { setCellAtPlayPosition(pick(song.channelCount), 1 + pick(96), 1, -1, -1, -1); },
      [&] { setChannelCount(song.channelCount); },  // the same count moves nothing: playback goes on
      [&] {
        // A preview takes over the output, then the song takes it back.
        ASSERT_EQ(playInstrument(1 + pick(3), pick(96)), 0);
        play(1);
        ASSERT_EQ(setPlayback(true), 0);
      },
  };
  for (int i = 0; i < 200; ++i) {
    edits[size_t(pick(int(edits.size())))]();
    ASSERT_TRUE(soundOutputRunning());
    play(2);
    ASSERT_EQ(invariants::songInvariantFault(), "");
  }
}

void expectNothingCounted(int minimumWindows) {
  audiowatch::Counts c = audiowatch::counts();
  EXPECT_EQ(c.allocations, 0u) << "the audio path allocated";
  EXPECT_EQ(c.frees, 0u) << "the audio path freed memory";
  EXPECT_EQ(c.otherLocks, 0u) << "the audio path took another lock";
  // The watch saw the callbacks at all.
  EXPECT_GE(c.audioWindows, uint64_t(minimumWindows));
}

TEST_F(AudioSafetyTest, EditingWhilePlayingNeitherAllocatesNorLocks) {
  buildBusySong(18);
  startPlaying();
  std::mt19937 rng(7);
  audiowatch::start();
  editWhilePlaying(rng, [this](int b) { play(b); });
  audiowatch::stop();
  expectNothingCounted(400);
}

TEST_F(AudioSafetyTest, CorpusModulesPlayWithoutAllocating) {
  const fs::path corpus = KORVAN_CORPUS;
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int played = 0;
  std::mt19937 rng(3);
  for (const char* format : {"mod", "s3m", "stm", "mtm", "669", "okt", "med"}) {
    if (!fs::is_directory(corpus / format)) continue;
    for (const auto& entry : fs::directory_iterator(corpus / format)) {
      SCOPED_TRACE(entry.path().string());
      if (loadModuleFile(entry.path().string()) != 0) continue;
      startPlaying();
      audiowatch::start();
      play(24);
      for (int i = 0; i < 4; ++i) {
        setCellAtPlayPosition(int(rng() % song.channelCount), 1 + int(rng() % 96), 1, -1, -1, -1);
        setPlayPosition(int(rng() % song.sequenceLength), int(rng() % 64));
        play(4);
      }
      audiowatch::stop();
      expectNothingCounted(40);
      ++played;
    }
  }
  EXPECT_GT(played, 10);
}

// Every operation that frees or moves tracks or samples stops the output before it does, and
// leaves a consistent song behind.
TEST_F(AudioSafetyTest, OperationsThatMoveMemoryStopPlayback) {
  const std::string sampleFile = dir_ + "/drum.raw";
  std::ofstream(sampleFile, std::ios::binary) << std::string(700, '\x20');
  // A module to open: the busy song as a file (a file that fails to open leaves the song, and
  // its playback, alone).
  const std::string moduleFile = dir_ + "/busy.kvs";
  buildBusySong(5);
  ASSERT_EQ(writeKvs(moduleFile), 0);
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const std::vector<Case> cases = {
      {"more channels", [] { ASSERT_EQ(setChannelCount(6), kSongOk); }},
      {"fewer channels", [] { ASSERT_EQ(setChannelCount(2), kSongOk); }},
      {"optimize tracks", [] { optimizeTracks(); }},
      {"delete instrument", [] { deleteInstrument(1); }},
      {"load instrument", [&] { ASSERT_EQ(loadInstrumentSample(2, sampleFile, 8363, 64, 0, 0), kSongOk); }},
      {"new sample memory", [] { ASSERT_EQ(allocateInstrumentSample(3, 5000), kSongOk); }},
      {"distinct tracks", [] { ASSERT_EQ(makeDistinctTracks(), kSongOk); }},
      {"clear song", [] { clearSong(); }},
      {"new song", [] { ASSERT_EQ(newSong(8), kSongOk); }},
      {"open module", [&] { ASSERT_EQ(loadModuleFile(moduleFile), 0); }},
  };
  audiowatch::start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    buildBusySong(5);
    startPlaying();
    ASSERT_TRUE(soundOutputRunning());
    c.run();
    EXPECT_FALSE(soundOutputRunning());
    EXPECT_EQ(invariants::songInvariantFault(), "");
    // A preview of the sample that goes away stops as well.
    buildBusySong(6);
    ASSERT_EQ(playInstrument(1, 40), 0);
    play(2);
    c.run();
    EXPECT_FALSE(soundOutputRunning());
  }
  audiowatch::stop();
  expectNothingCounted(20);
}

}  // namespace
