#pragma once
// Requests that come from outside the text screen: the user closed the window (or the terminal
// hung up). The program's main loop takes the request and runs its own Quit command.
namespace platform {

void requestQuit();
// True once per request.
bool takeQuitRequest();

}  // namespace platform
