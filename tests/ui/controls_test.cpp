#include "ui/controls.h"

#include <memory>

#include "ui/window.h"
#include "ui_test_support.h"

using namespace uitest;

namespace {

class ControlsTest : public Headless {
 protected:
  void SetUp() override {
    Headless::SetUp();
    fillArea(0, 0, 131, 33, 0x70, ' ');
  }
};

TEST_F(ControlsTest, ColourTableIsWritableAndResets) {
  const std::pair<int, uint8_t> some[] = {{0, 0x20}, {1, 0x00}, {2, 0x20}, {6, 0x2B}, {8, 0x70},
                                          {15, 0x3E}, {16, 0x70}, {19, 0x78}, {25, 0x38},
                                          {30, 0x75}, {37, 0x08}, {38, 0x70}, {43, 0x28},
                                          {44, 0x75}, {45, 0x70}};
  for (auto [index, value] : some) EXPECT_EQ(colorTable[index], value) << index;
  colorTable[clLabelText] = 0x17;
  CLabel label(0, 0, "x");
  label.draw();
  EXPECT_EQ(attrAt(0, 0), 0x17);
  resetColorTable();
  EXPECT_EQ(colorTable[clLabelText], 0x70);
}

TEST_F(ControlsTest, WindowSavesDrawsAndRestores) {
  fillArea(0, 0, 131, 33, 0x80, 0xB1);
  CWindow w(0);
  w.setTitle(" Test ");
  EXPECT_EQ(w.open(10, 5, 29, 10), 1);
  EXPECT_EQ(w.open(10, 5, 29, 10), -1);
  EXPECT_EQ(charAt(10, 5), 0xC9);
  EXPECT_EQ(attrAt(10, 5), 0x75);   // default frame colour
  EXPECT_EQ(attrAt(11, 6), 0x70);   // default body colour
  EXPECT_EQ(charAt(11, 6), ' ');
  // Title centred on the top edge at x1 + (x2 - x1 - length + 1) / 2.
  EXPECT_EQ(textAt(10 + (19 - 6 + 1) / 2, 5, 6), " Test ");
  EXPECT_EQ(attrAt(31, 6), 0x08);   // shadow
  EXPECT_EQ(charAt(31, 6), 0xB1);
  EXPECT_EQ(attrAt(12, 11), 0x08);
  w.close();
  for (int y = 5; y <= 11; ++y)
    for (int x = 10; x <= 31; ++x) ASSERT_EQ(platform::screenCellAt(x, y), 0x80B1) << x << "," << y;
}

TEST_F(ControlsTest, TitledTeeWindowUsesStyleThree) {
  CWindow plain(2), titled(2);
  titled.setTitle(" T ");
  plain.open(0, 0, 10, 5, 0x1F, 0x1F);
  EXPECT_EQ(charAt(0, 0), 0xC9);
  plain.close();
  titled.open(0, 0, 10, 5, 0x1F, 0x1F);
  EXPECT_EQ(charAt(0, 0), 0xD6);
  EXPECT_EQ(attrAt(5, 5), 0x1F);
}

TEST_F(ControlsTest, DestroyingAShownWindowCloses) {
  writeText(5, 5, 0x1F, "keep", -1);
  {
    CWindow w;
    w.open(3, 3, 12, 8);
  }
  EXPECT_EQ(textAt(5, 5, 4), "keep");
}

TEST_F(ControlsTest, LabelColours) {
  CLabel label(2, 2, "~D~evice");
  label.draw();
  EXPECT_EQ(textAt(2, 2, 6), "Device");
  EXPECT_EQ(attrAt(2, 2), 0x7E);
  EXPECT_EQ(attrAt(3, 2), 0x70);
  label.setFocus();
  EXPECT_EQ(attrAt(3, 2), 0x7F);
  EXPECT_EQ(attrAt(2, 2), 0x7E);
  label.disable();
  EXPECT_EQ(attrAt(2, 2), 0x78);
  EXPECT_EQ(attrAt(3, 2), 0x78);
}

TEST_F(ControlsTest, ButtonDrawingWithShadowAndPressedFace) {
  writeText(0, 10, 0x30, std::string(20, '.'), -1);
  writeText(0, 11, 0x30, std::string(20, '.'), -1);
  CButton ok(10010, 2, 10, "~O~k", 6);
  ok.draw();
  EXPECT_EQ(textAt(2, 10, 6), "  Ok  ");  // label at x + (width - length) / 2
  EXPECT_EQ(attrAt(2, 10), 0x20);
  EXPECT_EQ(attrAt(4, 10), 0x2E);  // hot key
  EXPECT_EQ(attrAt(5, 10), 0x20);
  EXPECT_EQ(charAt(8, 10), 220);  // shadow beside, black on the old background
  EXPECT_EQ(attrAt(8, 10), 0x30);
  EXPECT_EQ(charAt(2, 11), '.');
  for (int x = 3; x <= 8; ++x) {
    EXPECT_EQ(charAt(x, 11), 223);
    EXPECT_EQ(attrAt(x, 11), 0x30);
  }
  ok.press();
  EXPECT_EQ(charAt(2, 10), '.');  // the saved cells came back first
  EXPECT_EQ(attrAt(2, 10), 0x30);
  EXPECT_EQ(textAt(3, 10, 6), "  Ok  ");
  EXPECT_EQ(charAt(8, 10), ' ');
  EXPECT_EQ(charAt(4, 11), '.');  // no shadow while pressed
  ok.release();
  ok.setFocus();
  EXPECT_EQ(attrAt(2, 10), 0x2F);
  ok.clearFocus();
  ok.setDefault(true);
  EXPECT_EQ(attrAt(2, 10), 0x2B);
  ok.disable();
  EXPECT_EQ(attrAt(2, 10), 0x70);
  EXPECT_EQ(attrAt(4, 10), 0x70);
  ok.hide();
  EXPECT_EQ(textAt(0, 10, 20), std::string(20, '.'));
  EXPECT_EQ(textAt(0, 11, 20), std::string(20, '.'));
}

TEST_F(ControlsTest, ButtonWidthDefaultsToLabelPlusTwo) {
  CButton b(1, 0, 0, "~C~ancel");
  EXPECT_EQ(b.width, 8);
}

struct KeyCase {
  uint16_t key;
  int result;
};

TEST_F(ControlsTest, ButtonKeys) {
  const KeyCase cases[] = {{13, rcAccept}, {' ', rcAccept}, {27, rcCancel}};
  for (const KeyCase& c : cases) {
    CEventContext dialog;
    CButton b(10010, 2, 2, "~O~k");
    key('x');  // ignored
    key(c.key);
    EXPECT_EQ(b.run(), c.result) << c.key;
    EXPECT_FALSE(b.flags & kCtlFocused);
  }
}

TEST_F(ControlsTest, ButtonMouse) {
  CEventContext dialog;
  CButton b(10010, 10, 5, "~O~k", 6);
  dialog.addRegion(b.id, 10, 5, 15, 5);
  b.draw();
  // Click.
  mouse(12, 5, 1);
  then([] {
    EXPECT_EQ(charAt(10, 5), ' ');  // drawn pressed, one column right
    EXPECT_EQ(attrAt(11, 5), 0x2F);
    mouse(12, 5, 0);
  });
  EXPECT_EQ(b.run(), rcAccept);
  EXPECT_FALSE(b.flags & kCtlPressed);
  // A release after moving on the button is a click as well.
  mouse(12, 5, 1);
  mouse(14, 5, 1);
  mouse(14, 5, 0);
  EXPECT_EQ(b.run(), rcAccept);
  // Pressing, dragging off and releasing: leave, then up-outside; the button does not fire.
  mouse(12, 5, 1);
  mouse(12, 7, 1);
  mouse(12, 7, 0);
  then([] { key(27); });
  EXPECT_EQ(b.run(), rcCancel);
  EXPECT_FALSE(b.flags & kCtlPressed);
  // Keys are ignored while the mouse holds the button.
  mouse(12, 5, 1);
  key(13);
  then([] { mouse(12, 5, 0); });
  EXPECT_EQ(b.run(), rcAccept);
  EXPECT_EQ(keyPressed(), 0);
}

TEST_F(ControlsTest, ButtonPressOnItsFirstColumnMovesThePointer) {
  CEventContext dialog;
  CButton b(10010, 10, 5, "~O~k", 6);
  dialog.addRegion(b.id, 10, 5, 15, 5);
  mouse(10, 5, 1);
  then([] {
    int px, py;
    mouseButtons(px, py);
    EXPECT_EQ(px, 11 * 8);
    EXPECT_EQ(py, 5 * 8);
    mouse(11, 5, 0);  // released where the pointer now is: still on the button
  });
  EXPECT_EQ(b.run(), rcAccept);
}

TEST_F(ControlsTest, EventsForOthersEndARunWithLeave) {
  CEventContext dialog;
  dialog.addRegion(10010, 10, 5, 15, 5);
  dialog.addRegion(10020, 20, 5, 25, 5);
  dialog.addHotKey(9, 9);
  CButton b(10010, 10, 5, "~O~k", 6);
  mouse(22, 5, 1);  // a press on the other button
  EXPECT_EQ(b.run(), rcLeave);
  Event e;
  ASSERT_EQ(dialog.queued(), 1);  // put back and handed to the dialog
  dialog.getEvent(e);
  EXPECT_EQ(e.target, 10020);
  EXPECT_EQ(e.kind, evMouseDown);
  mouse(22, 5, 0);
  dialog.getEvent(e);
  EXPECT_EQ(e.kind, evMouseClick);
  key(9);  // a hot key always ends the run
  EXPECT_EQ(b.run(), rcLeave);
  dialog.getEvent(e);
  EXPECT_EQ(e.kind, evHotKey);
  // Moves over another region do not.
  mouse(23, 5, 0);
  mouse(12, 5, 0);
  key(13);
  EXPECT_EQ(b.run(), rcAccept);
}

TEST_F(ControlsTest, DisabledButtonGivesDisabled) {
  CEventContext dialog;
  CButton b(10010, 10, 5, "~O~k");
  b.disable();
  key(13);
  EXPECT_EQ(b.run(), rcDisabled);
  key(27);
  EXPECT_EQ(b.run(), rcCancel);
}

TEST_F(ControlsTest, CheckBoxDrawingAndKeys) {
  CEventContext dialog;
  CCheckBox box(10010, 4, 3, "~L~oop", 0);
  EXPECT_EQ(box.width, 10);
  box.draw();
  EXPECT_EQ(textAt(4, 3, 10), " [ ] Loop ");
  EXPECT_EQ(attrAt(4, 3), 0x30);
  EXPECT_EQ(attrAt(9, 3), 0x3E);
  EXPECT_EQ(attrAt(10, 3), 0x30);
  key(' ');
  key(13);
  EXPECT_EQ(box.run(), rcAccept);
  EXPECT_TRUE(box.checked());
  EXPECT_EQ(textAt(4, 3, 5), " [X] ");
  key(' ');
  then([] {
    EXPECT_EQ(attrAt(4, 3), 0x3F);  // focused while it runs
    key(27);
  });
  EXPECT_EQ(box.run(), rcCancel);
  EXPECT_FALSE(box.checked());
  EXPECT_EQ(attrAt(4, 3), 0x30);
  box.disable();
  EXPECT_EQ(attrAt(9, 3), 0x38);
}

// A control off the screen keeps its state changes for its next draw; on the screen it shows
// them at once.
TEST_F(ControlsTest, StateChangesDrawOnlyWhileTheControlIsOnTheScreen) {
  CCheckBox box(10010, 4, 3, "~L~oop");
  box.check();
  EXPECT_EQ(textAt(4, 3, 5), "     ");
  box.draw();
  EXPECT_EQ(textAt(4, 3, 5), " [X] ");
  box.uncheck();
  EXPECT_EQ(textAt(4, 3, 5), " [ ] ");
  box.drawAgain();  // its window closed over it
  fillArea(0, 0, 131, 33, 0x70, ' ');
  box.check();
  box.disable();
  EXPECT_EQ(textAt(4, 3, 5), "     ");
  EXPECT_FALSE(box.drawn());
  key(27);
  EXPECT_EQ(box.run(), rcCancel);  // a run draws it first
  EXPECT_EQ(textAt(4, 3, 5), " [X] ");
  EXPECT_EQ(attrAt(9, 3), 0x38);
}

TEST_F(ControlsTest, CheckBoxMouseTogglesOnReleaseOnly) {
  CEventContext dialog;
  CCheckBox box(10010, 4, 3, "~L~oop");
  dialog.addRegion(box.id, 4, 3, 13, 3);
  click(6, 3);
  mouse(6, 3, 1);
  mouse(6, 9, 1);
  mouse(6, 9, 0);  // released outside: no toggle
  key(13);
  EXPECT_EQ(box.run(), rcAccept);
  EXPECT_TRUE(box.checked());
}

class RadioTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    dialog = std::make_unique<CEventContext>();  // after the mouse reset of the set-up
    group.addItem(101, "~S~peaker");
    group.addItem(102, "~W~ave file", CRadioGroup::kItemSelect);
    group.addItem(103, "S~i~lent");
  }
  void TearDown() override {
    dialog.reset();
    ControlsTest::TearDown();
  }
  std::unique_ptr<CEventContext> dialog;
  CRadioGroup group{10010, 5, 10, 16};
};

