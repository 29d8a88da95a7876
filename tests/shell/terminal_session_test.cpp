// The real korvan in the terminal front end, inside a tmux session of 132 x 34 cells: it starts
// into its desktop, a menu opens with Alt+letter, Quit asks and leaves the terminal as it was.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process.h"

namespace {

class TerminalSession : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvan-tmux-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    socket_ = "korvan-test-" + std::to_string(getpid());
    // A driver that needs no sound card, so that no failure box comes first.
    std::ofstream(dir_ + "/KORVAN.INI") << "[Sound]\nDriver=silent.drv\n";
    std::ofstream(dir_ + "/tmux.conf") << "set -g remain-on-exit on\nset -g status off\n";
    std::string out;
    if (tmux({"-V"}, out) != 0) GTEST_SKIP() << "tmux is not installed";
  }
  void TearDown() override {
    std::string out;
    tmux({"kill-server"}, out);
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE();
  }
  // Runs tmux on the test's own server; returns its exit code (-1 when it cannot start).
  int tmux(std::vector<std::string> args, std::string& out) {
    args.insert(args.begin(), {"tmux", "-L", socket_, "-f", dir_ + "/tmux.conf"});
    platform::SpawnOptions options;
    options.output = &out;
    out.clear();
    int code = -1;
    if (platform::spawnAndWait(args, code, options) != 0) return -1;
    return code;
  }
  std::string screen() {
    std::string out;
    tmux({"capture-pane", "-p", "-t", "korvan"}, out);
    return out;
  }
  std::string format(const std::string& f) {
    std::string out;
    tmux({"display-message", "-p", "-t", "korvan", f}, out);
    return out;
  }
  // Waits until the pane shows `text` (or stops showing it); false after many looks.
  bool waitFor(const std::string& text, bool shown = true) {
    for (int i = 0; i < 3000; ++i)
      if ((screen().find(text) != std::string::npos) == shown) return true;
    return false;
  }
  void keys(std::vector<std::string> k) {
    k.insert(k.begin(), {"send-keys", "-t", "korvan"});
    std::string out;
    ASSERT_EQ(tmux(k, out), 0) << out;
  }
  std::string dir_, socket_;
};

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

}  // namespace
