/*
 * Feeds scripted keys, mouse states, wheel turns and clock ticks to a stack of CEventContext
 * objects and checks the events that come out. Input lands in the ring of the newest context,
 * where a mouse position becomes a region id with relative coordinates and a key may become a hot
 * key event. Contexts work as a stack through their lifetime, so the inner scopes in the tests
 * matter: leaving one runs the destructor, which hands over or discards what is still queued.
 * Press and drag state carries on between a dialog and the control context above it. Most tests
 * queue a whole gesture first and then read it back in order with drain.
 */
#include "ui/event.h"

#include <vector>

#include "platform/async_events.h"
#include "ui_test_support.h"

using namespace uitest;

namespace {

class EventTest : public Headless {};

// Stops on queued() instead of reading until nothing comes, because getEvent waits for input when
// there is none. The count is that of the given context alone.
std::vector<Event> drain(CEventContext& c) {
  std::vector<Event> out;
  while (c.queued() > 0) {
    Event e;
    c.getEvent(e);
    out.push_back(e);
  }
  return out;
}

TEST_F(EventTest, FirstContextIsModalAndContextsStack) {
  CEventContext dialog;
  EXPECT_TRUE(dialog.flags() & CEventContext::kModal);
  EXPECT_EQ(CEventContext::top(), &dialog);
  {
    CEventContext control;
    EXPECT_FALSE(control.flags() & CEventContext::kModal);
    EXPECT_EQ(control.parent(), &dialog);
    EXPECT_EQ(CEventContext::top(), &control);
  }
  EXPECT_EQ(CEventContext::top(), &dialog);
}

TEST_F(EventTest, RingHoldsSixteenAndDropsTheRest) {
  CEventContext c;
  // postKey returns the number of events now in the ring, so the sixteenth post gives 16; a
  // refused post gives 0.
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(c.postKey(uint16_t(i)), i);
  EXPECT_EQ(c.postKey(99), 0);
  // The mouse handler drops as well when the ring is full.
  mouse(5, 5, 1);
  EXPECT_EQ(c.queued(), 16);
  auto events = drain(c);
  ASSERT_EQ(events.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(events[i].kind, evKey);
    EXPECT_EQ(events[i].target, -1);
    EXPECT_EQ(events[i].x, i + 1);
  }
  // Wrapping: the ring keeps working after the head has moved.
  for (int i = 0; i < 10; ++i) c.postKey(uint16_t(100 + i));
  events = drain(c);
  ASSERT_EQ(events.size(), 10u);
  EXPECT_EQ(events[9].x, 109);
}

TEST_F(EventTest, RegionLimitAndRemoval) {
  CEventContext c;
  // Region i covers just the cell (i, 0), so a later hit at x = 6 can mean only region 6.
  // addRegion returns the new count, and 0 once 32 are held.
  for (int i = 1; i <= 32; ++i) EXPECT_EQ(c.addRegion(int16_t(i), i, 0, i, 0), i);
  EXPECT_EQ(c.addRegion(33, 0, 0, 0, 0), 0);
  c.removeRegion(5);
  // Removal left 31 regions, so this one makes 32 again. It takes over the cell that region 5 had.
  EXPECT_EQ(c.addRegion(40, 5, 0, 5, 0), 32);
  mouse(6, 0, 0);  // region 6 still where it was after closing the gap
  Event e;
  c.getEvent(e);
  EXPECT_EQ(e.kind, evMouseMove);
  EXPECT_EQ(e.target, 6);
}

TEST_F(EventTest, RegionSearchGoesDownToTheFirstModalContext) {
  CEventContext base;
  base.addRegion(1, 0, 0, 9, 9);
  CEventContext dialog(CEventContext::kModal);
  dialog.addRegion(2, 20, 0, 29, 9);
  CEventContext control;
  control.addRegion(3, 20, 0, 24, 0);  // overlaps region 2: the newest context wins
  mouse(21, 0, 0);
  // Column 25 is past the right edge of region 3 (20 to 24), so the search goes on to the dialog's
  // region 2 and gives x = 25 - 20 = 5.
  mouse(25, 5, 0);
  mouse(5, 5, 0);  // region 1 lies below the modal dialog: not found
  auto events = drain(control);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].target, 3);
  EXPECT_EQ(events[0].x, 1);  // relative to the region's top-left
  EXPECT_EQ(events[1].target, 2);
  EXPECT_EQ(events[1].x, 5);
  EXPECT_EQ(events[1].y, 5);
  EXPECT_EQ(events[2].target, -1);
  EXPECT_EQ(events[2].x, 5);  // absolute
}

