// The mouse in the editing screen, driven through the headless front end's pointer and wheel.
#include "editors/editor_mouse.h"

#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "editors/editing_screen.h"
#include "editors/editor_keys.h"
#include "editors/track_display.h"
#include "editors/track_editor.h"

using namespace uitest;
using namespace editkey;

namespace {

class EditorMouseTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    for (int i = 0; i < 5; ++i) ASSERT_EQ(insertSequenceEntry(song.sequenceLength), kSongOk);
    state.row = 20;
    refreshCursor(state);
  }
  // Runs the screen for the given input, then leaves it with F4.
  void runWith(std::function<void()> input) {
    then(std::move(input));
    then([] { key(kF4); });
    runEditingScreen(state);
  }
  static void drag(int x1, int y1, int x2, int y2) {
    mouse(x1, y1, 0);
    mouse(x1, y1, 1);
    mouse((x1 + x2) / 2, (y1 + y2) / 2, 1);
    mouse(x2, y2, 1);
    mouse(x2, y2, 0);
  }
};

int col(int window, int offset) { return trackWindowColumn(window) + offset; }

TEST_F(EditorMouseTest, AClickOnATrackCellPutsTheCursorThere) {
  struct Case {
    int x, y;
    int window, row, column, digit;
  } cases[] = {
      {col(1, 0), 10, 1, 20, kNoteColumn, 0},
      {col(1, 3), 10, 1, 20, kNoteColumn, 0},  // the blank after the note
      {col(2, 5), 12, 2, 22, kInstrumentColumn, 1},
      {col(0, 6), 5, 0, 15, kVolumeColumn, 0},  // the bracket before the volume
      {col(0, 8), 3, 0, 13, kVolumeColumn, 1},
      {col(0, 9), 18, 0, 28, kVolumeColumn, 1},  // the bracket after it
      {col(3, 10), 10, 3, 20, kEffectColumn, 0},
      {col(3, 13), 11, 3, 21, kParameterColumn, 2},
  };
  for (const Case& c : cases) {
    state.activeEditor = kSequenceEditor;  // a click in the tracks makes the track editor active
    state.row = 20;
    state.window = state.column = state.digit = 0;
    runWith([&] { click(c.x, c.y); });
    EXPECT_EQ(state.activeEditor, kTrackEditor) << c.x << "," << c.y;
    EXPECT_EQ(state.window, c.window) << c.x << "," << c.y;
    EXPECT_EQ(state.row, c.row) << c.x << "," << c.y;
    EXPECT_EQ(state.column, c.column) << c.x << "," << c.y;
    EXPECT_EQ(state.digit, c.digit) << c.x << "," << c.y;
    EXPECT_EQ(state.channel, windowChannelMap[c.window]);
    // Where the text cursor stands is where the click was, unless the click fell on a blank or
    // a bracket.
    if (c.x != col(1, 3) && c.x != col(0, 6) && c.x != col(0, 9)) {
      EXPECT_EQ(trackCursorColumn(state), c.x);
    }
  }
}

TEST_F(EditorMouseTest, ClicksOnNothingChangeNothing) {
  state.row = 2;
  struct Place {
    int x, y;
  } places[] = {
      {col(4, 0), 10},  // a window past the song's four channels
      {col(0, 0), 3},   // above row 0
      {col(0, 15), 10}, // the frame between two windows
      {60, 25},         // the status panel
      {5, 31},          // the sequence list's frame
      {5, 23},          // above the first sequence entry
      {20, 27},         // the pattern list past the fourth channel
  };
  for (const Place& p : places) {
    runWith([&] { click(p.x, p.y); });
    EXPECT_EQ(state.activeEditor, kTrackEditor) << p.x << "," << p.y;
    EXPECT_EQ(state.row, 2) << p.x << "," << p.y;
    EXPECT_EQ(state.window, 0) << p.x << "," << p.y;
    EXPECT_EQ(state.column, kNoteColumn) << p.x << "," << p.y;
    EXPECT_EQ(state.sequencePos, 0) << p.x << "," << p.y;
  }
}

