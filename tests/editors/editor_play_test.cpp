// The play keys of the editing screen through a real (silent) driver back end on a clock the test
// moves: what plays, that the cursor and the editors stay, and what stops it.
#include "editors/editor_play.h"

#include <gtest/gtest.h>

#include <string>

#include "editors/editing_screen.h"
#include "editors/editor_keys.h"
#include "sound_fixture.h"

using namespace uitest;
using namespace editkey;

namespace {

class EditorPlayTest : public SoundEditorTest {
 protected:
  void SetUp() override {
    SoundEditorTest::SetUp();
    makeSong(2);
    ASSERT_EQ(insertSequenceEntry(song.sequenceLength), kSongOk);
    restartSong();
  }
  void TearDown() override {
    stopEditorPlay(state);
    SoundEditorTest::TearDown();
  }
  static uint8_t playingEntry() {
    AudioLock lock;
    return player.playingEntry;
  }
};

TEST_F(EditorPlayTest, PatternLoopsSongGoesOnAndTheCursorStays) {
  struct Case {
    uint16_t key;
    EditorPlay playing;
    int entryAfter;  // the entry playing once row 63 has passed
    const char* status;
  } cases[] = {
      {kPlayPatternKey, EditorPlay::pattern, 0, "Playing: pattern 000 from row 62, looped"},
      {kPlaySongKey, EditorPlay::song, 1, "Playing: song from entry 000, row 62"},
  };
  for (const Case& c : cases) {
    state.row = 62;
    state.sequencePos = 0;
    refreshCursor(state);
    ASSERT_TRUE(dispatchEditorKey(state, c.key));
    EXPECT_EQ(state.playing, c.playing);
    EXPECT_TRUE(soundOutputRunning());
    playRows(5);
    EXPECT_EQ(playingEntry(), c.entryAfter) << c.status;
    EXPECT_EQ(state.row, 62) << "the cursor stays";
    EXPECT_EQ(state.sequencePos, 0);
    drawEditingScreen(state);
    EXPECT_EQ(textAt(87, 28, 41), (std::string(c.status) + std::string(41, ' ')).substr(0, 41));
    // The same key stops it, and the player plays the song again from then on.
    dispatchEditorKey(state, c.key);
    EXPECT_EQ(state.playing, EditorPlay::none);
    EXPECT_FALSE(soundOutputRunning());
    EXPECT_EQ(player.scope, PlayScope::song);
    drawEditingScreen(state);
    EXPECT_EQ(textAt(87, 28, 41), std::string(41, ' '));
  }
}

TEST_F(EditorPlayTest, TheRowKeyPlaysOneRowAndStopsByItself) {
  state.row = 5;
  dispatchEditorKey(state, kPlayRowKey);
  ASSERT_EQ(state.playing, EditorPlay::row);
  uint32_t rowsBefore;
  {
    AudioLock lock;
    rowsBefore = player.rowsRead;
  }
  playRows(4);
  {
    AudioLock lock;
    EXPECT_EQ(player.playingRow, 5);
    EXPECT_LE(player.rowsRead - rowsBefore, 1u) << "no row after it";
  }
  EXPECT_TRUE(playScopeOver());
  checkEditorPlay(state);
  EXPECT_EQ(state.playing, EditorPlay::none);
  EXPECT_FALSE(soundOutputRunning());
}

TEST_F(EditorPlayTest, EscAndOtherPlayKeysAndEditingWhilePlaying) {
  EXPECT_FALSE(editorPlayKey(state, kEscape)) << "Esc is nobody's while nothing plays";
  config::options.PlayInstOnEdit = true;
  state.activeInstrument = 1;
  dispatchEditorKey(state, kPlayPatternKey);
  dispatchEditorKey(state, kPlaySongKey);  // another play key plays that instead
  EXPECT_EQ(state.playing, EditorPlay::song);
  EXPECT_EQ(player.scope, PlayScope::song);
  dispatchEditorKey(state, kPlayPatternKey);
  EXPECT_EQ(player.scope, PlayScope::pattern);
  // The editors keep working, and a typed note does not take the output from the song.
  dispatchEditorKey(state, 'y');
  EXPECT_EQ(cellOf(0, 0, 0).note, 37);
  EXPECT_EQ(state.row, 1);
  EXPECT_FALSE(state.previewing);
  EXPECT_TRUE(soundOutputRunning());
  dispatchEditorKey(state, kF2);
  EXPECT_EQ(state.playing, EditorPlay::pattern);
  EXPECT_TRUE(dispatchEditorKey(state, kEscape));
  EXPECT_EQ(state.playing, EditorPlay::none);
  EXPECT_FALSE(soundOutputRunning());
}

TEST_F(EditorPlayTest, LeavingTheScreenStops) {
  then([] { key(kPlaySongKey); });
  then([this] {
    EXPECT_EQ(state.playing, EditorPlay::song);
    key(kF4);
  });
  runEditingScreen(state);
  EXPECT_EQ(state.playing, EditorPlay::none);
  EXPECT_FALSE(soundOutputRunning());
}

TEST_F(EditorPlayTest, WithoutADriverNothingPlays) {
  unloadSoundDriver();
  EXPECT_TRUE(dispatchEditorKey(state, kPlayPatternKey));
  EXPECT_EQ(state.playing, EditorPlay::none);
  EXPECT_EQ(player.scope, PlayScope::song);
}

}  // namespace
