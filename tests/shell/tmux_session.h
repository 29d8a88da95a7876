#pragma once
// The real korvan in the terminal front end, inside a tmux session of its own (own server socket,
// own configuration) of 132 x 34 cells, driven by keys and read back from the pane; korvset the
// same way in a session of its own size.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"

class TerminalSession : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvan-tmux-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The server's socket lives in the test's own folder: a process id can come round again in
    // a long run, a folder made by mkdtemp cannot.
    socket_ = dir_ + "/tmux.sock";
    // A driver that needs no sound card, so that no failure box comes first.
    std::ofstream(dir_ + "/KORVAN.INI") << "[Sound]\nDriver=silent.drv\n";
    // The server stays up when a test ends its one session to start another: a new session that
    // came while an emptied server was still going away would find it gone ("server exited
    // unexpectedly").
    std::ofstream(dir_ + "/tmux.conf") << "set -g remain-on-exit on\nset -g status off\nset -s exit-empty off\n";
    std::string out;
    if (tmux({"-V"}, out) != 0) GTEST_SKIP() << "tmux is not installed";
  }
  void TearDown() override {
    std::string out;
    // The programs in the panes end on the hang-up the server's end gives them, and korvan may
    // still write its rescue file into the folder then: the folder goes once they are gone.
    std::vector<pid_t> programs;
    tmux({"list-panes", "-a", "-F", "#{pane_pid}"}, out);
    std::istringstream panes(out);
    for (std::string line; std::getline(panes, line);) {
      if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos) continue;
      const pid_t shell = pid_t(std::stol(line));
      programs.push_back(shell);
      std::ifstream children("/proc/" + line + "/task/" + line + "/children");
      for (long child; children >> child;) programs.push_back(pid_t(child));
    }
    tmux({"kill-server"}, out);
    for (pid_t p : programs)
      for (long i = 0; i < 100000000 && ::kill(p, 0) == 0; ++i) sched_yield();
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE();
  }
  // Runs tmux on the test's own server; returns its exit code (-1 when it cannot start).
  int tmux(std::vector<std::string> args, std::string& out) {
    args.insert(args.begin(), {"tmux", "-S", socket_, "-f", dir_ + "/tmux.conf"});
    return run(args, out);
  }
  // Runs a program to its end with its output in `out`; returns its exit code (-1 when it cannot
  // start).
  int run(const std::vector<std::string>& args, std::string& out) {
    platform::SpawnOptions options;
    options.output = &out;
    out.clear();
    int code = -1;
    if (platform::spawnAndWait(args, code, options) != 0) return -1;
    return code;
  }
  std::string screen() {
    std::string out;
    tmux({"capture-pane", "-p", "-t", session_}, out);
    return out;
  }
  std::string format(const std::string& f) {
    std::string out;
    tmux({"display-message", "-p", "-t", session_, f}, out);
    return out;
  }
  // Waits until the pane shows `text` (or stops showing it); false after many looks (enough for a
  // sanitizer build on a loaded machine to start).
  bool waitFor(const std::string& text, bool shown = true) {
    for (int i = 0; i < 10000; ++i)
      if ((screen().find(text) != std::string::npos) == shown) return true;
    return false;
  }
  void keys(std::vector<std::string> k) {
    k.insert(k.begin(), {"send-keys", "-t", session_});
    std::string out;
    ASSERT_EQ(tmux(k, out), 0) << out;
  }
  // Starts korvan --terminal with `args` in the session (TERM as given); the exit status goes to
  // dir_/status, and "END" is echoed after it so that the console log's last line shows.
  void start(const std::vector<std::string>& args = {}, const std::string& term = "xterm-256color") {
    startProgram("korvan", 132, 34, args, term);
  }
  // The same for another program of the build (korvset) in a session of width x height cells.
  void startProgram(const std::string& program, int width, int height, const std::vector<std::string>& args = {},
                    const std::string& term = "xterm-256color") {
    std::vector<std::string> cmd = {"new-session", "-d", "-s", session_, "-x", std::to_string(width), "-y",
                                    std::to_string(height), "-c", dir_, "-e", "PROGRAM_TERM=" + term, "-e",
                                    "STATUS=" + dir_ + "/status", "-e", "SHELL=/bin/sh",
                                    // tmux does not always learn the exit status of a pane, so a
                                    // small shell notes it (the paths are its arguments). It sets
                                    // TERM itself: tmux gives a pane its own default-terminal
                                    // whatever -e says.
                                    "sh", "-c",
                                    "TERM=\"$PROGRAM_TERM\" \"$0\" --terminal \"$@\"; echo $? > \"$STATUS\"; echo END",
                                    std::string(KORVAN_BIN_DIR) + "/" + program};
    cmd.insert(cmd.end(), args.begin(), args.end());
    std::string out;
    ASSERT_EQ(tmux(cmd, out), 0) << out;
  }
  // Waits until the tmux format `f` gives `value` (as many looks as waitFor).
  bool waitForFormat(const std::string& f, const std::string& value) {
    for (int i = 0; i < 10000; ++i)
      if (format(f) == value + "\n") return true;
    return false;
  }
  bool waitForExit() { return waitForFormat("#{pane_dead}", "1"); }
  std::string exitStatus() {
    std::ifstream status(dir_ + "/status");
    std::string code;
    std::getline(status, code);
    return code;
  }
  std::string dir_, socket_;
  // The session that is started, read and typed into; two programs at once run in two sessions.
  std::string session_ = "korvan";
};
