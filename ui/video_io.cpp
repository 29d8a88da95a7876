/*
 * Strips the front-end switches from the command line, then sets the text mode before opening the
 * chosen front end.
 */
#include "ui/video_io.h"

#include <cstring>

#include "ui/screen.h"

platform::FrontEndChoice takeFrontEndOption(int& argc, char** argv) {
  platform::FrontEndChoice choice = platform::FrontEndChoice::automatic;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--terminal") == 0) {
      choice = platform::FrontEndChoice::terminal;
    } else if (std::strcmp(argv[i], "--window") == 0) {
      choice = platform::FrontEndChoice::window;
    } else if (std::strcmp(argv[i], "--headless") == 0) {
      choice = platform::FrontEndChoice::headless;
    } else {
      // Compacts in place: {prog, --window, song} becomes {prog, song} with argc 2. Of several
      // switches the last wins.
      argv[kept++] = argv[i];
    }
  }
  // With no switch removed, kept equals argc and nothing is written.
  if (kept < argc) argv[kept] = nullptr;
  argc = kept;
  return choice;
}

int videoIoInit(platform::FrontEndChoice choice, int lines, const char* title, std::string& error) {
  setTextMode(lines);
  return platform::frontEndOpen(choice, title, error);
}
