/*
 * Keeps the state of a text-mode mouse driver in one record, gMouse, with positions in pixels,
 * eight to a cell. Pointer reports arrive as cells in mouseInput and mouseWheel, which bring the
 * position into range, compare it with the stored state and call the handler with the events its
 * mask asks for. mouseDriverReset fits the range to the screen and drops the handler, so a handler
 * has to be set after it.
 */
#include "platform/mouse.h"

#include <algorithm>
#include <cstdlib>

#include "platform/front_end.h"
#include "platform/text_screen.h"

namespace platform {

namespace {

struct DriverState {
  int buttonCount = 2;
  int showCounter = -1;
  int px = 0, py = 0;
  unsigned buttons = 0;
  int x1 = 0, y1 = 0, x2 = 1048, y2 = 264;
  int sensH = 32, sensV = 32, threshold = 64;
  MouseHandler handler;
};
DriverState gMouse;

void clampToRange() {
  // The inner max keeps the upper bound from falling below the lower, which std::clamp does not
  // allow.
  gMouse.px = std::clamp(gMouse.px, gMouse.x1, std::max(gMouse.x1, gMouse.x2));
  gMouse.py = std::clamp(gMouse.py, gMouse.y1, std::max(gMouse.y1, gMouse.y2));
  // Text modes move the pointer a whole cell at a time.
  gMouse.px &= ~7;
  gMouse.py &= ~7;
}

}  // namespace

int mouseDriverReset() {
  int count = gMouse.buttonCount;
  gMouse = DriverState();
  gMouse.buttonCount = count;
  gMouse.x2 = screenColumns() * 8 - 1;
  gMouse.y2 = screenRows() * 8 - 1;
  // Halving before multiplying keeps the centre on a cell edge: 25 rows give 12 * 8 = 96.
  gMouse.px = screenColumns() / 2 * 8;
  gMouse.py = screenRows() / 2 * 8;
  return count;
}

void mouseDriverShow() {
  // Shows stop counting at zero while hides always count, so two hides of a visible pointer need
  // two shows.
  if (gMouse.showCounter < 0) ++gMouse.showCounter;
}
void mouseDriverHide() { --gMouse.showCounter; }
bool mousePointerVisible() { return gMouse.showCounter == 0 && gMouse.buttonCount > 0; }

unsigned mouseDriverState(int& px, int& py) {
  px = gMouse.px;
  py = gMouse.py;
  return gMouse.buttons;
}

void mouseDriverSetPosition(int px, int py) {
  gMouse.px = px;
  gMouse.py = py;
  clampToRange();
  frontEndWarpPointer(gMouse.px / 8, gMouse.py / 8);
}

void mouseDriverSetRange(int x1, int y1, int x2, int y2) {
  gMouse.x1 = std::min(x1, x2);
  gMouse.x2 = std::max(x1, x2);
  gMouse.y1 = std::min(y1, y2);
  gMouse.y2 = std::max(y1, y2);
  clampToRange();
}

void mouseDriverSetSensitivity(int horizontal, int vertical, int threshold) {
  gMouse.sensH = horizontal;
  gMouse.sensV = vertical;
  gMouse.threshold = threshold;
}

void mouseDriverSensitivity(int& horizontal, int& vertical, int& threshold) {
  horizontal = gMouse.sensH;
  vertical = gMouse.sensV;
  threshold = gMouse.threshold;
}

MouseHandler mouseDriverExchangeHandler(const MouseHandler& handler) {
  MouseHandler previous = gMouse.handler;
  gMouse.handler = handler;
  return previous;
}

void mouseDriverSetHandler(const MouseHandler& handler) { gMouse.handler = handler; }

void mouseInput(int cellX, int cellY, unsigned buttons) {
  if (gMouse.buttonCount == 0) return;
  int oldX = gMouse.px, oldY = gMouse.py;
  gMouse.px = cellX * 8;
  gMouse.py = cellY * 8;
  clampToRange();
  unsigned condition = 0;
  // Compared after clamping, so a report from the same cell, or from further beyond the same edge,
  // is no move.
  if (gMouse.px != oldX || gMouse.py != oldY) condition |= kMouseMoved;
  unsigned changed = buttons ^ gMouse.buttons;
  if (changed & kLeftButton) condition |= (buttons & kLeftButton) ? kLeftPressed : kLeftReleased;
  if (changed & kRightButton)
    condition |= (buttons & kRightButton) ? kRightPressed : kRightReleased;
  if (changed & kMiddleButton)
    condition |= (buttons & kMiddleButton) ? kMiddlePressed : kMiddleReleased;
  // Stored before the call, so that a handler asking for the driver state gets the new buttons.
  gMouse.buttons = buttons & 7;
  MouseHandler h = gMouse.handler;
  if (h.function && (condition & h.mask))
    h.function(h.user, condition & h.mask, gMouse.buttons, gMouse.px, gMouse.py);
}

void mouseWheel(int cellX, int cellY, int notches, bool shift) {
  // The pointer goes to the wheel's cell first, as a move, so that the handler sees the wheel
  // where the pointer stands.
  mouseInput(cellX, cellY, gMouse.buttons);
  if (gMouse.buttonCount == 0 || notches == 0) return;
  const unsigned condition = (notches < 0 ? kWheelUp : kWheelDown) | (shift ? kWheelShift : 0);
  // One call per notch, 16 at most; the handler is fetched anew each time, as a call may replace
  // it.
  for (int i = 0; i < std::abs(notches) && i < 16; ++i) {
    MouseHandler h = gMouse.handler;
    // Shift alone triggers no call; its bit only goes along when the mask has it.
    if (h.function && (condition & h.mask & (kWheelUp | kWheelDown)))
      h.function(h.user, condition & h.mask, gMouse.buttons, gMouse.px, gMouse.py);
  }
}

// With 0, mouseInput ignores reports and the pointer counts as hidden.
void setMouseButtonCount(int count) { gMouse.buttonCount = count; }

void mousePointerCell(int& cellX, int& cellY) {
  cellX = gMouse.px / 8;
  cellY = gMouse.py / 8;
}

}  // namespace platform
