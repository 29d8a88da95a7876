#pragma once
// The play screen on the silent driver, whose clock moves only when the test moves it: the menus
// built, the play screen installed, the windows showing channels 0 to 15, a headless screen.
#include <gtest/gtest.h>

#include <string>

#include "config/options.h"
#include "editors/editor_state.h"
#include "engine/sound_driver.h"
#include "platform/audio.h"
#include "shell/main_menu.h"
#include "shell/play_screen.h"
#include "tests/engine/song_builder.h"
#include "tests/ui/ui_test_support.h"

class PlayScreenFixture : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    platform::setAudioClock(&clock_);
    ui_.SetUp();
    config::options = config::defaultOptions(config::OptionsProgram::tracker);
    ASSERT_EQ(loadSoundDriver((std::string(KORVAN_BIN_DIR) + "/silent.drv").c_str()), 0);
    setSampleRate(22050);
    buildPitchTable(22050);
    setOutputFormat(true, true);
    buildMainMenu();
    installPlayScreen();
    for (int i = 0; i < MAX_CHANNELS; ++i) windowChannelMap[i] = uint8_t(i);
  }
  void TearDown() override {
    unloadSoundDriver();
    platform::setAudioClock(nullptr);
    ui_.TearDown();
    PlayerFixture::TearDown();
  }
  platform::ManualAudioClock clock_;
  struct : uitest::Headless {
    void TestBody() override {}
    using uitest::Headless::SetUp;
    using uitest::Headless::TearDown;
  } ui_;
};
