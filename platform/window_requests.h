#pragma once
// Requests that come from outside the text screen: the user closed the window (or the terminal
// hung up). The program's main loop takes the request and runs its own Quit command.
#include <cstdint>

namespace platform {

// The event kind that a request posts into the top event context to wake it.
inline constexpr uint16_t kQuitRequestEvent = 1001;

void requestQuit();
// True once per request.
bool takeQuitRequest();
// A key to queue as well when the window is closed, so that a program waiting for a key notices
// (the demonstration queues Esc; 0, the default, queues nothing).
void setQuitKey(uint16_t code);

}  // namespace platform
