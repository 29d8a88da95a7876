#include "ui/menu.h"

#include <memory>

#include "ui/event.h"
#include "ui_test_support.h"

using namespace uitest;
namespace K = platform::key;

namespace {

class MenuTest : public Headless {
 protected:
  // "~F~ile" (New 10, Open 11 disabled, separator, Quit 14), "~E~dit" (Cut 20, Copy 21,
  // separator at the end), "~H~elp" (About 30).
  void SetUp() override {
    Headless::SetUp();
    file.addItem(10, "~N~ew");
    file.addItem(11, "~O~pen", miDisabled);
    file.addItem(0, "", miSeparator);
    file.addItem(14, "~Q~uit");
    edit.addItem(20, "Cu~t~");
    edit.addItem(21, "~C~opy");
    edit.addItem(0, "", miSeparator);
    help.addItem(30, "~A~bout");
    bar.addPullDown(1, "~F~ile", &file);
    bar.addPullDown(2, "~E~dit", &edit);
    bar.addPullDown(3, "~H~elp", &help);
  }
  CPullDown file{1100}, edit{1200}, help{1300};
  CMenuBar bar{1000};
};

TEST_F(MenuTest, LayoutOfTitlesAndMenus) {
  EXPECT_EQ(bar.titles[0].x, 2);
  EXPECT_EQ(bar.titles[1].x, 8);  // "File" + 2
  EXPECT_EQ(file.x, 1);
  EXPECT_EQ(file.y, 1);
  EXPECT_EQ(file.width, 6);  // the longest label, "Open", + 2
  // A menu whose title lies near the right edge opens at column 128 - width.
  CMenuBar wide(2000);
  CPullDown far(2100);
  far.addItem(1, "~A~ very long item label here");
  wide.nextX = 110;
  wide.addPullDown(1, "~X~", &far);
  EXPECT_EQ(far.x, 128 - far.width);
  // The seventeenth item and title are refused.
  CPullDown full(2200);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(full.addItem(i + 1, "x"), i + 1);
  EXPECT_EQ(full.addItem(99, "y"), 0);
  EXPECT_EQ(full.count, 16);
  CMenuBar many(3000);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(many.addPullDown(i + 1, "t", nullptr), i + 1);
  EXPECT_EQ(many.addPullDown(99, "u", nullptr), 0);
}

TEST_F(MenuTest, DrawingBarAndMenu) {
  bar.draw();
  EXPECT_EQ(textAt(0, 0, 20), "  File  Edit  Help  ");
  EXPECT_EQ(attrAt(2, 0), colorTable[39]);  // the hot key
  EXPECT_EQ(attrAt(3, 0), colorTable[38]);
  file.checkItem(14);
  file.draw();
  EXPECT_EQ(charAt(1, 1), 0xDA);  // single-line frame
  EXPECT_EQ(textAt(3, 2, 3), "New");
  EXPECT_EQ(attrAt(3, 3), colorTable[34]);  // disabled
  EXPECT_EQ(charAt(1, 4), 0xC3);            // separator tee
  EXPECT_EQ(charAt(2, 5), 251);             // check mark
  file.hide();
  EXPECT_EQ(charAt(1, 1), ' ');
}

TEST_F(MenuTest, HotKeysOpenMenusAndChooseItems) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    int command;
  };
  const std::vector<Case> cases = {
      {"Alt+F opens File, Enter chooses the first item", {altKeyOf('F'), K::kEnter}, 10},
      {"F alone does the same", {'f', K::kEnter}, 10},
      {"an item's letter chooses it", {altKeyOf('E'), 'c'}, 21},
      {"Right on the last title wraps to the first", {altKeyOf('H'), K::kRight, 'q'}, 14},
      {"Left from the first title opens the last", {altKeyOf('F'), K::kLeft, K::kEnter}, 30},
      {"Right while open moves to the next menu", {altKeyOf('F'), K::kRight, K::kDown, K::kEnter},
       21},
      {"Up from the first item skips the trailing separator", {altKeyOf('E'), K::kUp, K::kEnter},
       21},
      {"Down skips a separator", {altKeyOf('F'), K::kDown, K::kDown, K::kEnter}, 14},
      {"Enter on a disabled item keeps the menu open", {altKeyOf('F'), 'o', K::kEnter, 'q'}, 14},
      {"Esc closes the menu and leaves the bar active", {altKeyOf('F'), K::kEscape, K::kRight,
       K::kEnter, K::kEnter}, 20},
      {"a second Esc ends the bar", {altKeyOf('F'), K::kEscape, K::kEscape}, 0},
  };
  for (const auto& c : cases) {
    bar.current = 0;
    file.lastIndex = edit.lastIndex = help.lastIndex = 0;
    for (uint16_t k : c.keys) key(k);
    EXPECT_EQ(bar.run(), c.command) << c.what;
    EXPECT_FALSE(file.window.shown() || edit.window.shown() || help.window.shown()) << c.what;
    platform::keyQueueClear();
  }
}

