#pragma once
// Requests that come from outside the text screen: the user closed the window (or the terminal
// hung up), or dropped a file on the window. The program's main loop takes the request and runs
// its own Quit or Open command.
#include <cstdint>
#include <string>

namespace platform {

// The event kind that a request posts into the top event context to wake it.
inline constexpr uint16_t kQuitRequestEvent = 1001;
inline constexpr uint16_t kOpenRequestEvent = 1002;

void requestQuit();
// True once per request.
bool takeQuitRequest();
// A key to queue as well when the window is closed, so that a program waiting for a key notices
// (the demonstration queues Esc; 0, the default, queues nothing).
void setQuitKey(uint16_t code);

// A file dropped on the window; a later drop replaces one not yet taken.
void requestOpen(const std::string& path);
// True once per request, with the path.
bool takeOpenRequest(std::string& path);

}  // namespace platform