TEST_F(EventTest, HotKeysAreLookedUpThroughTheStack) {
  CEventContext base;
  base.addHotKey(7, 'q');
  CEventContext dialog(CEventContext::kModal);
  // The first argument is the id reported in x, the second the key. Pressing 0x1800 therefore
  // yields target 0 and x = 10010, not the key code.
  EXPECT_EQ(dialog.addHotKey(10010, 0x1800), 1);
  EXPECT_EQ(dialog.addHotKey(9, 9), 2);
  CEventContext control;
  key(0x1800);
  key(9);
  key('q');  // bound only below the modal dialog
  key('x');
  Event e;
  control.getEvent(e);
  EXPECT_EQ(e.kind, evHotKey);
  EXPECT_EQ(e.target, 0);
  EXPECT_EQ(e.x, 10010);
  control.getEvent(e);
  EXPECT_EQ(e.kind, evHotKey);
  EXPECT_EQ(e.x, 9);
  control.getEvent(e);
  EXPECT_EQ(e.kind, evKey);
  EXPECT_EQ(e.target, -1);
  EXPECT_EQ(e.x, 'q');
  // The 'x' pressed earlier is still waiting, so it is read before the new 9. With its binding
  // gone, 9 arrives as a plain key.
  dialog.removeHotKey(9);
  key(9);
  control.getEvent(e);
  EXPECT_EQ(e.kind, evKey);
  EXPECT_EQ(e.x, 'x');
  control.getEvent(e);
  EXPECT_EQ(e.kind, evKey);
  EXPECT_EQ(e.x, 9);
}

TEST_F(EventTest, ControlContextTakesTheParentsEventsFirst) {
  CEventContext dialog;
  dialog.postKey('a');
  CEventContext control;
  control.postKey('b');
  Event e;
  control.getEvent(e);
  EXPECT_EQ(e.x, 'a');
  // This call finds the dialog's queue empty and falls back to the control's own; from here on the
  // control reads only its own ring, which is why 'c' is passed over below.
  control.getEvent(e);
  EXPECT_EQ(e.x, 'b');
  // Once the parents were found empty, the control no longer looks there.
  dialog.postKey('c');
  control.postKey('d');
  control.getEvent(e);
  EXPECT_EQ(e.x, 'd');
}

TEST_F(EventTest, DestroyedControlContextHandsEventsToItsParent) {
  CEventContext dialog;
  {
    CEventContext control;
    control.postKey('1');
    control.postKey('2');
  }
  // Both keys were posted to the control and never read there; its destructor moved them to the
  // dialog in their original order.
  auto events = drain(dialog);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].x, '1');
  EXPECT_EQ(events[1].x, '2');
  {
    CEventContext modal(CEventContext::kModal);
    modal.postKey('3');
  }
  EXPECT_EQ(dialog.queued(), 0);  // a modal context's events die with it
}

TEST_F(EventTest, ClickAndDoubleClickWithinSixTicks) {
  CEventContext c;
  c.addRegion(1, 10, 10, 19, 10);
  click(12, 10);
  // The clock is moved by hand, so the limit is tested exactly: a gap of 5 ticks still pairs the
  // clicks, a gap of 6 does not. The double click is reported on the release, in place of
  // evMouseClick, and its press is an ordinary evMouseDown.
  gTicks += 5;
  click(12, 10);  // 5 ticks after the previous release
  gTicks += 6;
  click(12, 10);  // 6 ticks: too late
  gTicks += 1;
  click(13, 10);  // another cell: a new press cell, no double click
  auto events = drain(c);
  std::vector<int> kinds;
  for (auto& e : events)
    if (e.kind != evMouseMove) kinds.push_back(e.kind);
  std::vector<int> expected = {evMouseDown, evMouseClick, evMouseDown, evMouseDoubleClick,
                               evMouseDown, evMouseClick, evMouseDown, evMouseClick};
  EXPECT_EQ(kinds, expected);
  EXPECT_EQ(events.back().target, 1);
  EXPECT_EQ(events.back().x, 3);
  EXPECT_EQ(events.back().y, 0);
}

TEST_F(EventTest, FirstClickIsNeverADoubleClickEvenAtTickZero) {
  // At tick 0 a remembered release time of 0 would look like a click made just now, so "no click
  // yet" has to be told apart from "clicked at tick 0".
  gTicks = 0;
  CEventContext c;
  c.addRegion(1, 0, 0, 5, 0);
  click(2, 0);
  auto events = drain(c);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, evMouseClick);
}

