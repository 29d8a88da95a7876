#include "editors/undo_keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "block_fixture.h"
#include "config/options.h"
#include "editors/block_keys.h"
#include "editors/editing_screen.h"
#include "editors/editor_keys.h"
#include "editors/tools.h"
#include "editors/track_editor.h"
#include "tests/ui/ui_test_support.h"

using namespace uitest;
namespace K = platform::key;

namespace {

class UndoKeysTest : public BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    headlessSetUp();
    config::options = config::defaultOptions(config::OptionsProgram::tracker);
    clearRows(1, 0, 64);
    clearRows(9, 0, 64);
    undoClear();
  }
  void TearDown() override {
    headlessTearDown();
    BlockTest::TearDown();
  }
  // Keys through the editing screen's dispatcher, as the screen gives them.
  void type(std::vector<uint16_t> keys) {
    for (uint16_t k : keys) dispatchEditorKey(s, k);
  }
};

TEST_F(UndoKeysTest, UndoAfterMovingToAnotherPatternRestoresTheStepsOwnTrack) {
  type({'y'});  // C-3 into pattern 0's track 1, row 0; the cursor moves down
  EXPECT_EQ(getCell(1, 0).note, 37);
  type({editkey::kCtrlPgDn, editkey::kCtrlHome, editkey::kCtrlPgDn});  // on to pattern 1
  EXPECT_EQ(s.pattern, 1);
  EXPECT_EQ(s.track, 9);
  type({kUndoKey});
  EXPECT_EQ(getCell(1, 0).note, 0);
  EXPECT_TRUE(getCell(9, 0).empty());
  EXPECT_EQ(s.pattern, 1) << "undo does not move the cursor";
  type({kRedoKey});
  EXPECT_EQ(getCell(1, 0).note, 37);
  type({K::kAltBackspace});
  EXPECT_EQ(getCell(1, 0).note, 0);
}

TEST_F(UndoKeysTest, TypingTwoDigitsIntoOneFieldIsOneStep) {
  config::options.AutoFeedMode = 2;  // stays on the row until the field's last digit
  type({editkey::kCtrlRight, '1', '2'});
  EXPECT_EQ(getCell(1, 0).instrument, 12);
  EXPECT_EQ(undoStepCount(), 1u);
  type({kUndoKey});
  EXPECT_EQ(getCell(1, 0).instrument, 0);
  EXPECT_EQ(undoStepCount(), 0u);
}

TEST_F(UndoKeysTest, TheNoteNamesWhatWasUndone) {
  cursor(1, 0);  // track 2, which has rows to move
  type({K::kIns, kUndoKey});
  EXPECT_EQ(s.statusNote, "Undone: Insert row");
  type({kUndoKey});
  EXPECT_EQ(s.statusNote, "Nothing to undo");
  type({'y', kUndoKey});
  EXPECT_EQ(s.statusNote, "Undone: Note in track 0002 row 00");
  type({K::kDown});
  EXPECT_EQ(s.statusNote, "");
  // A block operation names itself, whatever the key's own step was called.
  mark(1, 0, 1, 3);
  type({editkey::kCtrlC, editkey::kCtrlP, kUndoKey});
  EXPECT_EQ(s.statusNote, "Undone: Paste insert");
  // A tool run right after a paste at the same cursor stays a step of its own.
  type({editkey::kCtrlP});
  for (uint16_t k : {'t', 't', 'y', 'x'}) key(k);  // the menus' and prompts' answers
  type({editkey::kF7, kUndoKey});
  EXPECT_EQ(s.statusNote, "Undone: Transpose");
  type({kUndoKey});
  EXPECT_EQ(s.statusNote, "Undone: Paste insert");
}

TEST_F(UndoKeysTest, UndoOfAChannelCountBringsTheCursorAndBlockBack) {
  cursor(6, 0);
  mark(5, 0, 6, 3);
  changeChannelCount(s, 8);  // nothing changes: no step
  EXPECT_EQ(undoStepCount(), 0u);
  setChannelCount(8);
  {
    UndoStep step("Channels");
    setChannelCount(12);
  }
  cursor(7, 0);
  mark(9, 0, 11, 3);
  EXPECT_EQ(undoKey(s, kUndoKey), "Undone: Channels");
  EXPECT_EQ(song.channelCount, 8);
  EXPECT_FALSE(blockMarked(s));
  EXPECT_EQ(s.track, patternTrack(0, windowChannelMap[7]));
}

}  // namespace
