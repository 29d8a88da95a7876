#pragma once
// A real program of the build in a tmux session of its own: a server on the test's own socket,
// a temporary directory as the working directory (with a KORVAN.INI naming the silent driver),
// the pane read back as text.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/process.h"

class TmuxSession : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvan-tmux-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    socket_ = "korvan-test-" + std::to_string(getpid());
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
  int tmux(std::vector<std::string> args, std::string& out) {
    args.insert(args.begin(), {"tmux", "-L", socket_, "-f", dir_ + "/tmux.conf"});
    platform::SpawnOptions options;
    options.output = &out;
    out.clear();
    int code = -1;
    if (platform::spawnAndWait(args, code, options) != 0) return -1;
    return code;
  }
  // Starts a program of the build with its arguments in a 132 x 34 session.
  void start(const std::string& program, std::vector<std::string> arguments, const char* term = "xterm-256color") {
    std::vector<std::string> args = {"new-session", "-d", "-s", "k", "-x", "132", "-y", "34", "-c", dir_,
                                     "-e", std::string("TERM=") + term, "-e", "XDG_CONFIG_HOME=" + dir_ + "/xdg",
                                     std::string(KORVAN_BIN_DIR) + "/" + program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::string out;
    ASSERT_EQ(tmux(args, out), 0) << out;
  }
  std::string screen() {
    std::string out;
    tmux({"capture-pane", "-p", "-t", "k"}, out);
    return out;
  }
  bool waitFor(const std::string& text, bool shown = true) {
    for (int i = 0; i < 3000; ++i)
      if ((screen().find(text) != std::string::npos) == shown) return true;
    return false;
  }
  bool waitForEnd() {
    for (int i = 0; i < 3000; ++i) {
      std::string out;
      tmux({"display-message", "-p", "-t", "k", "#{pane_dead}"}, out);
      if (out == "1\n") return true;
    }
    return false;
  }
  void keys(std::vector<std::string> k) {
    k.insert(k.begin(), {"send-keys", "-t", "k"});
    std::string out;
    ASSERT_EQ(tmux(k, out), 0) << out;
  }
  std::string dir_, socket_;
};
