#include "ui/list_box.h"

#include <cstdio>
#include <string>
#include <vector>

#include "ui/event.h"
#include "ui_test_support.h"

using namespace uitest;
namespace K = platform::key;

namespace {

class ListBoxTest : public Headless {
 protected:
  // Lines "L00", "L01", ... in byte order.
  void fill(CListBox& list, int n) {
    for (int i = 0; i < n; ++i) {
      char text[16];
      std::snprintf(text, sizeof text, "L%02d", i);
      list.addLine(text);
    }
  }
};

TEST_F(ListBoxTest, ScrollBarArithmetic) {
  CListBox list(10, 5, 5, 12, 10);  // track of 8 cells
  list.setRange(100);
  list.setValue(50);
  EXPECT_EQ(list.thumb, 4);
  list.setThumb(7);
  EXPECT_EQ(list.value, 87);
  list.setValue(500);  // out of range values are held inside it
  EXPECT_EQ(list.value, 99);
  EXPECT_EQ(list.thumb, 7);
}

TEST_F(ListBoxTest, DrawShowsLinesBarAndCursor) {
  CListBox list(10, 5, 5, 12, 4);
  fill(list, 6);
  list.draw();
  EXPECT_EQ(textAt(5, 5, 5), " L00 ");
  EXPECT_EQ(textAt(6, 8, 3), "L03");
  EXPECT_EQ(charAt(17, 5), 30);   // up arrow
  EXPECT_EQ(charAt(17, 6), 254);  // thumb at the top
  EXPECT_EQ(charAt(17, 7), 177);
  EXPECT_EQ(charAt(17, 8), 31);   // down arrow
  EXPECT_EQ(attrAt(5, 5), colorTable[15]);  // the cursor row while not running
  EXPECT_EQ(attrAt(5, 6), colorTable[13]);
}

TEST_F(ListBoxTest, EmptyListEndsAtOnce) {
  CListBox list(10, 5, 5, 12, 4);
  EXPECT_EQ(list.run(), nullptr);
  EXPECT_EQ(list.result, rcEmpty);
}

TEST_F(ListBoxTest, NavigationKeys) {
  struct Case {
    const char* what;
    int lines, top, row;
    std::vector<uint16_t> keys;
    int wantTop, wantRow;
  };
  const std::vector<Case> cases = {
      {"PgDn scrolls by a page", 25, 0, 0, {K::kPgDn}, 10, 0},
      {"PgDn near the end acts as End, row kept", 25, 10, 3, {K::kPgDn}, 15, 3},
      {"Home shows the top, row kept", 25, 5, 3, {K::kHome}, 0, 3},
      {"a second Home goes to line 0", 25, 5, 3, {K::kHome, K::kHome}, 0, 0},
      {"End, then End again", 25, 0, 2, {K::kEnd, K::kEnd}, 15, 9},
      {"End in a short list", 4, 0, 0, {K::kEnd}, 0, 3},
      {"PgUp near the top acts as Home", 25, 4, 2, {K::kPgUp}, 0, 2},
      {"PgUp by a page", 25, 12, 2, {K::kPgUp}, 2, 2},
      {"Up on the first row scrolls", 25, 5, 0, {K::kUp}, 4, 0},
      {"Up at the very top stays", 25, 0, 0, {K::kUp}, 0, 0},
      {"Down on the last row scrolls", 25, 0, 9, {K::kDown}, 1, 9},
      {"Down on the last line stays", 25, 15, 9, {K::kDown}, 15, 9},
  };
  for (const auto& c : cases) {
    CListBox list(10, 5, 5, 12, 10);
    fill(list, c.lines);
    list.top = c.top;
    list.row = c.row;
    for (uint16_t k : c.keys) key(k);
    key(K::kEnter);
    const char* line = list.run();
    EXPECT_EQ(list.result, rcAccept) << c.what;
    EXPECT_EQ(list.top, c.wantTop) << c.what;
    EXPECT_EQ(list.row, c.wantRow) << c.what;
    char want[16];
    std::snprintf(want, sizeof want, "L%02d", c.wantTop + c.wantRow);
    EXPECT_STREQ(line, want) << c.what;
  }
}

TEST_F(ListBoxTest, AKeyStepChangesTheViewAndDrawsNothing) {
  struct Case {
    const char* what;
    int top, row;
    uint16_t key;
    int wantTop, wantRow, wantResult;
    bool wantRedraw;
  };
  const Case cases[] = {
      {"Enter accepts", 3, 2, K::kEnter, 3, 2, rcAccept, false},
      {"Esc cancels", 3, 2, K::kEscape, 3, 2, rcCancel, false},
      {"Down moves the row", 0, 0, K::kDown, 0, 1, rcRunning, false},
      {"PgDn at the last page goes to the last line", 15, 0, K::kPgDn, 15, 9, rcRunning, false},
      {"a letter finds its line and redraws", 0, 0, 'l', 1, 0, rcRunning, true},
      {"a letter nothing starts with stays", 4, 1, 'q', 4, 1, rcRunning, false},
      {"an unknown key stays", 4, 1, K::kF1, 4, 1, rcRunning, false},
  };
  for (const Case& c : cases) {
    CListBox list(10, 5, 5, 12, 10);
    fill(list, 25);
    list.top = c.top;
    list.row = c.row;
    list.result = rcRunning;
    EXPECT_EQ(list.moveByKey(c.key), c.wantRedraw) << c.what;
    EXPECT_EQ(list.top, c.wantTop) << c.what;
    EXPECT_EQ(list.row, c.wantRow) << c.what;
    EXPECT_EQ(list.result, c.wantResult) << c.what;
    EXPECT_EQ(textAt(5, 5, 13), std::string(13, ' ')) << c.what;
  }
}

TEST_F(ListBoxTest, EscAndChangeReports) {
  CListBox list(10, 5, 5, 12, 10);
  fill(list, 5);
  key(K::kEscape);
  list.run();
  EXPECT_EQ(list.result, rcCancel);
  key(K::kDown);
  list.run(90);
  EXPECT_EQ(list.result, rcChanged);
  EXPECT_EQ(list.currentIndex(), 1);
  key(K::kUp);
  key(K::kEnter);  // without change reports the move does not end the run
  list.run();
  EXPECT_EQ(list.result, rcAccept);
}

TEST_F(ListBoxTest, LetterSearchWrapsAround) {
  CListBox list(10, 5, 5, 12, 3);
  for (const char* t : {"apple", "Banana", "avocado", "Cherry", "date", "Apricot"}) list.insertLine(t);
  // Byte order: Apricot Banana Cherry apple avocado date.
  key('a');  // from Apricot: forwards to apple, scrolling while lines remain below
  key(K::kEnter);
  EXPECT_STREQ(list.run(), "apple");
  EXPECT_EQ(list.top, 3);
  EXPECT_EQ(list.row, 0);
  key('A');  // avocado: no line left below the view, so the row moves
  key(K::kEnter);
  EXPECT_STREQ(list.run(), "avocado");
  EXPECT_EQ(list.top, 3);
  EXPECT_EQ(list.row, 1);
  key('c');  // wraps: Cherry, the row held at 0 up to its old value, then scrolling
  key(K::kEnter);
  EXPECT_STREQ(list.run(), "Cherry");
  EXPECT_EQ(list.top, 1);
  EXPECT_EQ(list.row, 1);
  key('A');  // apple, avocado, then round to Apricot
  key('A');
  key('A');
  key(K::kEnter);
  EXPECT_STREQ(list.run(), "Apricot");
  EXPECT_EQ(list.top, 0);
  EXPECT_EQ(list.row, 0);
  key('z');  // nothing starts with z: the cursor stays
  key(K::kEnter);
  EXPECT_STREQ(list.run(), "Apricot");
}

TEST_F(ListBoxTest, MouseOnLinesAndScrollBar) {
  CEventContext dialog;
  CListBox list(10, 5, 5, 12, 10);
  dialog.addRegion(10, 5, 5, 17, 14);  // the dialog's region covers the scroll bar column too
  fill(list, 30);
  list.draw();
  // A click on the up arrow while the cursor is on the first visible row scrolls by one.
  list.top = 4;
  then([] { click(17, 5); });
  then([] { key(K::kEnter); });
  EXPECT_STREQ(list.run(), "L03");
  EXPECT_EQ(list.top, 3);
  // A click below the thumb pages down; a double click on a line chooses it.
  then([] { click(17, 13); });
  then([] {
    click(8, 8);
    click(8, 8);
  });
  EXPECT_STREQ(list.run(), "L16");
  EXPECT_EQ(list.result, rcAccept);
  // Dragging the thumb to the middle of the track shows the matching part of the list.
  list.goToLine(0);
  then([] {
    mouse(17, 6, 0);
    mouse(17, 6, 1);
    mouse(17, 10, 1);
    mouse(17, 10, 0);
  });
  then([] { key(K::kEnter); });
  list.run();
  EXPECT_EQ(list.top, 15);  // thumb 4 of 8: value 15, the first visible line
  EXPECT_EQ(list.row, 0);
}

TEST_F(ListBoxTest, EventsForOtherRegionsAreHandedBack) {
  CEventContext dialog;
  dialog.addRegion(99, 40, 20, 50, 20);
  CListBox list(10, 5, 5, 12, 10);
  fill(list, 3);
  then([] { click(45, 20); });
  list.run();
  EXPECT_EQ(list.result, rcLeave);
  bool pressSeen = false;
  while (dialog.queued()) {
    Event ev;
    dialog.getEvent(ev);
    EXPECT_EQ(ev.target, 99);
    pressSeen |= ev.kind == evMouseDown;
  }
  EXPECT_TRUE(pressSeen);
}

TEST_F(ListBoxTest, LineOperationsKeepTheCursor) {
  CListBox list(10, 5, 5, 12, 10);
  fill(list, 25);
  EXPECT_EQ(list.goToLine(20), 1);  // fewer than a page from there: the last page is shown
  EXPECT_EQ(list.top, 15);
  EXPECT_EQ(list.row, 5);
  EXPECT_EQ(list.goToLine(30), 0);
  EXPECT_EQ(list.showLine("L03"), 1);
  EXPECT_EQ(list.top, 3);
  EXPECT_EQ(list.row, 0);
  list.goToLine(20);
  list.removeLine(-1);  // the cursor stays on its row, on the line that moved up
  EXPECT_STREQ(list.currentLine(), "L21");
  EXPECT_EQ(list.top, 15);
  list.removeLine(0);  // a line above the cursor: the view follows
  EXPECT_STREQ(list.currentLine(), "L21");
  EXPECT_EQ(list.top, 14);
  list.goToLine(24 - 2);  // the last line of 23
  list.removeLine(-1);
  EXPECT_STREQ(list.currentLine(), "L23");
  list.removeText("L05");
  EXPECT_EQ(list.count(), 21);
  EXPECT_STREQ(list.currentLine(), "L23");
  EXPECT_EQ(list.replaceLine(0, "first"), 1);
  EXPECT_EQ(list.replaceLine(50, "none"), 0);
  EXPECT_STREQ(list.lines.stringAt(0)->str(), "first");
  EXPECT_STREQ(list.currentLine(), "L23");
  list.clearLines();
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.currentLine(), nullptr);
  EXPECT_EQ(list.range, 1);
  // At the top a removal above the cursor moves the row instead.
  fill(list, 5);
  list.goToLine(0);
  list.row = 3;
  list.removeLine(1);
  EXPECT_EQ(list.row, 2);
  EXPECT_STREQ(list.currentLine(), "L03");
}

}  // namespace