TEST_F(RadioTest, DrawingAndSelection) {
  EXPECT_EQ(group.selectedIndex(), 1);
  group.draw();
  EXPECT_EQ(textAt(5, 10, 14), " ( ) Speaker  ");
  EXPECT_EQ(textAt(5, 11, 5), " (\x07) ");
  EXPECT_EQ(attrAt(10, 10), 0x3E);
  EXPECT_EQ(attrAt(11, 10), 0x30);
  EXPECT_EQ(charAt(20, 10), ' ');  // label over width - 6 cells
  group.disableItem(103);
  EXPECT_EQ(attrAt(6, 12), 0x38);
  group.select(101);
  EXPECT_EQ(textAt(5, 10, 5), " (\x07) ");
  EXPECT_EQ(textAt(5, 11, 5), " ( ) ");
}

TEST_F(RadioTest, KeysMoveSelectAndWrap) {
  struct Step {
    uint16_t key;
    bool report;
    int result;
    int selected;
  } steps[] = {
      {0x5000, true, rcChanged, 2},  // Down selects the next item
      {0x5000, true, rcChanged, 0},  // Down on the last item wraps to the first
      {0x4800, true, rcChanged, 2},  // Up on the first wraps to the last
      {'s', true, rcChanged, 0},     // a letter selects by hot key
      {'w', false, rcAccept, 1},     // without change reports the run goes on to Enter
      {27, false, rcCancel, 1},
  };
  for (const Step& s : steps) {
    key(s.key);
    if (!s.report && s.result == rcAccept) key(13);
    EXPECT_EQ(group.run(s.report), s.result) << s.key;
    EXPECT_EQ(group.selectedIndex(), s.selected) << s.key;
  }
}

