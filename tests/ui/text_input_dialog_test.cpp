/*
 * Drives the modal text dialog without a real keyboard or screen and checks both its answer and
 * what becomes of the caller's string. Keys are queued before the blocking call, while steps given
 * to then() run from inside it, when the dialog waits for input. If it waits and no step is left,
 * the support code aborts the test program, so an input sequence must end by closing the dialog.
 */
#include "ui/text_input_dialog.h"

#include <vector>

#include "ui/event.h"
#include "ui_test_support.h"

using namespace uitest;
namespace K = platform::key;

namespace {

class TextInputDialogTest : public Headless {};

TEST_F(TextInputDialogTest, AnswersByKeys) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    bool answer;
    const char* text;  // the caller's text afterwards
  };
  const std::vector<Case> cases = {
      {"Enter in the line takes the typed text", {'B', 'a', 's', 's', K::kEnter}, true, "Bass"},
      {"typing replaces the selected old text", {'x', K::kEnter}, true, "x"},
      {"End keeps the old text to append to", {K::kEnd, '2', K::kEnter}, true, "old2"},
      {"Escape keeps the old text", {'x', K::kEscape}, false, "old"},
      {"Tab to Ok and Enter takes the text", {'x', K::kTab, K::kEnter}, true, "x"},
      {"Cancel gives false", {'x', K::kTab, K::kTab, K::kEnter}, false, "old"},
      {"Shift-Tab wraps to Cancel", {'x', K::kShiftTab, ' '}, false, "old"},
      {"Alt-O presses Ok", {'x', altKeyOf('O'), K::kEnter}, true, "x"},
      {"Alt-C then Escape", {'x', altKeyOf('C'), K::kEscape}, false, "old"},
      {"Alt-N comes back to the line", {K::kTab, altKeyOf('N'), 'y', K::kEnter}, true, "y"},
      {"the length is limited", {K::kEnd, 'a', 'b', 'c', 'd', K::kEnter}, true, "oldab"},
  };
  for (const auto& c : cases) {
    // Drops keys an earlier case left unread, which this dialog would otherwise take as its own.
    platform::keyQueueClear();
    for (uint16_t k : c.keys) key(k);
    std::string text = "old";
    // With the limit of 5, "old" plus a, b, c, d stops at "oldab".
    EXPECT_EQ(textInputDialog(" Rename Song ", text, 5), c.answer) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
  }
}

TEST_F(TextInputDialogTest, LayoutAndScreenRestored) {
  // Read before the dialog draws over this cell.
  uint16_t before = platform::screenCellAt(50, 17);
  then([] {
    EXPECT_EQ(textAt(54, 14, 13), " Rename Song ");
    EXPECT_EQ(textAt(43, 16, 4), "Name");
    EXPECT_EQ(textAt(44, 17, 5), "Intro");
    key(K::kEscape);
  });
  std::string text = "Intro";
  EXPECT_FALSE(textInputDialog(" Rename Song ", text, 31));
  EXPECT_EQ(platform::screenCellAt(50, 17), before);
}

TEST_F(TextInputDialogTest, OkByMouse) {
  // Z is taken first, since the click waits until the dialog runs out of keys.
  key('Z');
  then([] { click(50, 19); });
  std::string text = "a";
  EXPECT_TRUE(textInputDialog(" T ", text, 31));
  EXPECT_EQ(text, "Z");
}

}  // namespace
