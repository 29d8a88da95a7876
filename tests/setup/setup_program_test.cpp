/*
 * Runs korvset's menu on a headless screen and checks what it leaves in KORVAN.INI. A test loads
 * the options, queues its steps with then, and calls runSetupMenu last; the steps check the screen
 * and send the keys that lead to the next one. The options are global and the files are found
 * through the current directory and XDG_CONFIG_HOME, so the fixture points both into a temporary
 * directory.
 */
#include "setup/setup_program.h"

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "../ui/classlib/temp_dir.h"
#include "config/options.h"
#include "tests/ui/ui_test_support.h"

using namespace uitest;
namespace fs = std::filesystem;

namespace {

constexpr uint16_t kEnter = 13, kEsc = 27;

// korvset's menu on the 80 x 25 screen, in a directory of its own.
class SetupMenu : public Headless {
 protected:
  void SetUp() override {
    Headless::SetUp();
    setTextMode(25);
    old = fs::current_path();
    fs::current_path(dir.path());
    setenv("XDG_CONFIG_HOME", (dir.path() / "xdg").c_str(), 1);
  }
  // The directory is left here because dir, a member, is destroyed only after TearDown. The
  // options go back to the tracker's defaults so that no later test sees this one's.
  void TearDown() override {
    fs::current_path(old);
    config::options = config::defaultOptions(config::OptionsProgram::tracker);
    Headless::TearDown();
  }
  void load(const std::string& ini) {
    writeFile("KORVAN.INI", ini);
    config::loadOptions(config::OptionsProgram::setup);
  }
  // Queues the last two steps, so it has to come after a test's other menu steps. The answer is
  // captured by value because its step runs after this function has returned.
  static void quit(char answer) {
    then([] { key('q'); });
    then([answer] {
      EXPECT_EQ(textAt(12, 12, 31), " Do you want to save changes ? ");
      key(uint8_t(answer));
    });
  }
  TempDir dir;
  fs::path old;
};

TEST_F(SetupMenu, DesktopMenuAndEscStaysInTheMenu) {
  load("[Sound]\nSamplerate=11025\n");
  then([] {
    EXPECT_EQ(textAt(0, 24, 17), "  Korvan386 Setup");
    EXPECT_EQ(attrAt(0, 24), 0x78);
    EXPECT_EQ(charAt(40, 20), 176);
    EXPECT_EQ(attrAt(40, 20), 0x78);
    EXPECT_EQ(textAt(7, 4, 10), "Video card");
    EXPECT_EQ(textAt(7, 10, 4), "Quit");
    key(kEsc);  // no choice: the menu runs again
  });
  then([] {
    EXPECT_EQ(textAt(7, 4, 10), "Video card");
    key('s');
  });
  then([] {
    EXPECT_EQ(textAt(31, 6, 16), " Sound Settings ");
    key(kEsc);
  });
  quit('n');
  // The file still says 11025 while the option below becomes 44100, so a save on No would show as
  // a difference.
  std::string before = readFile("KORVAN.INI");
  config::options.Samplerate = 44100;  // changed, but No saves nothing
  EXPECT_EQ(runSetupMenu(), 0);
  EXPECT_EQ(readFile("KORVAN.INI"), before);
}

TEST_F(SetupMenu, ModPresetIsSavedOnYesAndTheTrackersKeysStay) {
  load("[Edit]\nRealtimeVelocity=true\n[Playback]\nshow Tempo=false\n");
  then([] { key('c'); });
  then([] {
    EXPECT_EQ(textAt(12, 8, 29), "Korvan: character effect-tags");
    key('m');
  });
  quit('y');
  EXPECT_EQ(runSetupMenu(), 0);
  std::string text = readFile("KORVAN.INI");
  // The last lines include two settings from the loaded file, which must survive the save. Each
  // line is searched for by itself, so order and section are not checked.
  for (const char* line : {"EffectTagString=0123456789ABCDEFabcde\n", "ExtendedFxString=0123456789ABCDEF\n",
                           "NoteInputString=zsxdcvgbhnjmq2w3er5t6y7uZSXDCVGBHNJM\n",
                           "RealtimeVelocity=true\n", "show Tempo=false\n", "ForceMono=true\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

// Without any KORVAN.INI here the installed one is read, and Yes writes the user's own copy.
TEST_F(SetupMenu, FirstSaveGoesToTheUserDirectoryWithTheDriverLists) {
  // Not the fixture's load, which would create the local file this test has to do without.
  config::loadOptions(config::OptionsProgram::setup);
  then([] { key('d'); });
  then([] {
    key(uint8_t('x'));
    key(kEnter);
  });
  quit('y');
  EXPECT_EQ(runSetupMenu(), 0);
  EXPECT_FALSE(fs::exists("KORVAN.INI"));
  std::string text = readFile((dir.path() / "xdg/korvan/KORVAN.INI").string());
  EXPECT_NE(text.find("Song=x\n"), std::string::npos);
  EXPECT_NE(text.find("[SoundDrivers]\nspeaker.drv\n"), std::string::npos);
}

TEST_F(SetupMenu, AFileThatCannotBeReadIsNeverOverwritten) {
  // A directory of that name can be neither read nor written as a file, whatever rights the tests
  // run with.
  fs::create_directory("KORVAN.INI");
  config::loadOptions(config::OptionsProgram::setup);
  quit('y');
  then([] {
    EXPECT_EQ(textAt(12, 12, 20), "Can't write KORVAN.I");
    key(kEnter);
  });
  // The failed save is reported in the box only; the menu still returns 0.
  EXPECT_EQ(runSetupMenu(), 0);
  EXPECT_TRUE(fs::is_directory("KORVAN.INI"));
}

}  // namespace
