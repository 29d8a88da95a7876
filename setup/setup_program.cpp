#include "setup/setup_program.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/options.h"
#include "config/sound_dialog.h"
#include "config/video_dialog.h"
#include "korvan_version.h"
#include "platform/front_end.h"
#include "platform/text_screen.h"
#include "platform/window_requests.h"
#include "ui/event.h"
#include "ui/menu.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/video_io.h"

// The ids 11 and 12 are also kVideo and kSound; they don't clash because runCompatibilityMenu
// handles its menu's result itself and never passes it to dispatch.
const CompatibilityPreset kCompatibilityPresets[2] = {
    {11, "~K~orvan: character effect-tags", "AUDTMtmR8OvJVBESsPpoLXr", "aUDGMFLR8X<>CWwI",
     "zZxXcvVbBnNmaAsSdfFgGhHjqQwWerRtTyYu"},
    {12, "~M~OD Tracker: hex effect-numbers", "0123456789ABCDEFabcde", "0123456789ABCDEF",
     "zsxdcvgbhnjmq2w3er5t6y7uZSXDCVGBHNJM"},
};

namespace {

enum SetupCommand { kVideo = 11, kSound = 12, kDirectories = 13, kCompatibility = 14, kMidi = 15, kQuit = 19 };

void runCompatibilityMenu() {
  CPullDown menu(1200);
  for (const CompatibilityPreset& p : kCompatibilityPresets) menu.addItem(p.commandId, p.label);
  menu.x = 10;
  menu.y = 7;
  int chosen = menu.run();
  for (const CompatibilityPreset& p : kCompatibilityPresets) {
    // A result that is neither 11 nor 12 matches no preset and leaves the options as they are.
    if (p.commandId != chosen) continue;
    config::options.EffectTagString = std::string(p.effectTags).substr(0, config::kEffectTagStringMax);
    config::options.ExtendedFxString = std::string(p.extendedFx).substr(0, config::kExtendedFxStringMax);
    config::options.NoteInputString = p.noteInput;
  }
}

// Yes writes every key the setup program handles; a write that fails is said, so that nobody
// believes the settings were kept.
void askAndSave() {
  if (msgBox(" Do you want to save changes ? ", "Quit Korvan Setup", mbYes | mbNo, 10, 10) != mbYes) return;
  int rc = config::saveOptions(config::OptionsProgram::setup);
  if (rc == 0) return;
  char text[128];
  std::snprintf(text, sizeof text, "Can't write %s (error %d)!", config::kOptionsFile, rc);
  msgBox(text, " Save Options ", mbOk, 10, 10);
}

// True ends the menu loop, which only kQuit does; an unknown command gives false and the menu runs
// again.
bool dispatch(int command) {
  switch (command) {
    case kVideo: config::videoSettingsDialog(0); break;
    case kSound: config::soundSettingsDialog(0); break;
    case kMidi: config::midiSettingsDialog(0); break;
    case kDirectories: config::directoriesDialog(); break;
    case kCompatibility: runCompatibilityMenu(); break;
    case kQuit: return true;
    default: break;
  }
  return false;
}

}  // namespace

void drawSetupDesktop() {
  platform::paletteSet(5, 63, 63, 63);
  mouseHide();
  // Stops at row 23, because row 24 holds the status line written next.
  fillArea(0, 0, 79, 23, 0x78, 176);
  writeText(0, 24, 0x78, "  Korvan386 Setup", 80);
  hideCursor();
  mouseShow();
  if (!config::options.UseMouse) mouseHide();
}

int runSetupMenu() {
  drawSetupDesktop();
  CEventContext root(CEventContext::kModal);
  CPullDown menu(1000);
  menu.addItem(kVideo, "~V~ideo card");
  menu.addItem(kSound, "~S~ound card");
  menu.addItem(kMidi, "~M~idi card");
  menu.addItem(kDirectories, "~D~irectories");
  menu.addItem(kCompatibility, "~C~ompatibility");
  menu.addItem(0, "", miSeparator);
  menu.addItem(kQuit, "~Q~uit");
  menu.x = 5;
  menu.y = 3;
  for (;;) {
    // Closing the window is Quit.
    int command = platform::takeQuitRequest() ? int(kQuit) : menu.run();
    if (menu.result == 5) {
      // An event the menu does not handle (a click on the desktop): dropped.
      Event dropped;
      if (root.eventPending()) root.getEvent(dropped);
    }
    if (dispatch(command)) break;
  }
  // Reached both from the menu's Quit and from a closed window, so the question is asked either
  // way.
  askAndSave();
  return 0;
}

namespace {

// The window where a display is, else the terminal: probing for a display that is not there
// fills the console with the display libraries' complaints.
platform::FrontEndChoice resolveChoice(platform::FrontEndChoice choice) {
  if (choice != platform::FrontEndChoice::automatic) return choice;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display. With a display the choice stays
  // automatic, for the front end to settle.
  if ((x11 && *x11) || (wayland && *wayland)) return choice;
  return platform::FrontEndChoice::terminal;
}

void printUsage() {
  std::printf(
      "usage: korvset [--window | --terminal]\n"
      "       korvset --help | --version\n"
      "\n"
      "korvset edits the settings korvan reads at start (KORVAN.INI: the one in the current\n"
      "directory, else $XDG_CONFIG_HOME/korvan/KORVAN.INI, by default ~/.config/korvan): the\n"
      "video, sound and MIDI devices, the song and instrument directories and the keys and\n"
      "effect letters of a compatibility preset. Quit asks whether to save them.\n"
      "  --window   shows it in a window (the default where there is a display)\n"
      "  --terminal shows it in this terminal (at least 80 x 25 characters)\n"
      "Exit codes: 0 done, 2 a command line korvset cannot take, 4 no screen to show it on.\n");
}

// The arguments left beside the front end's: --help and --version answer and end the program
// (0), anything else is refused (2); -1 when there is none and the setup runs.
int commandLineExit(int argc, char** argv) {
  if (argc < 2) return -1;
  const std::string first = argv[1];
  if (argc == 2 && first == "--help") {
    printUsage();
    return 0;
  }
  if (argc == 2 && first == "--version") {
    std::printf("korvset %s\n%s\n", KORVAN_VERSION, KORVAN_BUILT_FROM);
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "--version") continue;
    std::fprintf(stderr, "korvset: %s %s (korvset --help lists the options)\n",
                 !a.empty() && a[0] == '-' ? "unknown option" : "takes no file name, not even", a.c_str());
    return 2;
  }
  std::fprintf(stderr, "korvset: --help and --version stand alone\n");
  return 2;
}

}  // namespace

int runSetup(int argc, char** argv) {
  platform::FrontEndChoice choice = takeFrontEndOption(argc, argv);
  if (int code = commandLineExit(argc, argv); code >= 0) return code;
  setTextMode(25);
  cursorUsesBiosService = true;
  std::fputs("\nINI_Init:\tLoad and execute KORVAN.INI settings", stdout);
  config::loadOptions(config::OptionsProgram::setup);
  std::fputs("\nDesktop_Init:\tDrawing desktop...", stdout);
  std::fflush(stdout);
  std::string error;
  if (videoIoInit(resolveChoice(choice), 25, "Korvan Setup", error) != 0) {
    // On standard error, so that a run whose output goes to a file or a pipe is not left with a
    // bare exit code.
    std::fputs("\n", stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "korvset: %s\n", error.c_str());
    return 4;
  }
  runSetupMenu();
  mouseHide();
  setTextMode(25);
  showCursor();
  platform::frontEndClose();
  std::fputs("\n", stdout);
  return 0;
}
