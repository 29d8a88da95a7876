/*
 * Runs msgBox on scripted input and checks the button it returns, the cells it draws and the
 * screen it leaves behind. The call comes back only once the box is answered, so input is set up
 * first: key() queues keys, and a lambda given to then() runs while the box is open, where it can
 * inspect the screen before answering.
 */
#include "ui/message_box.h"

#include <vector>

#include "ui/event.h"
#include "ui_test_support.h"

using namespace uitest;
namespace K = platform::key;

namespace {

class MessageBoxTest : public Headless {};

TEST_F(MessageBoxTest, AnswersByKey) {
  struct Case {
    const char* what;
    uint16_t buttons;
    std::vector<uint16_t> keys;
    int answer;
  };
  // The sets are bit masks, so the order they are written in means nothing. Focus runs Cancel,
  // Yes, No: Enter gives Cancel, one Tab moves to Yes, and Shift-Tab from Cancel wraps to No.
  const std::vector<Case> cases = {
      {"Y chooses Yes", mbYes | mbNo, {'y'}, mbYes},
      {"N chooses No", mbYes | mbNo, {'n'}, mbNo},
      {"upper case works as well", mbYes | mbNo, {'N'}, mbNo},
      {"Esc does nothing without Cancel or a lone Ok", mbYes | mbNo, {K::kEscape, 'y'}, mbYes},
      {"Esc gives Ok when Ok stands alone", mbOk, {K::kEscape}, mbOk},
      {"Esc gives Cancel when the set has it", mbCancel | mbYes | mbNo, {K::kEscape}, mbCancel},
      {"Enter takes the first button", mbCancel | mbYes | mbNo, {K::kEnter}, mbCancel},
      {"Tab moves the focus on", mbCancel | mbYes | mbNo, {K::kTab, K::kEnter}, mbYes},
      {"Shift-Tab wraps to the last", mbCancel | mbYes | mbNo, {K::kShiftTab, ' '}, mbNo},
      {"other keys are ignored", mbRetry | mbAbort | mbIgnore, {'x', 'q', 'i'}, mbIgnore},
      {"retry by its letter", mbRetry | mbAbort, {'r'}, mbRetry},
  };
  for (const auto& c : cases) {
    for (uint16_t k : c.keys) key(k);
    EXPECT_EQ(msgBox("Question?", " Test ", c.buttons, 10, 10), c.answer) << c.what;
    // Drops keys a case left unread, which would otherwise answer the next box.
    platform::keyQueueClear();
  }
}

TEST_F(MessageBoxTest, BoxIsWideEnoughAndScreenComesBack) {
  fillArea(0, 0, 131, 33, 0x17, '.');
  then([] {
    // Three short lines, a 10-character title: the three buttons decide the width.
    // Buttons: 8 + 2 + 5 + 2 + 4 = 21 cells, so the window runs from column 10 to 34.
    EXPECT_EQ(charAt(10, 10), 0xC9);
    EXPECT_EQ(charAt(34, 10), 0xBB);
    EXPECT_EQ(charAt(35, 10), '.');
    EXPECT_EQ(charAt(10, 18), 0xC8);  // 3 lines + 5 rows
    EXPECT_EQ(textAt(12, 12, 1), "a");
    EXPECT_EQ(textAt(12, 14, 1), "c");
    EXPECT_EQ(attrAt(12, 12), 0x45);
    // The window is 25 columns wide, so the title starts at 10 + (25 - 10) / 2 = 17.
    EXPECT_EQ(textAt(17, 10, 10), " 10 chars ");  // the title centred on the frame
    // Cancel at column 12, Yes at 22, No at 29 on row 16.
    EXPECT_EQ(textAt(12, 16, 8), " Cancel ");
    EXPECT_EQ(textAt(22, 16, 5), " Yes ");
    EXPECT_EQ(textAt(29, 16, 4), " No ");
    click(30, 16);
  });
  EXPECT_EQ(msgBox("a\nb\nc", " 10 chars ", mbCancel | mbYes | mbNo, 10, 10), mbNo);
  for (int y = 0; y < 34; ++y)
    for (int x = 0; x < 132; ++x) ASSERT_EQ(platform::screenCellAt(x, y), 0x1700 | '.') << x << "," << y;
}

TEST_F(MessageBoxTest, LongTextWidensTheBox) {
  then([] {
    // 30 text cells and two more on each side make 34 columns, 5 to 38.
    EXPECT_EQ(charAt(5 + 30 + 3, 2), 0xBB);  // the 30-character line decides
    key(K::kEnter);
  });
  EXPECT_EQ(msgBox("short\n123456789012345678901234567890", " T ", mbOk, 5, 2), mbOk);
}

}  // namespace