TEST_F(EventTest, ReleaseAfterMovingInsideGivesUpMoved) {
  CEventContext c;
  c.addRegion(1, 10, 10, 19, 12);
  mouse(11, 10, 0);
  mouse(11, 10, 1);
  // Still inside region 1, so this is a drag at (14 - 10, 11 - 10) = (4, 1). Because the pointer
  // left the pressed cell, the release is evMouseUpMoved and not a click.
  mouse(14, 11, 1);
  mouse(14, 11, 0);
  auto events = drain(c);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[1].kind, evMouseDown);
  EXPECT_EQ(events[2].kind, evMouseDrag);
  EXPECT_EQ(events[2].x, 4);
  EXPECT_EQ(events[2].y, 1);
  EXPECT_EQ(events[3].kind, evMouseUpMoved);
  EXPECT_EQ(events[3].target, 1);
}

TEST_F(EventTest, LeaveReenterAndReleaseOutside) {
  CEventContext c;
  c.addRegion(1, 10, 10, 19, 10);
  c.addRegion(2, 30, 10, 39, 10);
  mouse(12, 10, 0);
  mouse(12, 10, 1);
  EXPECT_EQ(c.dragState(), kDragInside);
  mouse(12, 11, 1);  // off the region
  EXPECT_EQ(c.dragState(), kDragOutside);
  mouse(12, 12, 1);
  mouse(13, 10, 1);  // back in
  mouse(31, 10, 1);  // out again, over region 2
  mouse(31, 10, 0);  // released over region 2
  EXPECT_EQ(c.dragState(), kDragIdle);
  auto events = drain(c);
  // One event for each mouse call: move, down, leave, drag outside, reenter, leave, up outside.
  // The pressed region stays the target throughout, even when the button is released over region
  // 2.
  ASSERT_EQ(events.size(), 7u);
  EXPECT_EQ(events[2].kind, evMouseLeave);
  EXPECT_EQ(events[2].target, 1);
  EXPECT_EQ(events[2].x, 12);  // absolute once outside
  EXPECT_EQ(events[2].y, 11);
  EXPECT_EQ(events[3].kind, evMouseDragOutside);
  EXPECT_EQ(events[3].target, 1);
  EXPECT_EQ(events[4].kind, evMouseReenter);
  EXPECT_EQ(events[4].x, 3);  // relative again
  EXPECT_EQ(events[5].kind, evMouseLeave);
  EXPECT_EQ(events[6].kind, evMouseUpOutside);
  EXPECT_EQ(events[6].target, 1);
}

TEST_F(EventTest, PressOnNothingReleasesWithoutTarget) {
  CEventContext c;
  c.addRegion(1, 10, 10, 19, 10);
  mouse(0, 0, 1);
  mouse(12, 10, 1);  // dragged onto a region: leaves "nothing"
  mouse(12, 10, 0);
  auto events = drain(c);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, evMouseDown);
  EXPECT_EQ(events[0].target, -1);
  EXPECT_EQ(events[1].kind, evMouseLeave);
  EXPECT_EQ(events[2].kind, evMouseUpOutside);
  EXPECT_EQ(events[2].target, -1);
}

TEST_F(EventTest, WheelNotchesOnlyForContextsThatAskForThem) {
  CEventContext plain;
  // Puts the pointer on the cell where the wheel turns next and discards the move, so that the
  // wheel calls there add no evMouseMove to the counts below.
  mouse(12, 10, 0);
  drain(plain);
  platform::mouseWheel(12, 10, 2, false);
  EXPECT_EQ(plain.queued(), 0) << "a screen written without a wheel never sees one";
  {
    CEventContext wheel(CEventContext::kWheel);
    wheel.addRegion(1, 10, 10, 19, 10);
    platform::mouseWheel(12, 10, 2, false);
    platform::mouseWheel(3, 4, -1, true);
    auto events = drain(wheel);
    // Two notches down give two equal events, with x = 12 - 10 = 2 relative to region 1. The
    // single notch up at (3, 4) gives a move and then a wheel event, both with absolute
    // coordinates since no region lies there.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0], (Event{1, evMouseWheel, 2, 0, platform::kWheelDown}));
    EXPECT_EQ(events[1], events[0]);
    EXPECT_EQ(events[2], (Event{-1, evMouseMove, 3, 4, 0})) << "the pointer goes where the wheel turned";
    EXPECT_EQ(events[3], (Event{-1, evMouseWheel, 3, 4, platform::kWheelUp | platform::kWheelShift}));
    mouse(12, 10, 0);
    // A notch turned while the left button is held leaves the drag as it was.
    mouse(12, 10, 1);
    platform::mouseWheel(12, 10, 1, false);
    EXPECT_EQ(wheel.dragState(), kDragInside);
    mouse(12, 10, 0);
    drain(wheel);
  }
  platform::mouseWheel(12, 10, 1, false);
  EXPECT_EQ(plain.queued(), 0) << "the older context's handler is back, without the wheel";
}

