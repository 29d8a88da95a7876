#pragma once
// The mouse driver: a pointer in virtual pixels (8 per text cell, as in text modes), the button
// bits (bit 0 left, bit 1 right, bit 2 middle), a show/hide counter and one event handler that is
// called with a condition mask for movement and button changes. The front ends feed it positions
// in cells; the handler runs on the main thread, inside the front end's input polling.
#include <cstdint>

namespace platform {

inline constexpr unsigned kMouseMoved = 1, kLeftPressed = 2, kLeftReleased = 4,
                          kRightPressed = 8, kRightReleased = 16, kMiddlePressed = 32,
                          kMiddleReleased = 64;
inline constexpr unsigned kLeftButton = 1, kRightButton = 2, kMiddleButton = 4;
// The wheel, beyond the driver's seven conditions: a handler sees it only when its mask asks for
// it, so that screens written for a wheel-less mouse never get it. One call per notch; Shift held
// adds kWheelShift.
inline constexpr unsigned kWheelUp = 128, kWheelDown = 256, kWheelShift = 512;

using MouseHandlerFunction = void (*)(void* user, unsigned condition, unsigned buttons, int px,
                                      int py);
struct MouseHandler {
  MouseHandlerFunction function = nullptr;
  void* user = nullptr;
  unsigned mask = 0;
};

// Driver functions. Reset hides the pointer (counter -1), centres it, clears the handler and
// returns the number of buttons, 0 when the front end has no mouse.
int mouseDriverReset();
void mouseDriverShow();
void mouseDriverHide();
bool mousePointerVisible();  // counter is 0
unsigned mouseDriverState(int& px, int& py);
void mouseDriverSetPosition(int px, int py);
void mouseDriverSetRange(int x1, int y1, int x2, int y2);
void mouseDriverSetSensitivity(int horizontal, int vertical, int threshold);
void mouseDriverSensitivity(int& horizontal, int& vertical, int& threshold);
// Installs a handler and returns the one that was installed (the exchange function).
MouseHandler mouseDriverExchangeHandler(const MouseHandler& handler);
void mouseDriverSetHandler(const MouseHandler& handler);

// Front-end side: the pointer is over cell (x, y) with these buttons down. Calls the handler when
// the cell or the buttons changed and the mask asks for it.
void mouseInput(int cellX, int cellY, unsigned buttons);
// The wheel turned `notches` notches over cell (x, y): negative away from the user (up).
void mouseWheel(int cellX, int cellY, int notches, bool shift);
// How many buttons the active front end's mouse has (0 = none); set by the front end.
void setMouseButtonCount(int count);
// The pointer's cell, for front ends that draw it.
void mousePointerCell(int& cellX, int& cellY);

}  // namespace platform