TEST_F(RadioTest, ArrowsSkipDisabledItems) {
  group.disableItem(103);
  key(0x5000);  // from item 1: item 2 is disabled, on to item 0
  EXPECT_EQ(group.run(true), rcChanged);
  EXPECT_EQ(group.selectedIndex(), 0);
  group.disableItem(102);
  key(0x5000);  // every other item disabled: the skipping stops after one round
  key(13);
  EXPECT_EQ(group.run(false), rcAccept);
  EXPECT_EQ(group.selectedIndex(), 0);
}

TEST_F(RadioTest, LettersSearchCyclicallyAmongEnabledItems) {
  CRadioGroup g(10020, 40, 10, 0);
  g.addItem(1, "~A~lpha");
  g.addItem(2, "~B~eta");
  g.addItem(3, "~A~nother");
  g.addItem(4, "~A~gain");
  g.disableItem(3);
  key('a');
  EXPECT_EQ(g.run(true), rcChanged);
  EXPECT_EQ(g.selectedIndex(), 3);  // after the focus (0), skipping the disabled one
  key('A');
  EXPECT_EQ(g.run(true), rcChanged);
  EXPECT_EQ(g.selectedIndex(), 0);
  EXPECT_EQ(g.effectiveWidth(), 13);
}

TEST_F(RadioTest, MouseSelectsTheClickedRow) {
  dialog->addRegion(group.id, 5, 10, 20, 12);
  click(8, 12);
  EXPECT_EQ(group.run(true), rcChanged);
  EXPECT_EQ(group.selectedIndex(), 2);
  group.disableItem(101);
  click(8, 10);  // a disabled item is not chosen
  key(13);
  EXPECT_EQ(group.run(true), rcAccept);
  EXPECT_EQ(group.selectedIndex(), 2);
  EXPECT_EQ(group.itemFlags(2) & CRadioGroup::kItemFocus, 0);  // mark removed at the end
}

TEST_F(RadioTest, LimitsAndEmptyGroup) {
  CRadioGroup empty(1, 0, 0, 10);
  EXPECT_EQ(empty.run(), rcEmpty);
  for (int i = 4; i <= 16; ++i) EXPECT_EQ(group.addItem(int16_t(100 + i), "x"), i);
  EXPECT_EQ(group.addItem(200, "y"), 0);
}

}  // namespace
