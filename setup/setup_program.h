#pragma once
// korvset, the setup program: edits KORVAN.INI on the 80 x 25 screen with the tracker's own
// settings dialogs, without loading a driver or playing a note, and saves on Quit when the user
// says so.

// The compatibility presets: the effect letters, extended-effect letters and note keys of each.
struct CompatibilityPreset {
  int commandId;
  const char* label;
  const char* effectTags;
  const char* extendedFx;
  const char* noteInput;
};
extern const CompatibilityPreset kCompatibilityPresets[2];

// Steps 2 to 5 after the screen is open: the desktop, the main menu until Quit, the question
// and the save. Returns 0.
int runSetupMenu();
// The desktop: the background, the status line, the mouse pointer as UseMouse says.
void drawSetupDesktop();

// The whole program: front end from the command line (--window, --terminal), settings, screen,
// menu, and the screen handed back. Returns the exit code.
int runSetup(int argc, char** argv);
