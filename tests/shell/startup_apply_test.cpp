// Start-up in this process: what the configuration stage applies from KORVAN.INI.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/model/song.h"
#include "platform/file.h"
#include "platform/text_screen.h"
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "ui/screen.h"

namespace {

// Runs the tracker's start-up inside the test process, once per KORVAN.INI text, and compares the
// global state it leaves behind: mouse buttons, a menu check mark, screen size and row
// highlighting. The empty text covers the defaults, the other one changes each compared setting
// except the screen size.
TEST(StartupApply, KorvanIniSettingsReachTheirPlaces) {
  struct Case {
    const char* ini;
    bool swap, autoSave;
    int measure;
  } cases[] = {
      {"", false, true, 4},
      {"[Video]\nMouseButtonSwap=true\n[Sound]\nDriver=silent.drv\n[Edit]\nMeasure=8\n[Misc]\nSaveOptionsOnExit=false\n",
       true, false, 8},
  };
  char pattern[] = "/tmp/korvan-apply-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string old = platform::currentDirectory();
  // KORVAN.INI is opened by a relative name, so the working directory decides which one is used.
  // It belongs to the whole process and is restored at the end.
  ASSERT_EQ(platform::changeDirectory(pattern), 0);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // No window and no terminal (the test's output is collected): start-up runs every stage and
  // then stops, as there is nothing to show the desktop in.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    std::FILE* f = std::fopen("KORVAN.INI", "w");
    ASSERT_NE(f, nullptr);
    std::fputs(c.ini, f);
    std::fclose(f);
    mouseSwapButtons = false;
    char name[] = "korvan";
    char* argv[] = {name, nullptr};
    ASSERT_EQ(runTracker(1, argv), kNoScreenExitCode);
    EXPECT_EQ(mouseSwapButtons, c.swap);
    EXPECT_EQ((mainPullDown(mtOptions).itemFlags(cmAutoSave) & miChecked) != 0, c.autoSave);
    EXPECT_EQ(platform::screenColumns(), 132);
    EXPECT_EQ(platform::screenRows(), 34);
    uint8_t applied[kRowsPerTrack];
    // Copied first, because setRowHighlight below overwrites the table. With Measure=8 the copy
    // must equal a table built for 8 and differ from one built for 4, which shows that the
    // comparison can tell measures apart.
    std::memcpy(applied, song.rowHighlight, sizeof applied);
    setRowHighlight(c.measure);
    EXPECT_EQ(std::memcmp(applied, song.rowHighlight, sizeof applied), 0);
    setRowHighlight(c.measure == 4 ? 8 : 4);
    EXPECT_NE(std::memcmp(applied, song.rowHighlight, sizeof applied), 0);
  }
  platform::fileDelete("KORVAN.INI");
  ASSERT_EQ(platform::changeDirectory(old), 0);
  ::rmdir(pattern);
}

}  // namespace