TEST_F(EventTest, RemovingThePressedRegionEndsTheDrag) {
  CEventContext c;
  c.addRegion(1, 10, 10, 19, 10);
  mouse(12, 10, 1);
  EXPECT_EQ(c.pressedId(), 1);
  c.removeRegion(1);
  EXPECT_EQ(c.pressedId(), -1);
  // The state is outside and not idle, because the button is still held when its region goes.
  EXPECT_EQ(c.dragState(), kDragOutside);
  c.setPressedRegion(-1);  // ignored
  EXPECT_EQ(c.pressedId(), -1);
  // The id is taken as given; no region 4 exists in this context.
  c.setPressedRegion(4);
  EXPECT_EQ(c.pressedId(), 4);
}

TEST_F(EventTest, TrackingContextFollowsThePointer) {
  CEventContext c(CEventContext::kTrack);
  c.addRegion(1, 0, 0, 9, 0);
  c.addRegion(2, 10, 0, 19, 0);
  mouse(2, 0, 1);
  // Without kTrack this step would queue evMouseLeave for region 1, as in
  // LeaveReenterAndReleaseOutside. The release is evMouseUpMoved because the pointer is no longer
  // on the cell of the press.
  mouse(12, 0, 1);  // the pressed region follows: still a drag, now in region 2
  mouse(12, 0, 0);
  auto events = drain(c);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].kind, evMouseDrag);
  EXPECT_EQ(events[1].target, 2);
  EXPECT_EQ(events[2].target, 2);
  EXPECT_EQ(events[2].kind, evMouseUpMoved);
}

TEST_F(EventTest, SwappedButtonsMakeTheRightButtonTheLeft) {
  mouseSwapButtons = true;
  CEventContext c;
  c.addRegion(1, 0, 0, 9, 0);
  mouse(3, 0, 2);  // right button pressed
  mouse(3, 0, 0);
  mouse(3, 0, 1);  // left button: now the other button, queues nothing
  mouse(3, 0, 0);
  auto events = drain(c);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, evMouseDown);
  // The event carries the button after swapping: the physical mask was 2, the reported one is 1.
  EXPECT_EQ(events[0].buttons, 1u);
  EXPECT_EQ(events[1].kind, evMouseClick);
}

TEST_F(EventTest, PressStateIsSharedWithControlContexts) {
  CEventContext dialog;
  dialog.addRegion(1, 0, 0, 9, 0);
  mouse(3, 0, 1);  // pressed while the dialog is on top
  {
    CEventContext control;
    EXPECT_EQ(control.pressedId(), 1);
    EXPECT_EQ(control.dragState(), kDragInside);
    // The leave is queued in the control's ring, while the press that began the drag sits in the
    // dialog's. The shared state lets the control recognise it as a leave, and lets the dialog
    // later report the release as outside.
    mouse(3, 1, 1);  // the control's context sees the leave
    EXPECT_EQ(control.dragState(), kDragOutside);
  }
  EXPECT_EQ(dialog.dragState(), kDragOutside);
  mouse(3, 1, 0);
  auto events = drain(dialog);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].kind, evMouseLeave);  // handed over at destruction
  EXPECT_EQ(events[2].kind, evMouseUpOutside);
}

TEST_F(EventTest, EventsFromOtherThreadsReachTheTopContext) {
  CEventContext dialog;
  CEventContext control;
  platform::postAsyncEvent({evMidiNote, 48, 100, 0x90});
  EXPECT_EQ(control.eventPending(), 1);
  EXPECT_EQ(control.queued(), 1);
  Event e;
  control.getEvent(e);
  EXPECT_EQ(e.kind, evMidiNote);
  // The posted values come out as kind, x, y and buttons; the target is 0, as for hot keys, and
  // not the -1 of plain keys.
  EXPECT_EQ(e.target, 0);
  EXPECT_EQ(e.x, 48);
  EXPECT_EQ(e.y, 100);
  EXPECT_EQ(e.buttons, 0x90u);
}

TEST_F(EventTest, GetEventWaitsForInput) {
  CEventContext c;
  // The key press is deferred, so the ring is empty when getEvent is called and the event can only
  // come from input that arrives during the wait.
  then([] { key('z'); });
  Event e;
  EXPECT_EQ(c.getEvent(e), evKey);
  EXPECT_EQ(e.x, 'z');
}

}  // namespace
