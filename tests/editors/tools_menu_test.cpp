/*
 * Drives the track editor's tools and block menus by keys and checks the cells, the undo steps,
 * the messages and the files they leave. Answers to the menus are queued first and the opening key
 * is handled last, so that one handleTrackKey call runs a whole dialogue. Where a test must look
 * at the screen in between, a callback given to then() does the looking and queues the next
 * answer. Song, options and editor state are shared by the steps of a test, so later steps build
 * on earlier ones.
 */
#include "editors/tools_menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "block_fixture.h"
#include "config/options.h"
#include "editors/block_keys.h"
#include "editors/editor_keys.h"
#include "editors/track_editor.h"
#include "editors/undo_keys.h"
#include "ui/file_dialog.h"
#include "tests/ui/ui_test_support.h"

using namespace uitest;
namespace K = platform::key;

namespace {

// The track editor's F7, F8 and block keys, with the menus and boxes answered by keys.
class ToolsMenuTest : public BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    headlessSetUp();
    config::options = config::defaultOptions(config::OptionsProgram::tracker);
  }
  void TearDown() override {
    headlessTearDown();
    BlockTest::TearDown();
  }
  // The answers must be queued before the first key is handled, since the menus read them within
  // that call. The list must hold at least one key, because front() of an empty vector is
  // undefined; it is taken by value, so a caller can press the same list again.
  void press(std::vector<uint16_t> keys) {
    const uint16_t first = keys.front();
    keys.erase(keys.begin());
    for (uint16_t k : keys) key(k);
    handleTrackKey(s, first);
  }
  // The expected transposition: a note that would pass 96 stays as it is, so by 2 turns 94 into 96
  // but leaves 95. There is no exception for note 0, which would become 2.
  static TrackCell raised(TrackCell c, int by) {
    if (c.note + by <= 96) c.note = uint8_t(c.note + by);
    return c;
  }
};

TEST_F(ToolsMenuTest, TransposeFromYToXRaisesThePatternByTwo) {
  // After the tool (t) and the area (p) come two notes, from and to: x lies two semitones above y,
  // hence the delta of 2.
  press({editkey::kF7, 't', 'p', 'y', 'x'});
  for (int r = 0; r < 64; ++r) {
    EXPECT_EQ(getCell(2, r), raised(original(2, r), 2));
    EXPECT_EQ(getCell(10, r), original(10, r)) << "pattern 1 is not the area";
  }
  EXPECT_EQ(s.transposeDelta, 2);
  // One undo takes the whole transposition back and one redo repeats it, sampled at row 5.
  EXPECT_EQ(undoKey(s, kUndoKey), "Undone: Transpose");
  EXPECT_EQ(getCell(2, 5), original(2, 5));
  EXPECT_EQ(undoKey(s, kRedoKey), "Redone: Transpose");
  EXPECT_EQ(getCell(2, 5), raised(original(2, 5), 2));
}

TEST_F(ToolsMenuTest, EscapeAnywhereEndsTheToolWithoutAChange) {
  const std::vector<std::vector<uint16_t>> cases = {
      {editkey::kF7, K::kEscape},             // the tools menu
      {editkey::kF7, 't', K::kEscape},        // the area menu closes the tools menu too
      {editkey::kF7, 't', 's', K::kEscape},   // the first note prompt
      {editkey::kF7, 't', 's', 'y', K::kEscape},
      {editkey::kF7, 'c', K::kEnter},         // calculate without a block: a message
      {editkey::kF7, 'o', 'p', K::kEscape},   // the instrument list
  };
  // The song is not rebuilt between the cases, so a change or an undo step left by one would show
  // in those after it.
  for (const auto& keys : cases) {
    press(keys);
    EXPECT_EQ(undoStepCount(), 0u);
    EXPECT_EQ(getCell(1, 0), original(1, 0));
  }
}

TEST_F(ToolsMenuTest, WipeOverTheSongAndFillOverABlock) {
  press({editkey::kF7, 'w', 's'});
  for (int t = 1; t <= 16; ++t) EXPECT_TRUE(getCell(t, 40).empty()) << t;
  s.assistInstrument = 33;
  assistMask() = kAssistInstrument;
  // Channels 2 to 3, rows 4 to 5: in pattern 0 these play tracks 3 and 4. Row 6, just below the
  // block, must stay as the wipe left it.
  mark(2, 4, 3, 5);
  press({editkey::kF7, 'f', 'b'});
  EXPECT_EQ(getCell(3, 4).instrument, 33);
  EXPECT_EQ(getCell(4, 5).instrument, 33);
  EXPECT_EQ(getCell(4, 6).instrument, 0);
}

TEST_F(ToolsMenuTest, NoteShiftPromptMovesByOctavesWithinItsRange) {
  struct Case {
    std::vector<uint16_t> keys;
    int from, shift;
  };
  // The note key adds its distance from y to the shift, x giving 36 + 2 = 38, while / and * first
  // move it by 12.
  const Case cases[] = {
      {{editkey::kF7, 'n', 'x'}, 36, 38},
      {{editkey::kF7, 'n', '/', 'y'}, 36, 24},
      {{editkey::kF7, 'n', '*', '*', 'y'}, 36, 48},  // 48 is the top
      {{editkey::kF7, 'n', K::kEscape}, 30, 30},
  };
  for (const Case& c : cases) {
    s.noteShift = c.from;
    press(c.keys);
    EXPECT_EQ(s.noteShift, c.shift);
  }
}

