#include "ui/dialog.h"

#include <memory>
#include <vector>

#include "ui/input_line.h"
#include "ui/list_box.h"
#include "ui/window.h"
#include "ui_test_support.h"

using namespace uitest;

namespace {

// A small dialog: a check box, a radio group with its label, Ok and Cancel.
class DialogTest : public Headless {
 protected:
  void SetUp() override {
    Headless::SetUp();
    context = std::make_unique<CEventContext>(CEventContext::kModal);
    loop = std::make_unique<CFocusLoop>(*context);
    box.width = 14;
    group.addItem(1, "~S~peaker");
    group.addItem(2, "~W~ave file");
    loop->addCheckBox(box);
    loop->addRadioGroup(group, &groupLabel);
    loop->addButton(ok);
    loop->addButton(cancel, true);
    window.setTitle(" Demo ");
    window.open(10, 5, 50, 15);
    groupLabel.draw();
    box.draw();
    group.draw();
    ok.draw();
    cancel.draw();
    loop->afterRun = [this](int index, int result) { runs.push_back({index, result}); };
  }
  void TearDown() override {
    loop.reset();
    window.close();
    context.reset();
    Headless::TearDown();
  }
  std::unique_ptr<CEventContext> context;
  std::unique_ptr<CFocusLoop> loop;
  CWindow window{0};
  CCheckBox box{10010, 12, 7, "~L~oop song"};
  CLabel groupLabel{12, 9, "~O~utput"};
  CRadioGroup group{10020, 12, 10, 16};
  CButton ok{10030, 30, 13, "O~k~", 8};
  CButton cancel{10040, 40, 13, "~C~ancel", 8};
  std::vector<std::pair<int, int>> runs;
};

TEST_F(DialogTest, TabAndShiftTabMoveTheFocusWithWrapping) {
  key(9);       // -> radio group
  key(9);       // -> Ok
  key(9);       // -> Cancel
  key(9);       // -> wraps to the check box
  key(0x0F00);  // -> back to Cancel
  key(0x0F00);  // -> Ok
  key(13);
  EXPECT_EQ(loop->run(), rcAccept);
  std::vector<int> order;
  for (auto& r : runs) order.push_back(r.first);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 0, 3, 2}));
  EXPECT_EQ(runs[0].second, rcLeave);
}

TEST_F(DialogTest, AltLetterMovesTheFocusToItsControl) {
  key(altKeyOf('O'));  // the radio group's label
  then([this] {
    EXPECT_EQ(loop->focusIndex(), 1);
    EXPECT_EQ(attrAt(13, 9), 0x7F);  // its label is highlighted while it runs
    key(0x5000);
  });
  then([] { key(altKeyOf('K')); });
  then([] { key(' '); });
  EXPECT_EQ(loop->run(), rcAccept);
  EXPECT_EQ(group.selectedIndex(), 1);
  EXPECT_EQ(attrAt(13, 9), 0x70);
  EXPECT_EQ(runs.back().first, 2);
}

TEST_F(DialogTest, ClickOnAnotherControlMovesFocusAndActsAtOnce) {
  // The check box has the focus; a click on Ok ends its run with rcLeave, the loop moves the
  // focus to Ok and the same click makes Ok accept.
  click(33, 13);
  EXPECT_EQ(loop->run(), rcAccept);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], std::make_pair(0, int(rcLeave)));
  EXPECT_EQ(runs[1], std::make_pair(2, int(rcAccept)));
}

TEST_F(DialogTest, ClickOnACheckBoxTogglesItFromAnotherControl) {
  key(9);
  key(9);  // Ok has the focus
  then([] { click(14, 7); });
  then([] { key(27); });
  EXPECT_EQ(loop->run(), rcCancel);
  EXPECT_TRUE(box.checked());
}

TEST_F(DialogTest, CancelButtonCancels) {
  key(altKeyOf('C'));
  key(13);
  EXPECT_EQ(loop->run(), rcCancel);
  EXPECT_EQ(runs.back(), std::make_pair(3, int(rcCancel)));
}

TEST_F(DialogTest, EscapeCancelsFromAnyControl) {
  key(27);
  EXPECT_EQ(loop->run(), rcCancel);
}

TEST_F(DialogTest, EventsForUnknownRegionsAreDropped) {
  context->addRegion(20000, 0, 0, 3, 0);  // not a control of the loop
  click(1, 0);
  key(13);
  EXPECT_EQ(loop->run(), rcAccept);
  // Press and release each ended a run of the check box; neither moved the focus.
  ASSERT_EQ(runs.size(), 3u);
  for (auto& r : runs) EXPECT_EQ(r.first, 0);
}

TEST_F(DialogTest, HotKeyCanAlsoPostSpace) {
  CCheckBox extra(10050, 12, 12, "~X~tra");
  FocusItem item;
  item.id = extra.id;
  item.x1 = 12;
  item.x2 = 20;
  item.y1 = item.y2 = 12;
  item.hotKey = altKeyOf('X');
  item.run = [&extra] { return extra.run(); };
  item.postSpaceOnHotKey = true;
  EXPECT_EQ(loop->add(item), 4);
  key(altKeyOf('X'));
  then([] { key(13); });
  EXPECT_EQ(loop->run(), rcAccept);
  EXPECT_TRUE(extra.checked());
}

}  // namespace

namespace {

// A number field whose check refuses a text keeps the focus (the Tab that would have moved it is
// dropped); an empty list in front passes the focus on as Tab would.
TEST_F(Headless, InputLineCheckAndEmptyListInTheFocusLoop) {
  CEventContext context(CEventContext::kModal);
  CFocusLoop loop(context);
  CLabel listLabel(2, 2, "~L~ist"), lineLabel(2, 5, "~N~umber");
  CListBox list(10010, 2, 3, 10, 2);
  CInputLine line(10020);
  char text[6] = "5";
  line.x = 2;
  line.y = 6;
  line.width = 8;
  line.maxLength = sizeof text;
  line.text = text;
  int checks = 0;
  loop.addListBox(list, &listLabel, 2);
  loop.addInputLine(line, &lineLabel, [&] {
    ++checks;
    return std::atoi(text) < 10;
  });
  key('4');
  key('2');
  key(9);  // refused: the line runs again
  then([] {
    key('7');
    key(13);
  });
  EXPECT_EQ(loop.run(), rcAccept);
  EXPECT_EQ(checks, 2);
  EXPECT_STREQ(text, "7");
}

}  // namespace
