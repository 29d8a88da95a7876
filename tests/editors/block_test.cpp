/*
 * Marks blocks in the fixture's song, runs the clipboard operations on them and compares the
 * result with original(), cell by cell. A block is a range of windows and rows, and its windows
 * may wrap from 7 to 0. Copy, cut and wipe fill the clipboard from the block; the pastes and the
 * mix bring it to the cursor, so a test copies first and then moves the cursor. An operation
 * returns 0 on success, and one that changes cells is taken back by a single undo.
 */
#include "editors/block.h"

#include <gtest/gtest.h>

#include <string>

#include "block_fixture.h"

namespace {

TEST_F(BlockTest, QuickMarkCyclesThrough16_32_64Rows) {
  struct Case {
    int row;
    std::vector<int> ends;  // blockEndRow after each press
  };
  // The length goes from 16 rows to 32 and 64, then starts over, with the end held at row 63. From
  // row 40, 16 rows end at 55 while 32 and 64 both end at 63, so the step that would change
  // nothing is skipped and the third press gives 55 again. From row 60 even 16 rows reach 63.
  const Case cases[] = {{40, {55, 63, 55, 63}}, {0, {15, 31, 63, 15}}, {60, {63, 63, 63}}};
  for (const Case& c : cases) {
    unmarkBlock(s);
    cursor(2, c.row);
    for (int end : c.ends) {
      quickMarkBlock(s);
      EXPECT_EQ(s.blockStartRow, c.row);
      EXPECT_EQ(s.blockStartWindow, 2);
      EXPECT_EQ(s.blockEndWindow, 2);
      EXPECT_EQ(s.blockEndRow, end) << "row " << c.row;
    }
  }
  // On another place it starts again there.
  cursor(3, 40);
  quickMarkBlock(s);
  EXPECT_EQ(s.blockStartWindow, 3);
  EXPECT_EQ(s.blockEndRow, 55);
}

TEST_F(BlockTest, MarkBeginAndEndKeepStartAboveEnd) {
  cursor(1, 20);
  markBlockBegin(s);
  EXPECT_EQ(s.blockEndRow, 63);
  EXPECT_EQ(s.blockEndWindow, 1);
  cursor(3, 30);
  markBlockEnd(s);
  EXPECT_EQ(s.blockStartRow, 20);
  EXPECT_EQ(s.blockStartWindow, 1);
  cursor(4, 10);  // end above the start: the start goes to row 0 of this window
  markBlockEnd(s);
  EXPECT_EQ(s.blockStartRow, 0);
  EXPECT_EQ(s.blockStartWindow, 4);
  cursor(2, 50);  // start below the end: the end goes to row 63 of this window
  markBlockBegin(s);
  EXPECT_EQ(s.blockEndRow, 63);
  EXPECT_EQ(s.blockEndWindow, 2);
  unmarkBlock(s);
  EXPECT_FALSE(blockMarked(s));
}

TEST_F(BlockTest, ABlockWrapsAroundTheWindowsAndCopiesThemInOrder) {
  mark(6, 5, 1, 8);
  EXPECT_EQ(blockWindowCount(s), 4);
  EXPECT_EQ(blockTracks(s), (std::vector<int>{7, 8, 1, 2}));
  ASSERT_EQ(copyBlock(s), 0);
  EXPECT_EQ(s.clipTracks, 4);
  EXPECT_EQ(s.clipRows, 4);
  for (int i = 0; i < 4; ++i)
    for (int r = 0; r < 4; ++r) EXPECT_EQ(clipboardCells(s, i)[r], original(blockTracks(s)[i], 5 + r));
  EXPECT_FALSE(songModified);
  EXPECT_EQ(undoStepCount(), 0u) << "copy changes no song";
}

TEST_F(BlockTest, CutMovesTheRowsBelowUpAndWipeClears) {
  mark(0, 10, 0, 19);
  ASSERT_EQ(cutBlock(s), 0);
  for (int r = 0; r < 10; ++r) EXPECT_EQ(clipboardCells(s, 0)[r], original(1, 10 + r));
  // Ten rows are gone: row 10 takes old row 20, row 53 takes old row 63, and the last ten are left
  // empty.
  for (int r = 10; r < 54; ++r) EXPECT_EQ(getCell(1, r), original(1, r + 10));
  for (int r = 54; r < 64; ++r) EXPECT_TRUE(getCell(1, r).empty());
  EXPECT_EQ(getCell(2, 10), original(2, 10)) << "only the block's window";
  EXPECT_TRUE(songModified);

  mark(1, 0, 1, 3);
  ASSERT_EQ(wipeBlock(s), 0);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(getCell(2, r), TrackCell{});
  EXPECT_EQ(getCell(2, 4), original(2, 4));
  // The cut had left 10 rows, so 4 here shows that a wipe fills the clipboard as well.
  EXPECT_EQ(s.clipRows, 4);
}

TEST_F(BlockTest, PasteInsertAtRow56PushesTheOldRowsOut) {
  mark(0, 0, 0, 15);
  ASSERT_EQ(copyBlock(s), 0);
  cursor(2, 56);
  ASSERT_EQ(pasteInsert(s), 0);
  for (int r = 0; r < 56; ++r) EXPECT_EQ(getCell(3, r), original(3, r));
  for (int r = 56; r < 64; ++r) EXPECT_EQ(getCell(3, r), original(1, r - 56));
  // Rows further up are pushed down.
  cursor(2, 10);
  ASSERT_EQ(pasteInsert(s), 0);
  for (int r = 10; r < 26; ++r) EXPECT_EQ(getCell(3, r), original(1, r - 10));
  // The insert drops rows 48 to 63, among them those pasted before at 56, so what remains is
  // original: row 26 holds old row 10, row 63 old row 47.
  for (int r = 26; r < 64; ++r) EXPECT_EQ(getCell(3, r), original(3, r - 16));
}

TEST_F(BlockTest, PasteOverwriteWrapsAndStopsAtRow63) {
  mark(0, 0, 1, 9);
  ASSERT_EQ(copyBlock(s), 0);
  cursor(7, 60);  // slot 0 into window 7, slot 1 wraps to window 0
  ASSERT_EQ(pasteOverwrite(s), 0);
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(getCell(8, 60 + r), original(1, r));
    EXPECT_EQ(getCell(1, 60 + r), original(2, r));
  }
  EXPECT_EQ(getCell(8, 59), original(8, 59));
}

