/*
 * Drives the instrument list and selectInstrument(), the dialog around it, with queued keys and
 * clicks. The list is shared: the position one call leaves is where the next begins, so the order
 * of steps within a test matters. Input is queued before the blocking call, and then() steps read
 * the screen and queue more while the dialog is up.
 */
#include "instruments/instrument_list.h"

#include "instrument_fixture.h"

using namespace uitest;
namespace K = platform::key;

namespace {

class InstrumentListTest : public InstrumentScreen {};

TEST_F(InstrumentListTest, OneLinePerOfferedSlot) {
  name(1, "Kick");
  name(12, "A name of exactly thirty-two ch.");
  InstrumentList& list = instrumentList();
  list.refresh();
  ASSERT_EQ(list.box.count(), 64);
  EXPECT_STREQ(list.box.lines.stringAt(0)->str(), "01 Kick");
  EXPECT_STREQ(list.box.lines.stringAt(1)->str(), "02 ");
  EXPECT_STREQ(list.box.lines.stringAt(11)->str(), "12 A name of exactly thirty-two ch.");
  song.instrumentSlots = 15;
  list.refresh();
  EXPECT_EQ(list.box.count(), 15);
  list.showScratchLine(true);
  ASSERT_EQ(list.box.count(), 16);
  // The scratch line follows the 15 offered slots at index 15 but is numbered 65: the label comes
  // from the slot, not from the row.
  EXPECT_STREQ(list.box.lines.stringAt(15)->str(), "65 ");
  ASSERT_TRUE(list.selectSlot(kScratchSlot));
  EXPECT_EQ(list.selectedSlot(), kScratchSlot);
  list.showScratchLine(false);
  EXPECT_EQ(list.box.count(), 15);
  EXPECT_EQ(list.selectedSlot(), 15);
  EXPECT_FALSE(list.selectSlot(16));
}

TEST_F(InstrumentListTest, KeepsItsPositionAndFollowsTheSong) {
  InstrumentList& list = instrumentList();
  list.place(10010, 23, 11, 36, 12);
  ASSERT_TRUE(list.selectSlot(40));
  int top = list.box.top;
  name(40, "Snare");
  list.place(10010, 18, 9, 36, 12);  // another window shows it
  EXPECT_EQ(list.selectedSlot(), 40);
  EXPECT_EQ(list.box.top, top);
  EXPECT_STREQ(list.box.currentLine(), "40 Snare");
  // A song with fewer slots: the cursor stays on the last line there is.
  song.instrumentSlots = 31;
  list.refresh();
  EXPECT_EQ(list.selectedSlot(), 31);
  // The view is pulled back so that the last line, 31, sits on the bottom row with no blank rows
  // below it.
  EXPECT_EQ(list.box.top + list.box.height, 31);
  song.instrumentSlots = 0;
  list.refresh();
  EXPECT_EQ(list.selectedSlot(), 0);
}

TEST_F(InstrumentListTest, SelectInstrumentByKeys) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    int slot;
  };
  // The cases build on each other and cannot be reordered: the second ends on slot 3, so a single
  // Down in the third gives 4.
  const std::vector<Case> cases = {
      {"Enter on the first line", {K::kEnter}, 1},
      {"Down twice", {K::kDown, K::kDown, K::kEnter}, 3},
      {"the list kept its place from the last run", {K::kDown, K::kEnter}, 4},
      {"End twice goes to the last slot", {K::kEnd, K::kEnd, K::kEnter}, 64},
      {"PgUp moves the view a page", {K::kPgUp, K::kEnter}, 64 - 12},
      {"Escape gives 0", {K::kDown, K::kEscape}, 0},
      {"Ctrl-L without the flag is no key of the list", {12, K::kHome, K::kHome, K::kEnter}, 1},
  };
  for (const auto& c : cases) {
    for (uint16_t k : c.keys) key(k);
    EXPECT_EQ(selectInstrument(false), c.slot) << c.what;
    platform::keyQueueClear();
  }
}

TEST_F(InstrumentListTest, SelectInstrumentLayoutAndLibraryKeys) {
  name(2, "Bass");
  key(K::kDown);
  then([] {
    EXPECT_EQ(textAt(32, 10, 19), " Select Instrument ");
    EXPECT_EQ(textAt(24, 11, 7), "01     ");
    EXPECT_EQ(textAt(24, 12, 7), "02 Bass");
    key(12);  // Ctrl-L
  });
  then([] {
    EXPECT_NE(textAt(8, 4, 115).find(" Instrument Library "), std::string::npos);
    key(K::kEscape);
  });
  then([] {
    EXPECT_EQ(textAt(24, 12, 7), "02 Bass");  // the selection list is back
    key(19);  // Ctrl-S
  });
  // Closes the window Ctrl-S opened. Had none opened, this Escape would end the selection with 0
  // instead of 2.
  then([] { key(K::kEscape); });
  then([] { key(K::kEnter); });
  EXPECT_EQ(selectInstrument(true), 2);
}

TEST_F(InstrumentListTest, SelectInstrumentByDoubleClick) {
  then([] {
    click(30, 15);
    click(30, 15);
  });
  // Slot 1 is on row 11, so the click on row 15 hits slot 15 - 11 + 1 = 5.
  EXPECT_EQ(selectInstrument(false), 5);
}

}  // namespace
