// The real korvan in the terminal front end, inside a tmux session of 132 x 34 cells: it starts
// into its desktop, a menu opens with Alt+letter, Quit asks and leaves the terminal as it was.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/shell/tmux_session.h"

namespace {

TEST_F(TerminalSession, MenuByAltLetterAndQuitWithConfirmation) {
  std::string out;
  ASSERT_EQ(tmux({"new-session", "-d", "-s", "korvan", "-x", "132", "-y", "34", "-c", dir_,
                  "-e", "TERM=xterm-256color",
                  // tmux does not always learn the exit status of a pane, so a small shell
                  // notes it (the paths are its arguments, not part of its script).
                  "sh", "-c", "\"$0\" --terminal; echo $? > \"$1\"",
                  std::string(KORVAN_BIN_DIR) + "/korvan", dir_ + "/status"},
                 out),
            0)
      << out;
  ASSERT_TRUE(waitFor("Beta Warning")) << screen();
  EXPECT_NE(screen().find("This version of Korvan is only a beta release!"), std::string::npos);
  keys({"Enter"});
  ASSERT_TRUE(waitFor("Beta Warning", false)) << screen();
  std::string desktop = screen();
  EXPECT_EQ(desktop.substr(0, 39), "  File  Song  Instrument  Options  Info");

  keys({"M-f"});
  ASSERT_TRUE(waitFor("Dos shell")) << screen();
  std::string menu = screen();
  for (const char* item : {"New", "Open...", "Save as...", "Quit"})
    EXPECT_NE(menu.find(item), std::string::npos) << item;

  keys({"q"});
  ASSERT_TRUE(waitFor("Do you really want to quit?")) << screen();
  EXPECT_NE(screen().find("Korvan Exit"), std::string::npos);
  keys({"n"});  // No: the desktop stays
  ASSERT_TRUE(waitFor("Do you really want to quit?", false)) << screen();
  EXPECT_EQ(format("#{pane_dead}"), "0\n");

  // A click on a title opens its menu (the terminal reports the mouse as SGR sequences).
  keys({"-l", "\x1b[<0;36;1M"});
  keys({"-l", "\x1b[<0;36;1m"});
  ASSERT_TRUE(waitFor("About Korvan...")) << screen();
  keys({"Escape"});
  ASSERT_TRUE(waitFor("About Korvan...", false)) << screen();

  // Restore with a configuration that names a missing sound driver: the driver box, then the
  // desktop as it was, still usable.
  std::ofstream(dir_ + "/KORVAN.INI") << "[Sound]\nDriver=missing.drv\n";
  keys({"M-o"});
  ASSERT_TRUE(waitFor("Save now")) << screen();
  keys({"r"});
  ASSERT_TRUE(waitFor("Initialization for missing.drv failed with error 1!")) << screen();
  keys({"Enter"});
  ASSERT_TRUE(waitFor("Sound Driver", false)) << screen();
  EXPECT_EQ(screen(), desktop);

  keys({"M-f"});
  ASSERT_TRUE(waitFor("Dos shell")) << screen();
  keys({"q"});
  ASSERT_TRUE(waitFor("Do you really want to quit?")) << screen();
  keys({"y"});
  bool dead = false;
  for (int i = 0; i < 3000 && !dead; ++i) dead = format("#{pane_dead}") == "1\n";
  ASSERT_TRUE(dead) << screen();
  std::ifstream status(dir_ + "/status");
  std::string code;
  std::getline(status, code);
  EXPECT_EQ(code, "0");
  // The terminal is handed back: the normal screen with the start-up lines, no mouse reports.
  EXPECT_EQ(format("#{alternate_on}"), "0\n");
  EXPECT_EQ(format("#{mouse_any_flag}#{mouse_sgr_flag}"), "00\n");
  EXPECT_NE(screen().find("XMS_Init:"), std::string::npos) << screen();
  // Auto save is on by default: the options went to KORVAN.INI on the way out.
  std::ifstream ini(dir_ + "/KORVAN.INI");
  std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("SaveOptionsOnExit"), std::string::npos);
}

// The default-device driver fails (SDL has no such audio driver), the sound settings try another
// one that fails the same way, and the program quits: every exit path ends with code 0, and in
// the sanitizer build with a clean leak check (a report or a crash of the leak tracer would show
// on the terminal after the program's last screen).
TEST_F(TerminalSession, QuitAfterTheSoundDriversFailedEndsClean) {
  std::ofstream(dir_ + "/KORVAN.INI") << "[Sound]\nDriver=speaker.drv\n";
  setenv("SDL_AUDIODRIVER", "absent", 1);
  start();
  unsetenv("SDL_AUDIODRIVER");
  // Each key once the screen shows what it answers.
  const std::pair<const char*, const char*> steps[] = {
      {"Initialization for speaker.drv failed with error 6!", "Enter"},
      {"Beta Warning", "Enter"},
      {"  File  Song", "M-o"},
      {"Sound settings...", "s"},
      {"Sound Settings", "Down"},
      {"spk16mon.drv", "Enter"},
      {"Initialization for spk16mon.drv failed with error 6!", "Enter"},
      {"  File  Song", "M-f"},
      {"Dos shell", "q"},
      {"Do you really want to quit?", "y"},
  };
  for (const auto& [shown, key] : steps) {
    ASSERT_TRUE(waitFor(shown)) << shown << "\n" << screen();
    keys({key});
  }
  ASSERT_TRUE(waitForExit()) << screen();
  ASSERT_TRUE(waitFor("END")) << screen();
  EXPECT_EQ(exitStatus(), "0") << screen();
  EXPECT_EQ(screen().find("Sanitizer"), std::string::npos) << screen();
  EXPECT_EQ(screen().find("Tracer"), std::string::npos) << screen();
}

}  // namespace
