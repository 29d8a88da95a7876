// Letting go of a note key: the preview it started stops, the note it recorded gets a key-off,
// through a real (silent) driver back end on a clock the test moves.
#include "editors/note_release.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "editor_fixture.h"
#include "editors/track_editor.h"
#include "engine/driver_file.h"
#include "engine/mixer.h"
#include "engine/player.h"
#include "engine/sound_driver.h"
#include "platform/audio.h"
#include "platform/keyboard.h"

namespace {

class NoteReleaseTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_EQ(pitchTableInit(22050), kSongOk);
    platform::setAudioClock(&clock_);
    // The silent device, from a driver file that is gone again once it is loaded. The file is
    // this process's own: the tests run side by side, and one would remove the other's.
    const std::string driver = ::testing::TempDir() + "note_release_silent." + std::to_string(::getpid()) + ".drv";
    const std::vector<uint8_t> bytes = driverfile::soundDriverImage(3, "silent", "Test");
    std::ofstream(driver, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const int loaded = loadSoundDriver(driver.c_str());
    std::remove(driver.c_str());
    ASSERT_EQ(loaded, 0);
    ASSERT_EQ(setOutputFormat(true, true), 0);
    freshSong();
    config::options.PlayInstOnEdit = true;
  }
  // Two channels and an instrument with a sample to preview.
  void freshSong() {
    makeSong(2);
    ASSERT_EQ(allocateInstrumentSample(1, 4000), kSongOk);
    instrumentSlot(1).volume = 64;
    state.activeInstrument = 1;
  }
  void TearDown() override {
    noteReleaseForget();
    platform::setKeyReleaseHandler(nullptr);
    stopInstrument();
    setPlayback(false);
    unloadSoundDriver();
    platform::setAudioClock(nullptr);
    pitchTableFree();
    EditorTest::TearDown();
  }
  // A note key as the screen reads it, from a front end that gave it a position's character.
  void press(uint16_t code, uint8_t byPosition = 0) {
    platform::keyQueueClear();
    platform::keyQueuePush(code, byPosition);
    platform::keyQueuePop();
    handleTrackKey(state, code);
  }
  platform::ManualAudioClock clock_;
};

TEST_F(NoteReleaseTest, ReleasingTheNoteKeyStopsItsPreview) {
  struct Case {
    const char* what;
    bool setting;
    uint16_t pressed;
    uint8_t pressedAt;
    uint16_t released;
    uint8_t releasedAt;
    bool stillPlaying;
  } cases[] = {
      {"the same key", true, 'y', 0, 'y', 0, false},
      {"the same position on another layout", true, 'z', 'y', 'z', 'y', false},
      {"another key", true, 'y', 0, 'x', 0, true},
      {"the setting off", false, 'y', 0, 'y', 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config::options.KeyReleaseEndsNote = c.setting;
    platform::setKeyReleaseHandler(nullptr);
    freshSong();
    press(c.pressed, c.pressedAt);
    ASSERT_TRUE(soundOutputRunning());
    platform::keyReleased(c.released, c.releasedAt);
    platform::deliverKeyReleases();
    EXPECT_EQ(soundOutputRunning(), c.stillPlaying);
    stopInstrument();
    noteReleaseForget();
  }
}

TEST_F(NoteReleaseTest, ReleasingARecordedNoteKeyWritesAKeyOffWhereItIsHeard) {
  config::options.KeyReleaseEndsNote = true;
  restartSong();
  ASSERT_EQ(setPlayback(true), 0);
  clock_.advance(1024 + 512);
  clock_.waitIdle();
  state.realtime = true;
  press('y');
  EXPECT_EQ(getCell(patternTrack(0, 0), 0).note, 37);
  // Two rows later (six ticks of 22050 / 50 frames each at speed 6: a row is 2,646 frames).
  clock_.advance(2 * 2646);
  clock_.waitIdle();
  platform::keyReleased('y', 0);
  platform::deliverKeyReleases();
  state.realtime = false;
  bool keyOff = false;
  for (int row = 1; row < 4; ++row) keyOff |= getCell(patternTrack(0, 0), row).note == kNoteKeyOff;
  EXPECT_TRUE(keyOff);
  // A second release finds nothing held.
  platform::keyReleased('y', 0);
  platform::deliverKeyReleases();
  int keyOffs = 0;
  for (int row = 0; row < 64; ++row) keyOffs += getCell(patternTrack(0, 0), row).note == kNoteKeyOff;
  EXPECT_EQ(keyOffs, 1);
}

}  // namespace
