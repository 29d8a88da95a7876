// The song file commands in the real korvan --terminal: a module opened through File -> Open
// plays on the play screen, a channel is muted, the song is saved as KVS under a new name and
// opened again, and korvan --info shows the same song; the command shell hands the terminal over
// and back; SIGTERM with unsaved changes leaves a rescue file that the next start names.
#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shell/tmux_session.h"

namespace fs = std::filesystem;

namespace {

// The first MOD of the corpus that korvan --info reads.
std::string corpusModule(std::string& info) {
  fs::path root = fs::path(KORVAN_CORPUS) / "mod";
  if (!fs::exists(root)) return "";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(root))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    int code = -1;
    platform::SpawnOptions options;
    options.output = &info;
    if (platform::spawnAndWait({std::string(KORVAN_BIN_DIR) + "/korvan", "--info", f.string()}, code, options) == 0 &&
        code == 0)
      return f.string();
  }
  return "";
}

// --info without its first line (the file name).
std::string songPart(const std::string& info) { return info.substr(info.find('\n') + 1); }

std::string line(const std::string& screen, int row) {
  std::istringstream in(screen);
  std::string l;
  for (int i = 0; i <= row && std::getline(in, l); ++i) {
  }
  return l;
}

// The korvan process of the pane: the child of the pane's shell.
pid_t childOf(pid_t parent) {
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::ifstream stat(e.path() / "stat");
    std::string text;
    if (!std::getline(stat, text)) continue;
    size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) return pid_t(std::stol(e.path().filename().string()));
  }
  return 0;
}

class FileSession : public TerminalSession {
 protected:
  void pastBetaWarning() {
    ASSERT_TRUE(waitFor("Beta Warning")) << screen();
    keys({"Enter"});
    ASSERT_TRUE(waitFor("Beta Warning", false)) << screen();
  }
  // File menu item by its hot key, then a name typed into the file dialog.
  void fileDialog(const char* item, const char* title, const std::string& name) {
    keys({"M-f"});
    ASSERT_TRUE(waitFor("Dos shell")) << screen();
    keys({item});
    ASSERT_TRUE(waitFor(title)) << screen();
    keys({"-l", name});
    keys({"Enter"});
    ASSERT_TRUE(waitFor(title, false)) << screen();
  }
  void quit(bool unsaved = false) {
    keys({"M-f"});
    ASSERT_TRUE(waitFor("Dos shell")) << screen();
    keys({"q"});
    if (unsaved) {
      ASSERT_TRUE(waitFor("not saved, save now ?")) << screen();
      keys({"n"});
    } else {
      ASSERT_TRUE(waitFor("Do you really want to quit?")) << screen();
      keys({"y"});
    }
    ASSERT_TRUE(waitForExit()) << screen();
  }
};

TEST_F(FileSession, OpenPlayMuteSaveAsAndOpenAgain) {
  std::string info;
  std::string module = corpusModule(info);
  if (module.empty()) GTEST_SKIP() << "no corpus at " << KORVAN_CORPUS;
  fs::copy_file(module, dir_ + "/tune.mod");
  start();
  pastBetaWarning();
  fileDialog("o", "Open a file", "tune.mod");

  // The play screen: the song's name, and rows that move.
  keys({"M-s"});
  ASSERT_TRUE(waitFor("Restart")) << screen();
  keys({"r"});
  std::string songName = line(info, 1).substr(11);  // " Songname: ..."
  while (!songName.empty() && songName.back() == ' ') songName.pop_back();
  if (!songName.empty()) {
    ASSERT_TRUE(waitFor(songName)) << screen();
  }
  std::string first = line(screen(), 10);
  bool moved = false;
  for (int i = 0; i < 3000 && !moved; ++i) moved = line(screen(), 10) != first;
  EXPECT_TRUE(moved) << screen();
  // Shift-F1 mutes channel 1: its heading changes colour.
  std::string before, after;
  tmux({"capture-pane", "-p", "-e", "-t", "korvan", "-S", "2", "-E", "2"}, before);
  keys({"S-F1"});
  bool recoloured = false;
  for (int i = 0; i < 3000 && !recoloured; ++i) {
    tmux({"capture-pane", "-p", "-e", "-t", "korvan", "-S", "2", "-E", "2"}, after);
    recoloured = after != before;
  }
  EXPECT_TRUE(recoloured) << before << after;
  keys({"Escape"});
  ASSERT_TRUE(waitFor("  File  Song  Instrument")) << screen();

  fileDialog("a", "Save file as", "copy of tune.kvs");
  ASSERT_TRUE(fs::exists(dir_ + "/copy of tune.kvs")) << screen();
  fileDialog("o", "Open a file", "copy of tune.kvs");
  EXPECT_EQ(screen().find("Can't"), std::string::npos) << screen();
  quit();
  EXPECT_EQ(exitStatus(), "0");

  std::string again;
  int code = -1;
  platform::SpawnOptions options;
  options.output = &again;
  ASSERT_EQ(platform::spawnAndWait({std::string(KORVAN_BIN_DIR) + "/korvan", "--info", dir_ + "/copy of tune.kvs"},
                                   code, options),
            0);
  EXPECT_EQ(code, 0) << again;
  EXPECT_EQ(songPart(again), songPart(info));
}