TEST_F(BlockTest, PasteWithMaskTakesOnlyTheMaskedFields) {
  // The mask lives outside the EditorState, so the fixture's reset of s does not restore it and
  // the test puts it back itself.
  const int saved = assistMask();
  assistMask() = kAssistInstrument;
  mark(0, 0, 0, 3);
  ASSERT_EQ(copyBlock(s), 0);
  cursor(4, 20);
  ASSERT_EQ(pasteWithMask(s), 0);
  for (int r = 0; r < 4; ++r) {
    TrackCell want = original(5, 20 + r);
    want.instrument = 1;
    EXPECT_EQ(getCell(5, 20 + r), want);
  }
  assistMask() = saved;
}

TEST_F(BlockTest, MixFillsOnlyEmptyCellsAParameterDoesNotCount) {
  mark(0, 0, 0, 3);
  ASSERT_EQ(copyBlock(s), 0);
  clearRows(6, 30, 2);
  setCell(6, 31, -1, -1, -1, -1, 0x1234);  // empty but for a parameter
  cursor(5, 30);
  ASSERT_EQ(mixWithClipboard(s), 0);
  EXPECT_EQ(getCell(6, 30), original(1, 0));
  // The whole cell is taken, so the leftover parameter 0x1234 is replaced too.
  EXPECT_EQ(getCell(6, 31), original(1, 1));
  EXPECT_EQ(getCell(6, 32), original(6, 32));
  EXPECT_EQ(getCell(6, 33), original(6, 33));
}