TEST_F(ToolsMenuTest, CalculateAsksBothFactors) {
  setCell(1, 2, -1, -1, -1, -1, 0x0010);
  mark(0, 2, 0, 2);
  // The first factor multiplies and the second divides: 16 * 3 / 2 = 24, which is 0x18.
  press({editkey::kF7, 'c', '3', K::kEnter, '2', K::kEnter});
  EXPECT_EQ(getCell(1, 2).parameter(), 0x0018);
}

TEST_F(ToolsMenuTest, FewerChannelsAskFirst) {
  press({editkey::kF7, '#', '4', K::kEnter, 'n'});
  EXPECT_EQ(song.channelCount, 8);
  press({editkey::kF7, '#', '4', K::kEnter, 'y'});
  EXPECT_EQ(song.channelCount, 4);
  // Adding channels asks nothing. The new ones play track 0 and do not get back the tracks they
  // had before the cut to four.
  press({editkey::kF7, '#', '6', K::kEnter});
  EXPECT_EQ(song.channelCount, 6);
  EXPECT_EQ(patternTrack(1, 3), 12);
  EXPECT_EQ(patternTrack(1, 4), 0);
}

TEST_F(ToolsMenuTest, BlockMenuAndKeysWithTheirMessages) {
  cursor(1, 8);
  // Sixteen rows from the cursor: 8 + 16 - 1 = 23.
  press({editkey::kF8, 'q'});  // quick mark through the menu
  EXPECT_EQ(s.blockStartRow, 8);
  EXPECT_EQ(s.blockEndRow, 23);
  press({editkey::kF8, 'c'});
  EXPECT_EQ(s.clipTracks, 1);
  EXPECT_EQ(s.clipRows, 16);
  press({editkey::kCtrlU});
  // Registered before the key that brings up the box, which waits for the Enter sent here. The
  // text is searched for over the screen, so the test does not depend on where the box is drawn.
  then([] {
    bool found = false;
    for (int y = 0; y < 34 && !found; ++y)
      for (int x = 0; x < 100 && !found; ++x) found = textAt(x, y, 28) == "Block start and end not set!";
    EXPECT_TRUE(found);
    key(K::kEnter);
  });
  press({editkey::kCtrlY});
  EXPECT_EQ(getCell(2, 8), original(2, 8));
  cursor(4, 60);
  press({editkey::kCtrlO});
  // The clip outlives the unmarked block. Of its 16 rows only four fit between row 60 and the
  // pattern's end.
  for (int r = 0; r < 4; ++r) EXPECT_EQ(getCell(5, 60 + r), original(2, 8 + r));
}

TEST_F(ToolsMenuTest, F9OpensTheEditSettings) {
  press({editkey::kF9, altKeyOf('F'), K::kDown, K::kDown, K::kDown, altKeyOf('O'), K::kEnter});
  EXPECT_EQ(config::options.AutoFeedMode, 4);
}

TEST_F(ToolsMenuTest, BlockFilesThroughTheFileDialog) {
  ASSERT_EQ(fileDialog().setPattern((dir_.string() + "/*.*").c_str()), rnPattern);
  press({editkey::kCtrlS, K::kEnter});  // without a block: the message, nothing asked
  mark(0, 0, 1, 15);
  std::vector<uint16_t> keys = {editkey::kCtrlS};
  for (char c : std::string("A.BLK")) keys.push_back(uint16_t(c));
  keys.push_back(K::kEnter);
  press(keys);
  const Bytes file = load("A.BLK");
  // Four bytes of header, then six bytes for each cell of 2 tracks by 16 rows: 196 in all.
  ASSERT_EQ(file.size(), 4u + 2 * 16 * 6);
  cursor(4, 50);
  keys[0] = editkey::kCtrlL;
  press(keys);
  for (int r = 0; r < 14; ++r) EXPECT_EQ(getCell(5, 50 + r), original(1, r));
  EXPECT_EQ(getCell(6, 63), original(2, 13));
  // Saving over an existing file asks first; the song file the dialog chose last is not offered.
  store("SONG.KVS", {'S', 'O', 'N', 'G'});
  fileDialog().offerName(path("SONG.KVS"));
  then([] {
    for (int y = 0; y < platform::screenRows(); ++y)
      EXPECT_EQ(textAt(0, y, platform::screenColumns()).find("SONG.KVS"), std::string::npos) << y;
    for (char c : std::string("SONG.KVS")) key(uint16_t(c));
    key(K::kEnter);
  });
  // The second callback answers the overwrite question, after the first has typed the name. With n
  // the file keeps its four bytes.
  then([] { key('n'); });
  press({editkey::kCtrlS});
  EXPECT_EQ(load("SONG.KVS").size(), 4u);
  then([] {
    for (char c : std::string("SONG.KVS")) key(uint16_t(c));
    key(K::kEnter);
  });
  then([] { key('y'); });
  press({editkey::kCtrlS});
  EXPECT_EQ(load("SONG.KVS").size(), 4u + 2 * 16 * 6);
  // A damaged file: the message box, nothing loaded.
  store("B.BLK", {2, 0, 16, 0, 1});
  keys = {editkey::kCtrlL, 'B', '.', 'B', 'L', 'K', K::kEnter};
  then([] { key(K::kEnter); });
  press(keys);
  // Still the cell that loading A.BLK put there.
  EXPECT_EQ(getCell(5, 50), original(1, 0));
}

}  // namespace