TEST_F(FileSession, TheShellGetsTheTerminalAndGivesItBack) {
  start();
  pastBetaWarning();
  keys({"M-n"});
  ASSERT_TRUE(waitFor("About Korvan...")) << screen();
  std::string menu = screen();
  keys({"Escape"});
  ASSERT_TRUE(waitFor("About Korvan...", false)) << screen();
  std::string desktop = screen();
  keys({"M-f"});
  ASSERT_TRUE(waitFor("Dos shell")) << screen();
  keys({"d"});
  ASSERT_TRUE(waitFor("Type EXIT to return to Korvan386...")) << screen();
  EXPECT_EQ(format("#{alternate_on}"), "0\n");  // the shell has the normal screen
  EXPECT_NE(screen().find("\nType EXIT to return to Korvan386...\n"), std::string::npos) << screen();
  keys({"-l", "echo shell-was-here"});
  keys({"Enter"});
  ASSERT_TRUE(waitFor("shell-was-here\n")) << screen();
  keys({"-l", "exit"});
  keys({"Enter"});
  ASSERT_TRUE(waitFor("  File  Song  Instrument")) << screen();
  EXPECT_EQ(format("#{alternate_on}#{mouse_sgr_flag}"), "11\n");
  EXPECT_EQ(screen(), desktop);
  // Keys and menus work as before.
  keys({"M-n"});
  ASSERT_TRUE(waitFor("About Korvan...")) << screen();
  EXPECT_EQ(screen(), menu);
  keys({"Escape"});
  quit();
}

TEST_F(FileSession, TerminationWritesTheRescueFileAndTheNextStartNamesIt) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    fs::remove(dir_ + "/NONAME.rescue.KVS");
    start();
    pastBetaWarning();
    // New makes an unsaved song.
    keys({"M-f"});
    ASSERT_TRUE(waitFor("Dos shell")) << screen();
    keys({"n"});
    ASSERT_TRUE(waitFor("How many channels do you want (1-16) ?")) << screen();
    keys({"-l", "6"});
    keys({"Enter"});
    ASSERT_TRUE(waitFor("How many channels", false)) << screen();
    pid_t shell = pid_t(std::stol(format("#{pane_pid}")));
    pid_t korvan = childOf(shell);
    ASSERT_GT(korvan, 0);
    ASSERT_EQ(kill(korvan, sig), 0);
    ASSERT_TRUE(waitForExit()) << screen();
    EXPECT_EQ(exitStatus(), std::to_string(128 + sig));
    ASSERT_TRUE(fs::exists(dir_ + "/NONAME.rescue.KVS")) << screen();
    EXPECT_EQ(format("#{alternate_on}"), "0\n");  // the terminal was handed back
    std::string out;
    tmux({"kill-session", "-t", "korvan"}, out);
  }
  start();
  pastBetaWarning();
  quit();
  std::string console = screen();
  EXPECT_NE(console.find("Rescue:"), std::string::npos) << console;
  EXPECT_NE(console.find("NONAME.rescue.KVS holds an unsaved song"), std::string::npos) << console;
  std::string info;
  int code = -1;
  platform::SpawnOptions options;
  options.output = &info;
  platform::spawnAndWait({std::string(KORVAN_BIN_DIR) + "/korvan", "--info", dir_ + "/NONAME.rescue.KVS"}, code,
                         options);
  EXPECT_NE(info.find("Number of channels:  6"), std::string::npos) << info;
}

TEST_F(FileSession, EveryStageLineReachesTheConsoleAfterAnEarlyDriverBox) {
  std::ofstream(dir_ + "/KORVAN.INI") << "[Sound]\nDriver=missing.drv\n";
  start();
  ASSERT_TRUE(waitFor("Initialization for missing.drv failed with error 1!")) << screen();
  keys({"Enter"});
  pastBetaWarning();
  quit();
  std::string console = screen();
  size_t at = 0;
  for (const char* stage : {"XMS_Init:", "INI_Init:", "SND_Init:", "MIDI_Init:", "Misc_Init:", "Desktop_Init:"}) {
    size_t found = console.find(stage, at);
    EXPECT_NE(found, std::string::npos) << stage << "\n" << console;
    if (found != std::string::npos) at = found;
  }
  // The log ends with a newline: what the shell writes next starts a line of its own.
  EXPECT_NE(console.find("\nEND\n"), std::string::npos) << console;
}

}  // namespace
