#pragma once
// The screen and keyboard layer's start for a program (the VideoIO_Init stage): picks the front
// end from the command line and opens it on the 132 x 34 (or 80 x 25) screen.
#include <string>

#include "platform/front_end.h"

// Takes the front-end options out of the arguments (so that what is left is the program's own):
// --terminal, --window and --headless; without one the window is tried, then the terminal.
platform::FrontEndChoice takeFrontEndOption(int& argc, char** argv);
// Sets the screen mode (columns 132 with 34 lines, or 80 with 25) and opens the front end. Returns 0,
// or 1 with a message for the user in `error`.
int videoIoInit(platform::FrontEndChoice choice, int lines, const char* title, std::string& error);