TEST_F(BlockTest, ASharedTrackIsChangedOncePerWindow) {
  setPatternTrack(0, 1, 1);  // windows 0 and 1 both show track 1
  mark(0, 0, 1, 1);
  ASSERT_EQ(cutBlock(s), 0);
  // Two rows deleted twice: the rows from 4 on moved up to 0.
  EXPECT_EQ(getCell(1, 0), original(1, 4));
  EXPECT_EQ(s.clipTracks, 2);
  // Pasting into it twice writes it twice: insert 2 rows twice.
  cursor(0, 0);
  ASSERT_EQ(pasteInsert(s), 0);
  // Both clipboard slots hold old rows 0 and 1, so the cut has to copy the whole block before its
  // first deletion; copying window by window would put old rows 2 and 3 into slot 1. The second
  // insert pushes the first down to row 2, and old row 4 lands on row 4 again.
  EXPECT_EQ(getCell(1, 0), original(1, 0));
  EXPECT_EQ(getCell(1, 2), original(1, 0));
  EXPECT_EQ(getCell(1, 4), original(1, 4));
}

TEST_F(BlockTest, WithoutABlockOrClipboardNothingChangesAndTheMessageSaysWhy) {
  struct Case {
    BlockOp op;
    const char* title;
  };
  const Case cases[] = {{BlockOp::copy, " Copy To Clipboard "},      {BlockOp::cut, " Cut Into Clipboard "},
                        {BlockOp::wipe, " Wipe Clipboard "},         {BlockOp::pasteInsert, " Insert Clipboard "},
                        {BlockOp::pasteOverwrite, " Overwrite with Clipboard "},
                        {BlockOp::pasteMask, " Overwrite with Clipboard "}, {BlockOp::mix, " Mix with Clipboard "}};
  for (const Case& c : cases) {
    const int rc = runBlockOp(s, c.op);
    EXPECT_NE(rc, 0);
    EXPECT_STREQ(blockMessage(c.op, rc).title, c.title);
  }
  EXPECT_STREQ(blockMessage(BlockOp::wipe, kBlockNotMarked).text, " Block start and end not set!\nUse [F8] for menu");
  EXPECT_STREQ(blockMessage(BlockOp::mix, kClipboardEmpty).text, "       Clipboard is empty\nUse [F8] for clipboard menu");
  EXPECT_EQ(s.clipTracks, 0);
  EXPECT_FALSE(songModified);
}

TEST_F(BlockTest, EachOperationIsOneUndoStepThatRestoresTheTracks) {
  mark(6, 10, 1, 40);
  ASSERT_EQ(copyBlock(s), 0);
  cursor(3, 20);
  clearRows(4, 20, 10);  // room for the mix
  const std::vector<int (*)(EditorState&)> ops = {cutBlock, wipeBlock, pasteInsert, pasteOverwrite, pasteWithMask,
                                                   mixWithClipboard};
  for (auto op : ops) {
    std::vector<TrackCell> before;
    for (int t = 0; t < song.trackCount; ++t)
      for (int r = 0; r < 64; ++r) before.push_back(getCell(t, r));
    // Each operation is undone before the next, so they all meet the same song; cut and wipe
    // refill the clipboard with the same block.
    ASSERT_EQ(op(s), 0);
    std::string what;
    // One undo has to bring back every cell of the song, so an operation that recorded a step per
    // track would fail here.
    ASSERT_EQ(undoLastStep(what), kUndoDone);
    size_t i = 0;
    for (int t = 0; t < song.trackCount; ++t)
      for (int r = 0; r < 64; ++r) ASSERT_EQ(getCell(t, r), before[i++]) << what << " track " << t;
  }
}

}  // namespace
