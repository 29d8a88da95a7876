#pragma once
// The editors' tests that play: a real (silent) driver back end on a clock the test moves, the
// pitch table at 22,050 Hz and 16-bit stereo output; playRows lets the output run for about that
// many rows of the current speed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "editor_fixture.h"
#include "engine/driver_file.h"
#include "engine/mixer.h"
#include "engine/player.h"
#include "engine/sound_driver.h"
#include "platform/audio.h"

class SoundEditorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_EQ(pitchTableInit(22050), kSongOk);
    char dir[] = "/tmp/korvan-editor-sound-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    soundDir_ = dir;
    platform::setAudioClock(&clock_);
    const std::string path = soundDir_ + "/silent.drv";
    std::vector<uint8_t> image = driverfile::soundDriverImage(3, "silent", "Test");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    ASSERT_EQ(loadSoundDriver(path.c_str()), 0);
    ASSERT_EQ(setOutputFormat(true, true), 0);
  }
  void TearDown() override {
    setPlayback(false);
    unloadSoundDriver();
    platform::setAudioClock(nullptr);
    std::system(("rm -rf '" + soundDir_ + "'").c_str());
    pitchTableFree();
    EditorTest::TearDown();
  }
  void playRows(int rows) {
    uint32_t frames;
    {
      AudioLock lock;
      frames = uint32_t(player.samplesPerTick) * player.speed;
    }
    clock_.advance(uint64_t(frames) * rows);
    clock_.waitIdle();
  }
  std::string soundDir_;
  platform::ManualAudioClock clock_;
};
