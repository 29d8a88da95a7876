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

}  // namespace platform
