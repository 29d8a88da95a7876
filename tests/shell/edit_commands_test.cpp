// Song -> Edit with the real play screen: F6 in the track editor records through the embedded
// play screen, on the silent driver whose clock moves only when the test moves it.
#include "shell/edit_commands.h"

#include <gtest/gtest.h>

#include "config/options.h"
#include "editors/editing_screen.h"
#include "editors/editor_keys.h"
#include "editors/editor_state.h"
#include "engine/sound_driver.h"
#include "platform/audio.h"
#include "shell/main_loop.h"
#include "shell/main_menu.h"
#include "shell/play_screen.h"
#include "tests/engine/song_builder.h"
#include "tests/shell/play_screen_fixture.h"
#include "tests/ui/ui_test_support.h"

using uitest::then;

namespace {

class EditCommandsTest : public PlayScreenFixture {
 protected:
  void SetUp() override {
    PlayScreenFixture::SetUp();
    installEditCommands();
    buildSong(2, 1, {0});
    resetEditorState(editorState);
  }
};

TEST_F(EditCommandsTest, F6RecordsThroughTheEmbeddedPlayScreen) {
  config::options.RealtimeRecordMode = 2;  // note delays
  editorState.window = 1;
  uitest::key(editkey::kF6);
  then([this] {
    // The song has played 1,536 frames: the listener hears tick 3 of row 0 while the player
    // computes row 1.
    clock_.advance(1024 + 512);
    clock_.waitIdle();
    uitest::key('y');
    uitest::key(platform::key::kIns);  // nothing but window and note keys while recording
  });
  then([] { uitest::key(platform::key::kEscape); });  // the play screen stops the song
  then([] { uitest::key(editkey::kF4); });
  dispatchCommand(cmEdit);
  const TrackCell c = getCell(patternTrack(0, 1), 0);
  EXPECT_EQ(c.note, 37);
  EXPECT_EQ(c.effect, 15);
  EXPECT_EQ(c.parameter() & 0xFFF0, 0x0D00);
  EXPECT_TRUE(getCell(patternTrack(0, 1), 1).empty());
  EXPECT_FALSE(editorState.realtime);
  EXPECT_TRUE(songModified);
}

}  // namespace

namespace {

TEST_F(EditCommandsTest, LeavingKeepsASongPlayingOnAndStopsOnlyTheEditorsPreview) {
  ASSERT_EQ(setPlayback(true), 0);
  uitest::key(editkey::kF4);
  dispatchCommand(cmEdit);
  EXPECT_TRUE(soundOutputRunning()) << "the music from the play screen plays on";
  setSample(1, flat(500, 30), 0, 500);
  config::options.PlayInstOnEdit = true;
  editorState.activeInstrument = 1;
  uitest::key('y');
  uitest::key(editkey::kF4);
  dispatchCommand(cmEdit);
  EXPECT_FALSE(soundOutputRunning()) << "the preview the editor started ends with the screen";
}

}  // namespace
