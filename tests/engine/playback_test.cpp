// Song playback and previews through a real driver back end: what the WAVE driver records is
// what the headless renderer gives for the same song.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/driver_file.h"
#include "engine/render.h"
#include "engine/sound_driver.h"
#include "platform/audio.h"
#include "song_builder.h"

namespace {

class PlaybackTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    char pattern[] = "/tmp/korvan-playback-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    platform::setAudioClock(&clock_);
    buildSong(2, 1, {0});
    std::vector<int> bytes(3000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = int(i * 37 % 256);
    setSample(1, bytes, 100, 3000);
    put(0, 0, 0, 49, 1, 0, 1, 3 * 128 + 7);
    put(0, 1, 0, 37, 1, 40, 11, 0x0002);
    put(0, 0, 8, 61, 1, 0, 5, 0x0608);
  }
  void TearDown() override {
    unloadSoundDriver();
    platform::setAudioClock(nullptr);
    unsetenv("KORVAN_WAVE_FILE");
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir_;
    PlayerFixture::TearDown();
  }
  void loadDriver(uint8_t flags, const char* backEnd) {
    std::string path = dir_ + "/test.drv";
    std::vector<uint8_t> image = driverfile::soundDriverImage(flags, backEnd, "Test");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    ASSERT_EQ(loadSoundDriver(path.c_str()), 0);
    ASSERT_EQ(setOutputFormat(flags & kDriverStereo, flags & kDriver16Bit), 0);
  }
  // Plays the song from its start for `frames` frames through the WAVE driver in the format of
  // `flags`; the file it recorded.
  std::vector<uint8_t> recordPlayback(uint8_t flags, uint32_t frames) {
    const std::string wav = dir_ + "/song.wav";
    setenv("KORVAN_WAVE_FILE", wav.c_str(), 1);
    loadDriver(flags, "wave");
    restartSong();
    EXPECT_EQ(setPlayback(true), 0);
    clock_.advance(frames);
    clock_.waitIdle();
    EXPECT_EQ(setPlayback(false), 0);
    unloadSoundDriver();
    std::ifstream in(wav, std::ios::binary);
    std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    unlink(wav.c_str());
    return file;
  }
  std::string dir_;
  platform::ManualAudioClock clock_;
};

TEST_F(PlaybackTest, WaveDriverRecordsWhatTheRendererGives) {
  for (uint8_t flags : {3, 0}) {
    SCOPED_TRACE(int(flags));
    const std::vector<uint8_t> file = recordPlayback(flags, 6 * 1024);
    const size_t bytes = 6 * 1024 * outputFrameBytes();
    ASSERT_EQ(file.size(), 44 + bytes);
    restartSong();
    renderReset();
    std::vector<uint8_t> rendered(bytes);
    ASSERT_EQ(renderFrames(rendered.data(), 6 * 1024), kSongOk);
    EXPECT_TRUE(std::equal(rendered.begin(), rendered.end(), file.begin() + 44));
    EXPECT_GT(std::set<uint8_t>(rendered.begin(), rendered.end()).size(), 50u);  // the song sounds
  }
}

// Muted channels go on playing in silence, and a driver hears the silence of its format: 0 for
// signed 16-bit words, 128 for unsigned 8-bit bytes.
TEST_F(PlaybackTest, DriversHearSilenceAsTheirFormatsSilence) {
  for (auto [flags, silence] : {std::pair<uint8_t, uint8_t>{3, 0}, {2, 0}, {1, 128}, {0, 128}}) {
    SCOPED_TRACE(int(flags));
    for (int c = 0; c < 2; ++c) setChannelMute(c, false);
    const std::vector<uint8_t> file = recordPlayback(flags, 3 * 1024);
    for (int c = 0; c < 2; ++c) setChannelMute(c, true);
    ASSERT_EQ(file.size(), 44 + 3 * 1024 * outputFrameBytes());
    EXPECT_TRUE(std::all_of(file.begin() + 44, file.end(), [&](uint8_t b) { return b == silence; }));
  }
}

TEST_F(PlaybackTest, PreviewTakesOverTheOutputAndRecordingFindsThePlayedRow) {
  loadDriver(3, "silent");
  restartSong();
  ASSERT_EQ(setPlayback(true), 0);
  clock_.advance(1024 + 512);
  clock_.waitIdle();
  // Mixed: 3,072 frames (row 1 began at frame 2,646, 15 frames of its tick are left). Heard:
  // frame 1,536, tick 3 of row 0. Latency 2,048 − 512 + 15 − 441 = 1,110 frames, ⌊1,110 ÷ 441⌉ =
  // 3 ticks back from row 1 tick 0: row 0.
  setCellAtPlayPosition(1, 50, -1, -1, -1, -1);
  // Note 50 replaces the 37 from SetUp in row 0; row 1, already mixed but not yet heard, stays
  // empty.
  EXPECT_EQ(getCell(patternTrack(0, 1), 0).note, 50);
  EXPECT_EQ(getCell(patternTrack(0, 1), 1).note, 0);
  // Called while the song still plays, without stopping it first.
  ASSERT_EQ(playInstrument(1, 48), 0);
  EXPECT_TRUE(soundOutputRunning());
  clock_.advance(2048);
  clock_.waitIdle();
  // The sample loops from 100 to 3,000, so the preview cannot run out by itself.
  EXPECT_TRUE(previewVoice.playing);
  stopInstrument();
  EXPECT_FALSE(soundOutputRunning());
}

}  // namespace
