#include "ui/input_line.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ui/event.h"
#include "ui_test_support.h"

using namespace uitest;
namespace K = platform::key;

namespace {

void pushKeys(const std::vector<uint16_t>& codes) {
  for (uint16_t c : codes) key(c);
}

class InputLineTest : public Headless {
 protected:
  // A field at (10, 5), 12 cells wide: text from column 11 to 20.
  void SetUp() override {
    Headless::SetUp();
    line.x = 10;
    line.y = 5;
    line.width = 12;
    line.maxLength = sizeof buffer;
    line.text = buffer;
  }
  void set(const char* text) { std::strcpy(buffer, text); }
  void keys(const std::vector<uint16_t>& codes) {
    for (uint16_t c : codes) key(c);
  }
  char buffer[40] = "";
  CInputLine line{100};
};

TEST_F(InputLineTest, EditingKeys) {
  struct Case {
    const char* what;
    const char* start;
    std::vector<uint16_t> keys;
    const char* want;
  };
  const std::vector<Case> cases = {
      {"a letter replaces the whole selected text", "hello", {'x'}, "x"},
      {"a cursor key ends the selection, typing appends", "abc", {K::kEnd, 'd'}, "abcd"},
      {"Home then type inserts at the start", "abc", {K::kHome, 'X'}, "Xabc"},
      {"Delete at the cursor", "abcdef", {K::kHome, K::kRight, K::kDel}, "acdef"},
      {"Backspace before the cursor", "abcdef", {K::kHome, K::kRight, K::kRight, K::kBackspace},
       "acdef"},
      {"Backspace at the start does nothing", "ab", {K::kHome, K::kBackspace}, "ab"},
      {"Backspace right after start clears only one character", "abc", {K::kBackspace}, "ab"},
      {"overwrite replaces, at the end it appends", "abc",
       {K::kHome, K::kIns, 'X', 'Y', 'Z', 'W'}, "XYZW"},
      {"insert again after overwrite", "abc", {K::kHome, K::kIns, K::kIns, 'X'}, "Xabc"},
      {"Left and Right move within the text", "ac", {K::kLeft, 'b', K::kRight, K::kRight, 'd'},
       "abcd"},
  };
  for (const auto& c : cases) {
    set(c.start);
    keys(c.keys);
    key(K::kEnter);
    line.run();
    EXPECT_EQ(line.result, rcAccept) << c.what;
    EXPECT_STREQ(buffer, c.want) << c.what;
  }
}

TEST_F(InputLineTest, AKeyStepChangesTheEditAndDrawsNothing) {
  // The field shows 10 characters; the buffer holds 39.
  struct Case {
    const char* what;
    const char* start;
    int cursor;  // -1: as the run starts, all selected
    uint16_t key;
    const char* want;
    int wantCursor, wantView;
    uint16_t wantPost;
    int wantResult;
  };
  const Case cases[] = {
      {"a letter empties the selection and comes again", "hello", -1, 'x', "", 0, 0, 'x',
       rcRunning},
      {"a letter goes in and a Right moves past it", "abc", 1, 'X', "aXbc", 1, 0, K::kRight,
       rcRunning},
      {"Right moves the cursor", "abc", 1, K::kRight, "abc", 2, 0, 0, rcRunning},
      {"Right at the end stays", "abc", 3, K::kRight, "abc", 3, 0, 0, rcRunning},
      {"Home shows the start", "abcdefghijklmno", 15, K::kHome, "abcdefghijklmno", 0, 0, 0,
       rcRunning},
      {"End shows the end", "abcdefghijklmno", 0, K::kEnd, "abcdefghijklmno", 15, 6, 0, rcRunning},
      {"Backspace", "abc", 2, K::kBackspace, "ac", 1, 0, 0, rcRunning},
      {"Delete at the end does nothing", "abc", 3, K::kDel, "abc", 3, 0, 0, rcRunning},
      {"Enter accepts", "abc", 3, K::kEnter, "abc", 3, 0, 0, rcAccept},
      {"Esc cancels", "abc", 3, K::kEscape, "abc", 3, 0, 0, rcCancel},
      {"a full buffer takes no more", "123456789012345678901234567890123456789", 0, 'x',
       "123456789012345678901234567890123456789", 0, 0, 0, rcRunning},
  };
  for (const Case& c : cases) {
    set(c.start);
    CInputLine::Edit e = line.startEdit();
    if (c.cursor >= 0) {
      e.cursor = e.selStart = e.selEnd = c.cursor;
      e.view = std::max(0, c.cursor - 9);  // the cursor in the view's last cell or before
    }
    CInputLine::EditStep step = line.editKey(e, c.key);
    EXPECT_EQ(e.buffer, c.want) << c.what;
    EXPECT_EQ(e.cursor, c.wantCursor) << c.what;
    EXPECT_EQ(e.view, c.wantView) << c.what;
    EXPECT_EQ(e.selStart, e.selEnd) << c.what;
    EXPECT_EQ(step.post, c.wantPost) << c.what;
    EXPECT_EQ(step.result, c.wantResult) << c.what;
    EXPECT_STREQ(buffer, c.start) << c.what;  // the caller's text waits for the run's end
    EXPECT_EQ(textAt(10, 5, 12), std::string(12, ' ')) << c.what;
  }
  set("abc");
  CInputLine::Edit e = line.startEdit();
  line.editKey(e, K::kIns);
  EXPECT_FALSE(e.insert);
  e.cursor = e.selStart = e.selEnd = 0;
  line.editKey(e, 'X');
  EXPECT_EQ(e.buffer, "Xbc");  // overwrites
}

TEST_F(InputLineTest, EscKeepsTheCallersTextAndLimitsHold) {
  set("keep");
  keys({'a', 'b', K::kEscape});
  line.run();
  EXPECT_EQ(line.result, rcCancel);
  EXPECT_STREQ(buffer, "keep");
  // maxLength 10 holds nine characters: the tenth is refused.
  char small[10] = "";
  line.text = small;
  line.maxLength = 10;
  keys({'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', K::kEnter});
  line.run();
  EXPECT_STREQ(small, "123456789");
  // Overwriting inside a full buffer is still allowed.
  keys({K::kHome, K::kIns, 'X', 'Y', K::kEnter});
  line.run();
  EXPECT_STREQ(small, "XY3456789");
}

TEST_F(InputLineTest, ScrollsAndShowsMarkers) {
  set("abcdefghijklmnop");  // 16 characters in a view of 10
  then([this] {
    // The cursor starts at the end: the view shows the last characters, more lies to the left.
    EXPECT_EQ(charAt(10, 5), 17);
    EXPECT_EQ(charAt(21, 5), ' ');
    EXPECT_EQ(textAt(11, 5, 10), "hijklmnop ");
    EXPECT_EQ(platform::cursorState().x, 20);
    EXPECT_EQ(attrAt(11, 5), colorTable[21]);  // selected
    key(K::kHome);
  });
  then([this] {
    EXPECT_EQ(charAt(10, 5), ' ');
    EXPECT_EQ(charAt(21, 5), 16);
    EXPECT_EQ(textAt(11, 5, 10), "abcdefghij");
    EXPECT_EQ(attrAt(11, 5), colorTable[20]);  // the selection went with the key
    EXPECT_EQ(platform::cursorState().x, 11);
    key(K::kEnd);
  });
  then([this] {
    EXPECT_EQ(textAt(11, 5, 10), "hijklmnop ");  // End shows the last width - 3 characters
    key(K::kEnter);
  });
  line.run();
  // At the end the markers are blanked and the text is drawn from its start.
  EXPECT_EQ(charAt(10, 5), ' ');
  EXPECT_EQ(charAt(21, 5), ' ');
  EXPECT_EQ(textAt(11, 5, 10), "abcdefghij");
}

TEST_F(InputLineTest, InsertModeShowsInTheCursorShape) {
  set("");
  int start, end;
  getCursorShape(start, end);
  then([] {
    EXPECT_TRUE(platform::cursorState().on);
    key(K::kIns);
  });
  then([] {
    int s, e;
    getCursorShape(s, e);
    EXPECT_EQ(s, 1);  // the block of overwrite mode
    key(K::kEnter);
  });
  line.run();
  int s, e;
  getCursorShape(s, e);
  EXPECT_EQ(s, start);
  EXPECT_EQ(e, end);
  EXPECT_FALSE(platform::cursorState().on);
}

TEST_F(InputLineTest, MouseMovesTheCursorAndSelects) {
  CEventContext dialog;
  dialog.addRegion(100, 10, 5, 21, 5);
  set("abcdef");
  // A click on "c" puts the cursor there; typing inserts before it.
  then([] { click(13, 5); });
  then([] { pushKeys({'X', K::kEnter}); });
  line.run();
  EXPECT_STREQ(buffer, "abXcdef");
  // Dragging from "b" to "e" selects "bcd"; a letter replaces the selection.
  set("abcdef");
  then([] {
    mouse(12, 5, 0);
    mouse(12, 5, 1);
    mouse(15, 5, 1);
    mouse(15, 5, 0);
  });
  then([] { pushKeys({'Q', K::kEnter}); });
  line.run();
  EXPECT_STREQ(buffer, "aQef");
  // A press on the right marker moves the cursor right.
  set("abcdef");
  then([] { pushKeys({K::kHome}); });
  then([] { click(21, 5); });
  then([] { pushKeys({'Z', K::kEnter}); });
  line.run();
  EXPECT_STREQ(buffer, "aZbcdef");
}

}  // namespace
