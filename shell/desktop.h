#pragma once
// The tracker's screen: where it is shown (a window or the terminal), its own glyphs and colours,
// the desktop behind every screen and dialog, and the notices start-up shows on it.
#include <string>

#include "platform/front_end.h"

// Reads the command line: "--window" or "--terminal" choose where the screen is shown (the
// window when a display is there, else the terminal); the first other argument is the module to
// open, nullptr when there is none. Further arguments are ignored.
const char* readCommandLine(int argc, char** argv);
// Shows the text screen in the chosen front end; the first call opens it, later calls only
// report. False, with the reason in `error`, when there is nowhere to show it.
bool openScreen(std::string& error);
// Overrides the choice of the command line; tests run the whole program headless with it.
void setScreenChoice(platform::FrontEndChoice choice);
bool screenIsOpen();
// True while the terminal itself is the screen: nothing else may write to it then.
bool terminalIsScreen();
void closeScreen();

// Glyphs 20 (both character sets) and 224..255 (second set), palette entries 1, 5 and 6.
// Part of the 132-column set-up (stage VGA_Init2); again after every mode change.
void setupFontAndColors();
// Menu bar on row 0, the desktop colour on rows 1..32, the status line on row 33.
void drawDesktop();
// The title of the window or the terminal: "korvan – NAME" (the song file's name, "untitled"
// before it has one), with " *" after it while the song has unsaved changes.
std::string songTitle();
// A note on the status line (a save that wrote its file), until the desktop is drawn again.
void showStatusNote(const std::string& text);
// The start-up notice.
void showBetaWarning();