TEST_F(EditorMouseTest, ListsMoveTheirEditorsCursorAndActivateIt) {
  // The sequence list shows the cursor entry on its fourth line (26).
  state.sequencePos = 2;
  refreshCursor(state);
  runWith([] { click(5, 28); });
  EXPECT_EQ(state.activeEditor, kSequenceEditor);
  EXPECT_EQ(state.sequencePos, 4);
  runWith([] { click(12, 23); });
  EXPECT_EQ(state.sequencePos, 1);
  // The pattern list shows the windows' channels: the clicked window's channel becomes the
  // pattern editor's cursor channel.
  windowChannelMap[0] = 3;
  windowChannelMap[3] = 0;
  runWith([] { click(20, 23); });
  EXPECT_EQ(state.activeEditor, kPatternEditor);
  EXPECT_EQ(state.patternTop + state.patternLine, 3);
  // Now the list is the pattern editor's own, channel by channel.
  runWith([] { click(25, 24); });
  EXPECT_EQ(state.patternTop + state.patternLine, 1);
  EXPECT_EQ(state.activeEditor, kPatternEditor);
}

TEST_F(EditorMouseTest, DraggingMarksTheBlockAsCtrlBAndCtrlEWould) {
  struct Case {
    int x1, y1, x2, y2;
    int startWindow, startRow, endWindow, endRow;
  } cases[] = {
      // The press puts the cursor row on the middle line, and the drag ends at the row then
      // shown under the pointer: 18 + 4.
      {col(0, 1), 8, col(2, 3), 14, 0, 18, 2, 22},
      {col(2, 3), 14, col(0, 1), 8, 0, 22, 2, 24},  // from the other corner
      {col(1, 0), 10, col(1, 12), 10, 1, 20, 1, 20},
      {col(3, 0), 9, col(3, 0), 33, 3, 19, 3, 27},  // past the view's bottom: up to its last row
  };
  for (const Case& c : cases) {
    state.row = 20;
    state.blockStartRow = state.blockEndRow = kNoBlock;
    runWith([&] { drag(c.x1, c.y1, c.x2, c.y2); });
    EXPECT_EQ(state.blockStartWindow, c.startWindow) << c.x1 << "," << c.y1;
    EXPECT_EQ(state.blockStartRow, c.startRow) << c.x1 << "," << c.y1;
    EXPECT_EQ(state.blockEndWindow, c.endWindow) << c.x1 << "," << c.y1;
    EXPECT_EQ(state.blockEndRow, c.endRow) << c.x1 << "," << c.y1;
  }
  // The cursor stays on the cell the drag began at.
  EXPECT_EQ(state.row, 19);
  EXPECT_EQ(state.window, 3);
  // A plain click marks nothing, and a drag begun on the lists marks nothing either.
  state.blockStartRow = state.blockEndRow = kNoBlock;
  runWith([] { click(col(1, 0), 10); });
  EXPECT_EQ(state.blockStartRow, kNoBlock);
  runWith([] { drag(5, 26, col(2, 0), 10); });
  EXPECT_EQ(state.blockStartRow, kNoBlock);
  EXPECT_EQ(state.blockEndRow, kNoBlock);
}

TEST_F(EditorMouseTest, TheWheelMovesRowsAndPagesWithShift) {
  struct Case {
    int startRow, rowDistance, notches;
    bool shift;
    int row;
  } cases[] = {
      {20, 1, 3, false, 23}, {20, 1, -2, false, 18}, {20, 4, 1, false, 24},
      {20, 1, 1, true, 28},  {20, 1, -1, true, 12},  {2, 1, -1, true, 0},
      {62, 1, 3, false, 63},
  };
  for (const Case& c : cases) {
    state.row = c.startRow;
    state.rowDistance = c.rowDistance;
    runWith([&] { platform::mouseWheel(col(1, 0), 10, c.notches, c.shift); });
    EXPECT_EQ(state.row, c.row) << c.startRow << " " << c.notches << " " << c.shift;
  }
  // Over the sequence editor's list as well: the rows are what the wheel moves.
  state.activeEditor = kSequenceEditor;
  state.row = 10;
  runWith([] { platform::mouseWheel(5, 26, 1, false); });
  EXPECT_EQ(state.row, 11);
  EXPECT_EQ(state.activeEditor, kSequenceEditor);
}

}  // namespace
