/*
 * Drives the main loop, its menus and its command dispatch on a headless screen. A test queues
 * steps with then() before it calls the code that waits for input; each step gives keys or checks
 * the screen, and the last one answers the quit question so that mainLoop() returns 1. Command
 * handlers record their numbers in a shared log, which the tests compare with the expected order.
 * The fixture gives each test its own directory, options, menus and desktop.
 */
#include "shell/main_loop.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/options.h"
#include "shell/desktop.h"
#include "shell/main_menu.h"
#include "shell/song_state.h"
#include "tests/ui/ui_test_support.h"

using namespace uitest;
namespace K = platform::key;
namespace fs = std::filesystem;

namespace {

// Handlers receive only a command number, so their log is global; SetUp empties it.
std::vector<int> gCalls;
void record(int id) { gCalls.push_back(id); }

class MainLoopTest : public Headless {
 protected:
  void SetUp() override {
    Headless::SetUp();
    // mkdtemp replaces the X's in place, so this must be a writable array and not a string literal
    // pointer.
    char templ[] = "/tmp/korvan_ml_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = templ;
    old = fs::current_path();
    fs::current_path(dir);
    // Without a KORVAN.INI here the options go to the user's configuration directory.
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    // The options are global: without this reset, a test that turns off saving on exit would
    // change the tests after it.
    config::options = config::defaultOptions(config::OptionsProgram::tracker);
    songModified = false;
    songFileName.clear();
    gCalls.clear();
    buildMainMenu();
    drawDesktop();
  }
  // Handlers outlive a test, so all numbers below 100 are cleared. The working directory is left
  // before it is removed.
  void TearDown() override {
    Headless::TearDown();
    for (int id = 0; id < 100; ++id) setCommandHandler(id, nullptr);
    setRestoreHandler(nullptr);
    fs::current_path(old);
    fs::remove_all(dir);
  }
  // Only gives the keys for File, Quit. The question that follows is answered in the next step.
  static void quitKeys() {
    key(altKeyOf('F'));
    key('q');
  }
  fs::path dir, old;
};

TEST_F(MainLoopTest, QuitAsksAndLeavesCleanly) {
  then([] { quitKeys(); });
  then([] {
    EXPECT_EQ(textAt(12, 12, 27), "Do you really want to quit?");
    key(K::kEscape);  // Esc is no answer in a Yes/No box
  });
  then([] { key('n'); });  // No keeps the program running
  then([] { quitKeys(); });
  then([] { key('y'); });
  EXPECT_EQ(mainLoop(), 1);
  // The screen is handed back in the 25-line mode, and the options were saved.
  EXPECT_EQ(platform::screenColumns(), 80);
  EXPECT_EQ(platform::screenRows(), 25);
  EXPECT_TRUE(fs::exists(dir / "korvan/KORVAN.INI"));
}

// A Save that works only when the test says so.
bool gSaveWorks = false;
// A handler returns nothing, so a cleared songModified is the only sign that the save succeeded.
void save(int id) {
  record(id);
  if (gSaveWorks) songModified = false;
}

TEST_F(MainLoopTest, UnsavedChangesAskTheSaveQuestion) {
  songModified = true;
  songFileName = "/music/TUNE.KVS";
  gSaveWorks = false;
  setCommandHandler(cmSave, save);
  then([] { quitKeys(); });
  then([] {
    // The box shows the name without its directory; 30 is the length of the whole question.
    EXPECT_EQ(textAt(12, 12, 30), "TUNE.KVS not saved, save now ?");
    key(K::kEscape);  // Cancel: back to the menu bar, the song untouched
  });
  then([] {
    EXPECT_TRUE(songModified);
    EXPECT_TRUE(gCalls.empty());
    quitKeys();
  });
  then([] { key('y'); });  // Yes, but the save fails: the program stays, the song too
  then([] {
    EXPECT_EQ(gCalls, std::vector<int>{cmSave});
    EXPECT_TRUE(songModified);
    gSaveWorks = true;
    quitKeys();
  });
  then([] { key('y'); });  // Yes saves first, then quits
  EXPECT_EQ(mainLoop(), 1);
  // One entry from the save that failed and one from the save that worked; Esc added none.
  EXPECT_EQ(gCalls, (std::vector<int>{cmSave, cmSave}));
}

TEST_F(MainLoopTest, AutoSaveFlipsFlagAndCheckMark) {
  EXPECT_EQ(mainPullDown(mtOptions).itemFlags(cmAutoSave) & miChecked, miChecked);
  then([] {
    key(altKeyOf('O'));
    key('a');
  });
  then([] {
    EXPECT_FALSE(config::options.SaveOptionsOnExit);
    EXPECT_EQ(mainPullDown(mtOptions).itemFlags(cmAutoSave) & miChecked, 0);
    quitKeys();
  });
  then([] { key('y'); });
  EXPECT_EQ(mainLoop(), 1);
  EXPECT_FALSE(fs::exists(dir / "korvan/KORVAN.INI"));  // nothing saved on the way out
}

TEST_F(MainLoopTest, EveryMenuCommandReachesItsHandler) {
  // Song and Instrument start disabled, and their commands could not be reached by keys.
  enableSongCommands(true);
  struct Case {
    char title, item;
    int id;
  };
  const std::vector<Case> cases = {
      {'F', 'N', cmNew},           {'F', 'O', cmOpen},          {'F', 'S', cmSave},
      {'F', 'A', cmSaveAs},        {'F', 'D', cmDosShell},      {'S', 'R', cmRestart},
      {'S', 'D', cmDosShellPlaying}, {'S', 'E', cmEdit},        {'S', 'I', cmInitSettings},
      {'S', 'N', cmRename},        {'S', 'O', cmOptimizeTracks}, {'I', 'P', cmPlayInstrument},
      {'I', 'S', cmInstrumentSettings}, {'I', 'L', cmInstrumentLibrary},
      {'O', 'E', cmEditSettings},  {'O', 'S', cmSoundSettings}, {'O', 'M', cmMidiSettings},
      {'O', 'V', cmVideoSettings}, {'O', 'D', cmDirectories},   {'N', 'S', cmSongInfo},
      {'N', 'M', cmMemory},        {'N', 'A', cmAbout},         {'N', 'H', cmHelp},
  };
  for (const auto& c : cases) setCommandHandler(c.id, record);
  mainPullDown(mtSong).enableItem(cmContinue);
  setCommandHandler(cmContinue, record);
  std::vector<int> want;
  for (const auto& c : cases) {
    // The case is captured by value because the step runs inside mainLoop(), after this loop has
    // ended.
    then([c] {
      key(altKeyOf(c.title));
      // The table's hot letters are capitals while other tests give small ones, so menus must
      // accept both.
      key(uint16_t(c.item));
    });
    want.push_back(c.id);
  }
  then([] {
    key(altKeyOf('S'));
    key('c');
  });
  want.push_back(cmContinue);
  then([] { quitKeys(); });
  then([] { key('y'); });
  EXPECT_EQ(mainLoop(), 1);
  EXPECT_EQ(gCalls, want);
}

TEST_F(MainLoopTest, SongMenusStartDisabled) {
  // At start the Song and Instrument menus do not open and Save is greyed.
  then([] {
    key(altKeyOf('S'));
    key(altKeyOf('F'));
    key('s');  // disabled: the menu stays open
    key(K::kEscape);
    key(K::kEscape);
  });
  then([] { quitKeys(); });
  then([] { key('y'); });
  // With a handler in place, a greyed Save that still ran would show up in gCalls.
  setCommandHandler(cmSave, record);
  EXPECT_EQ(mainLoop(), 1);
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(mainMenuBar().titleFlags(mtSong) & miDisabled, miDisabled);
  EXPECT_EQ(mainMenuBar().titleFlags(mtInstrument) & miDisabled, miDisabled);
}

TEST_F(MainLoopTest, IdentifiersWithoutACommandDoNothing) {
  // A copy of the full screen, 132 * 34 = 4488 cells, to show that no command drew anything.
  std::vector<uint16_t> before(platform::screenCells(), platform::screenCells() + 132 * 34);
  std::vector<int> ids = {0, 16, 17, 18, 19, 27, 28, 29, 31};
  for (int id = 34; id <= 40; ++id) ids.push_back(id);
  for (int id = 49; id <= 90; ++id) ids.push_back(id);
  for (int id : ids) EXPECT_EQ(dispatchCommand(id), 0) << id;
  EXPECT_TRUE(std::equal(before.begin(), before.end(), platform::screenCells()));
  EXPECT_TRUE(config::options.SaveOptionsOnExit);
}

// Overwrites every cell, corners 0,0 to 131,33 included, so the screen can match again only if the
// dispatcher saved it before the handler ran.
void scribble() {
  fillArea(0, 0, 131, 33, 0x4E, '#');
  gCalls.push_back(cmRestore);
}

TEST_F(MainLoopTest, RestoreReappliesAndPutsTheScreenBack) {
  // Text that is not part of the desktop: merely drawing the desktop again would not bring it
  // back.
  writeText(50, 20, 0x1F, "keep me", -1);
  std::vector<uint16_t> before(platform::screenCells(), platform::screenCells() + 132 * 34);
  setRestoreHandler(scribble);
  EXPECT_EQ(dispatchCommand(cmRestore), 0);
  EXPECT_EQ(gCalls, std::vector<int>{cmRestore});
  EXPECT_TRUE(std::equal(before.begin(), before.end(), platform::screenCells()));
}

TEST_F(MainLoopTest, SaveNowWritesOrSaysWhyNot) {
  EXPECT_EQ(dispatchCommand(cmSaveNow), 0);
  EXPECT_TRUE(fs::is_regular_file(dir / "korvan/KORVAN.INI"));
  fs::remove(dir / "korvan/KORVAN.INI");
  // A directory of the same name makes the write fail. The file from the first save has to go
  // first.
  fs::create_directory(dir / "korvan/KORVAN.INI");  // cannot be written as a file
  then([] {
    // Only the first 20 characters are compared, which cuts the file name short.
    EXPECT_EQ(textAt(12, 12, 20), "Can't write KORVAN.I");
    key(K::kEnter);
  });
  // A failed write also returns 0, once the message is closed.
  EXPECT_EQ(dispatchCommand(cmSaveNow), 0);
}

TEST_F(MainLoopTest, BetaWarning) {
  then([] {
    EXPECT_EQ(textAt(12, 12, 46), "This version of Korvan is only a beta release!");
    key(K::kEnter);
  });
  showBetaWarning();
}

}  // namespace

namespace {

TEST(CommandLine, FirstModuleArgumentOnly) {
  struct Case {
    std::vector<const char*> args;
    const char* module;
  };
  const std::vector<Case> cases = {
      {{"korvan"}, nullptr},
      {{"korvan", "a.mod"}, "a.mod"},
      {{"korvan", "a.mod", "b.mod"}, "a.mod"},  // a second argument is ignored
      {{"korvan", "--terminal", "x.kvs"}, "x.kvs"},
  };
  for (const auto& c : cases) {
    // No null pointer closes this array, so readCommandLine must stop at the count it is given.
    std::vector<char*> argv;
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    const char* module = readCommandLine(int(argv.size()), argv.data());
    if (c.module) EXPECT_STREQ(module, c.module);
    else EXPECT_EQ(module, nullptr);
  }
}

}  // namespace
