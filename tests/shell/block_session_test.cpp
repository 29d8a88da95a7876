// The real korvan in a 132 x 34 tmux session: a block marked and copied in the track editor,
// pasted into the next window, transposed with the tools menu, the transposition undone and
// redone by Ctrl-Z, Alt-Backspace and Ctrl-R, the song saved; the saved file holds the cells.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/model/flat_heap.h"
#include "engine/model/song.h"
#include "formats/readers.h"
#include "platform/file.h"
#include "tmux_session.h"

namespace {

class BlockSession : public TerminalSession {
 protected:
  void SetUp() override {
    TerminalSession::SetUp();
    if (IsSkipped()) return;
    heapShutdown();
    setenv("KORVAN_XMS_KB", "16384", 1);
    ASSERT_EQ(heapInit(), kHeapOk);
  }
  void TearDown() override {
    clearSong();
    heapShutdown();
    TerminalSession::TearDown();
  }
  // Four channels, one pattern of tracks 1..4; track 1 holds four notes of instrument 1.
  void writeSong(const std::string& path) {
    ASSERT_EQ(newSong(4), kSongOk);
    for (int t = 1; t <= 4; ++t) {
      ASSERT_EQ(createTrack(), kSongOk);
      setPatternTrack(0, t - 1, uint16_t(t));
    }
    for (int r = 0; r < 4; ++r) setCell(1, r, kNotes[r], 1, -1, -1, -1);
    std::strcpy(instrumentSlot(1).name, "one");
    countInstruments();
    ASSERT_EQ(writeKvs(path), 0);
    clearSong();
  }
  static constexpr int kNotes[4] = {37, 39, 41, 42};
};

TEST_F(BlockSession, CopyPasteTransposeUndoRedoAndSave) {
  const std::string path = dir_ + "/song.kvs";
  writeSong(path);
  start({path});
  ASSERT_TRUE(waitFor("Beta Warning")) << screen();
  keys({"Enter"});
  ASSERT_TRUE(waitFor("Beta Warning", false)) << screen();
  keys({"M-s"});
  keys({"e"});
  ASSERT_TRUE(waitFor("Assist mask:")) << screen();
  // Rows 0..3 of window 1 marked and copied, pasted at row 3 of window 2.
  keys({"C-b", "Down", "Down", "Down", "C-e", "C-c", "Tab", "C-o"});
  ASSERT_TRUE(waitFor("Window 01, Row:    3")) << screen();
  // Transposed from C to D: two semitones up, the cursor track only.
  keys({"F7"});
  ASSERT_TRUE(waitFor("Transpose notes")) << screen();
  keys({"t"});
  ASSERT_TRUE(waitFor("Area to apply tool")) << screen();
  keys({"t", "y", "x"});
  ASSERT_TRUE(waitFor("Area to apply tool", false)) << screen();
  keys({"C-z"});
  ASSERT_TRUE(waitFor("Undone: Transpose")) << screen();
  keys({"C-r"});
  ASSERT_TRUE(waitFor("Redone: Transpose")) << screen();
  keys({"M-BSpace"});
  ASSERT_TRUE(waitFor("Undone: Transpose")) << screen();
  keys({"C-r"});
  ASSERT_TRUE(waitFor("Redone: Transpose")) << screen();
  keys({"F4"});
  ASSERT_TRUE(waitFor("Assist mask:", false)) << screen();
  keys({"M-f"});
  keys({"s"});
  keys({"M-f"});
  keys({"q"});
  ASSERT_TRUE(waitFor("Do you really want to quit?")) << screen();
  keys({"y"});
  ASSERT_TRUE(waitForExit()) << screen();

  ASSERT_EQ(loadModuleFile(path), 0);
  const int source = patternTrack(0, 0), target = patternTrack(0, 1);
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(getCell(source, r).note, kNotes[r]) << "row " << r;
    EXPECT_EQ(getCell(target, 3 + r).note, kNotes[r] + 2) << "row " << 3 + r;
    EXPECT_EQ(getCell(target, 3 + r).instrument, 1);
  }
  for (int r : {0, 1, 2, 7, 63}) EXPECT_TRUE(getCell(target, r).empty()) << "row " << r;
}

}  // namespace