TEST_F(MenuTest, MenusRememberWhereTheyWereLeft) {
  for (uint16_t k : {altKeyOf('E'), K::kDown, K::kEnter}) key(k);
  EXPECT_EQ(bar.run(), 21);
  // The bar starts on Edit again, and Edit on Copy.
  key(K::kEnter);
  key(K::kEnter);
  EXPECT_EQ(bar.run(), 21);
}

TEST_F(MenuTest, DisabledTitleDoesNotOpen) {
  bar.disableTitle(2);
  for (uint16_t k : {altKeyOf('E'), K::kEnter, K::kDown, K::kRight, K::kEnter, K::kEnter}) key(k);
  EXPECT_EQ(bar.run(), 30);
}

TEST_F(MenuTest, PressDragAndReleaseChoosesAnItem) {
  bar.draw();
  // Press on "Edit", drag down the menu onto "Copy", release.
  then([] {
    mouse(9, 0, 0);
    mouse(9, 0, 1);
  });
  then([] {
    mouse(9, 1, 1);
    mouse(9, 2, 1);
    mouse(9, 3, 1);
    mouse(9, 3, 0);
  });
  EXPECT_EQ(bar.run(), 21);
  // A click on a title opens it and leaves it open; a click on an item chooses it.
  then([] { click(3, 0); });
  then([] { click(4, 5); });
  EXPECT_EQ(bar.run(), 14);
  // A click outside every menu closes the open one; Esc then ends the bar.
  then([] { click(3, 0); });
  then([] { click(60, 20); });
  then([] { key(K::kEscape); });
  EXPECT_EQ(bar.run(), 0);
}

TEST_F(MenuTest, ForeignHotKeyEndsTheBar) {
  CEventContext dialog;
  dialog.addHotKey(77, K::kF1);
  key(K::kF1);
  EXPECT_EQ(bar.run(), 0);
  EXPECT_EQ(bar.result, rcLeave);
  Event ev;
  ASSERT_TRUE(dialog.eventPending());
  dialog.getEvent(ev);
  EXPECT_EQ(ev.kind, evHotKey);
  EXPECT_EQ(ev.x, 77);
}

TEST_F(MenuTest, ContextMenuStaysWhenDrawnBefore) {
  CPullDown menu(5000);
  menu.addItem(1, "~O~ne");
  menu.addItem(2, "~T~wo");
  menu.x = 40;
  menu.y = 10;
  menu.draw();
  key('t');
  EXPECT_EQ(menu.run(), 2);
  EXPECT_EQ(menu.result, rcAccept);
  EXPECT_TRUE(menu.window.shown());
  EXPECT_EQ(textAt(42, 12, 3), "Two");
  EXPECT_EQ(attrAt(43, 12), colorTable[32]);  // the highlight is gone
  menu.hide();
  CPullDown empty(5100);
  EXPECT_EQ(empty.run(), 0);
  EXPECT_EQ(empty.result, rcEmpty);
}

}  // namespace
