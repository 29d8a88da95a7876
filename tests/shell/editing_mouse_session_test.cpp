// The mouse and the play keys of the editing screen in the real korvan --terminal: SGR mouse
// reports (clicks, a drag, wheel notches) written into the pane as the terminal would send them,
// the status panel and the text cursor read back.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/shell/tmux_session.h"

namespace {

class EditingMouseSession : public TerminalSession {
 protected:
  // An SGR mouse report for the cell (x, y), counted from 0: button code, 'M' press, 'm' release.
  void report(int button, int x, int y, char final) {
    char text[32];
    std::snprintf(text, sizeof text, "\x1b[<%d;%d;%d%c", button, x + 1, y + 1, final);
    keys({"-l", text});
  }
  void click(int x, int y) {
    report(0, x, y, 'M');
    report(0, x, y, 'm');
  }
  std::string cursor() { return format("#{cursor_x},#{cursor_y}"); }
  bool waitForCursor(const std::string& at) { return waitForFormat("#{cursor_x},#{cursor_y}", at); }
};

TEST_F(EditingMouseSession, ClicksDragsTheWheelAndThePlayKeys) {
  start();
  ASSERT_TRUE(waitFor("Beta Warning")) << screen();
  keys({"Enter"});
  keys({"M-f"});
  ASSERT_TRUE(waitFor("Dos shell")) << screen();
  keys({"n"});
  ASSERT_TRUE(waitFor("How many channels")) << screen();
  keys({"-l", "4"});
  keys({"Enter"});
  keys({"M-s"});
  ASSERT_TRUE(waitFor("Init settings")) << screen();
  keys({"e"});
  ASSERT_TRUE(waitFor("Assist mask: Effect, Param")) << screen();

  // Window 3's volume, two lines below the cursor row: row 2, column 3, second digit.
  click(34 + 8, 12);
  ASSERT_TRUE(waitFor("Row:   02")) << screen();
  EXPECT_NE(screen().find("Channel:   3"), std::string::npos) << screen();
  EXPECT_NE(screen().find("Column: 3"), std::string::npos) << screen();
  EXPECT_TRUE(waitForCursor("42,10")) << cursor();
  // Three notches down, one up with Shift (a page): row 0.
  for (int i = 0; i < 3; ++i) report(65, 40, 10, 'M');
  ASSERT_TRUE(waitFor("Row:   05")) << screen();
  report(64 + 4, 40, 10, 'M');
  ASSERT_TRUE(waitFor("Row:   00")) << screen();
  // A drag from window 1, row 0 to window 2, three rows further down.
  report(0, 3, 10, 'M');
  report(32, 10, 11, 'M');
  report(32, 19, 13, 'M');
  report(0, 19, 13, 'm');
  ASSERT_TRUE(waitFor("Block end      Window 02, Row:    3")) << screen();
  EXPECT_NE(screen().find("Block start    Window 01, Row:    0"), std::string::npos) << screen();
  // The sequence list: the sequence editor becomes active (its cursor on line 26).
  click(5, 26);
  EXPECT_TRUE(waitForCursor("10,26")) << cursor();

  // The pattern plays from the cursor row and loops; Esc stops it.
  keys({"C-F5"});
  ASSERT_TRUE(waitFor("Playing: pattern 000 from row 00, looped")) << screen();
  keys({"Escape"});
  ASSERT_TRUE(waitFor("Playing:", false)) << screen();
  keys({"F4"});
  ASSERT_TRUE(waitFor("Assist mask:", false)) << screen();
  keys({"M-f"});
  ASSERT_TRUE(waitFor("Dos shell")) << screen();
  keys({"q"});
  ASSERT_TRUE(waitFor("not saved")) << screen();
}

}  // namespace
