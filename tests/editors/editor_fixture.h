#pragma once
// The editors' tests: a fresh song of a few channels in a small flat heap, default edit settings,
// the window map as at program start, Scroll Lock off, and a headless 132 x 34 screen for the
// dialogs some keys open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../engine/engine_fixture.h"
#include "../ui/ui_test_support.h"
#include "config/options.h"
#include "editors/editor_state.h"
#include "platform/text_screen.h"

class EditorTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    screen_.SetUpScreen();
    config::options = config::defaultOptions(config::OptionsProgram::tracker);
    platform::setScrollLock(false);
    for (int w = 0; w < MAX_CHANNELS; ++w) windowChannelMap[w] = uint8_t(w);
    songModified = false;
    makeSong(4);
  }
  void TearDown() override {
    platform::setScrollLock(false);
    screen_.TearDownScreen();
    EngineTest::TearDown();
  }
  void makeSong(int channels) {
    ASSERT_EQ(newSong(channels), kSongOk);
    state = EditorState{};
    resetEditorState(state);
  }
  TrackCell cell(int row) const { return getCell(state.track, row); }
  TrackCell cellOf(int pattern, int channel, int row) const { return getCell(patternTrack(pattern, channel), row); }

  // The headless screen set-up of the window environment's tests, without being a second test.
  struct Screen : uitest::Headless {
    void TestBody() override {}
    void SetUpScreen() { SetUp(); }
    void TearDownScreen() { TearDown(); }
  } screen_;
  EditorState state;
};

// Keys as a test writes them: each character of a string is its key.
inline std::vector<int> keysOf(const std::string& text) { return std::vector<int>(text.begin(), text.end()); }
