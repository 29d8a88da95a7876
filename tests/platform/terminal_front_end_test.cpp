// The terminal front end driven through a pseudo-terminal: what it draws, how it decodes keys,
// and that the terminal is put back however the program ends.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

extern char** environ;

namespace {

class TerminalFrontEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    keysFile_ = std::filesystem::temp_directory_path() / ("korvan_probe_" + std::to_string(getpid()));
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    std::filesystem::remove(keysFile_);
  }

  void start(int columns, int rows, const std::string& title = "", bool releases = false) {
    winsize ws{};
    ws.ws_col = uint16_t(columns);
    ws.ws_row = uint16_t(rows);
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
    tcgetattr(slave_, &before_);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_adddup2(&actions, slave_, fd);
    std::string program = std::string(KORVAN_BIN_DIR) + "/terminal_probe";
    std::string file = keysFile_.string();
    char* args[] = {program.data(), file.data(), nullptr};
    std::string term = "TERM=xterm";
    std::string titleVariable = "KORVAN_PROBE_TITLE=" + title;
    std::string releasesVariable = "KORVAN_PROBE_RELEASES=1";
    char* env[] = {term.data(), releases ? releasesVariable.data() : nullptr, nullptr, nullptr};
    if (!title.empty()) env[releases ? 2 : 1] = titleVariable.data();
    // A process group of its own, whose parent (this test) lies in another group of the same
    // session: such a group is never orphaned, so SIGTSTP stops the probe even when the test
    // itself runs in an orphaned group (a background job whose shell has gone), where the kernel
    // would discard it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    ASSERT_EQ(posix_spawn(&pid_, program.c_str(), &actions, &attributes, args, env), 0);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }

  // Reads what the program writes until `wanted` has appeared or the program has ended.
  bool readUntil(const std::string& wanted) {
    char buffer[4096];
    while (output_.find(wanted) == std::string::npos) {
      pollfd p{master_, POLLIN, 0};
      // The ten seconds start anew with each read, so they limit silence, not the whole run.
      if (poll(&p, 1, 10000) <= 0) return false;  // a safety limit, not a timing condition
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return false;
      output_.append(buffer, size_t(n));
    }
    return true;
  }

  void type(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

  // Waits for the program to put the terminal back and end; one that hangs is killed and fails.
  int finish() {
    // Output is read before waiting, because a child blocked on a full terminal buffer would never
    // end. Reading stops at this sequence, so whatever expectRestored looks for must have arrived
    // by then.
    if (!readUntil("\x1b[?1049l")) {
      ADD_FAILURE() << "the program did not end";
      kill(pid_, SIGKILL);
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    return status;
  }

  void expectRestored() {
    EXPECT_NE(output_.find("\x1b[?1049l"), std::string::npos) << "alternate screen left";
    // xterm's Meta and Alt keys send Escape while the program runs, and its own setting, saved
    // before, is put back.
    size_t saved = output_.find("\x1b[?1036;1039s"), set = output_.find("\x1b[?1036;1039h");
    EXPECT_LT(saved, set);
    EXPECT_NE(set, std::string::npos) << "meta sends escape";
    EXPECT_GT(output_.rfind("\x1b[?1036;1039r"), set) << "meta setting put back";
    EXPECT_NE(output_.find("\x1b[?1000l"), std::string::npos) << "mouse reports off";
    EXPECT_GT(output_.rfind("\x1b[?25h"), output_.find("\x1b[?1049h")) << "cursor shown again";
    termios after;
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    EXPECT_EQ(after.c_lflag & (ECHO | ICANON | ISIG), before_.c_lflag & (ECHO | ICANON | ISIG));
    EXPECT_EQ(after.c_iflag & ICRNL, before_.c_iflag & ICRNL);
  }

  std::string keys() {
    std::ifstream in(keysFile_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  int master_ = -1, slave_ = -1;
  pid_t pid_ = 0;
  termios before_{};
  std::string output_;
  std::filesystem::path keysFile_;
};

TEST_F(TerminalFrontEnd, DrawsDecodesKeysAndRestoresOnQuit) {
  start(132, 34);
  ASSERT_TRUE(readUntil("\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97")) << "the double frame as Unicode";
  ASSERT_TRUE(readUntil("\xc3\xa4"));  // a umlaut
  EXPECT_NE(output_.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(output_.find("\x1b[?1006h"), std::string::npos);
  EXPECT_NE(output_.find("\xe2\x96\x88"), std::string::npos) << "a rewritten glyph as a full block";
  EXPECT_NE(output_.find("\x1b[0;93;41m"), std::string::npos) << "yellow on red";
  // Five keys in one write: x gives 0078, Ctrl+Up 8D00, Shift+Tab 0F00, Alt+Z 1500 and Enter 000D.
  // The q that follows ends the program and leaves no line in the file.
  type("x\x1b[1;5A\x1b[Z\x1bz\r");
  type("q");
  int status = finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(keys(), "0078\n8D00\n0F00\n1500\n000D\n");
  expectRestored();
}

// The terminal's own title is kept on its stack while the program's is shown, and comes back on
// the way out, whether the program ends or crashes.
TEST_F(TerminalFrontEnd, TheTitleIsShownAndPutBack) {
  for (const char* end : {"q", "a"}) {
    SCOPED_TRACE(end);
    output_.clear();
    start(132, 34, "korvan \xe2\x80\x93 song.kvs *");
    ASSERT_TRUE(readUntil("\x1b]2;korvan \xe2\x80\x93 song.kvs *\x07"));
    EXPECT_LT(output_.find("\x1b[22;0t"), output_.find("\x1b]2;"));
    type(end);
    finish();
    ASSERT_TRUE(readUntil("\x1b[23;0t"));
    EXPECT_GT(output_.rfind("\x1b[23;0t"), output_.rfind("\x1b[?1049l"));
    close(master_);
    close(slave_);
    master_ = slave_ = -1;
  }
}

// Key releases are asked for where the terminal says it speaks the kitty keyboard protocol, and
// the terminal's keys are given back on the way out; a terminal that does not gets nothing.
TEST_F(TerminalFrontEnd, KittyKeysAreAskedForAndGivenBack) {
  start(132, 34, "", true);
  ASSERT_TRUE(readUntil("\x1b[?u\x1b[c"));
  type("\x1b[?0u\x1b[?62;22c");
  ASSERT_TRUE(readUntil("\x1b[>26u"));
  type("\x1b[121;;121u\x1b[121;1:3u\x1b[113;;113u");
  int status = finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(keys(), "0079\nR0079\n");
  EXPECT_LT(output_.rfind("\x1b[<u"), output_.rfind("\x1b[?1049l")) << "popped on the alternate screen";
  EXPECT_GT(output_.rfind("\x1b[<u"), output_.find("\x1b[>26u"));
  expectRestored();
}

TEST_F(TerminalFrontEnd, ATerminalWithoutKittyKeysKeepsItsKeys) {
  start(132, 34, "", true);
  ASSERT_TRUE(readUntil("\x1b[?u\x1b[c"));
  type("\x1b[?62;22c");
  type("yq");
  int status = finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(keys(), "0079\n");
  EXPECT_EQ(output_.find("\x1b[>26u"), std::string::npos);
  EXPECT_EQ(output_.find("\x1b[<u"), std::string::npos);
}

TEST_F(TerminalFrontEnd, APasteLongerThanTheKeyQueueLosesNothing) {
  start(132, 34);
  ASSERT_TRUE(readUntil("\xe2\x95\x94"));
  std::string paste(40, 'k'), expected;
  for (int i = 0; i < 40; ++i) expected += "006B\n";
  // The q goes in the same write, behind all forty k's, so each of them must be recorded before
  // the program quits.
  type(paste + "q");
  finish();
  EXPECT_EQ(keys(), expected);
}

TEST_F(TerminalFrontEnd, RestoresOnTerminationSignal) {
  start(132, 34);
  ASSERT_TRUE(readUntil("\xe2\x95\x94"));
  kill(pid_, SIGTERM);
  int status = finish();
  // The program has to restore the terminal and still die by the signal, not exit with a code, so
  // its parent sees the real cause.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  expectRestored();
}

TEST_F(TerminalFrontEnd, RestoresOnCrash) {
  start(132, 34);
  ASSERT_TRUE(readUntil("\xe2\x95\x94"));
  // This key makes the probe abort.
  type("a");
  int status = finish();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  expectRestored();
}

TEST_F(TerminalFrontEnd, RestoresWhileStoppedAndEntersAgainOnContinue) {
  start(132, 34);
  ASSERT_TRUE(readUntil("\xe2\x95\x94"));
  kill(pid_, SIGTSTP);
  ASSERT_TRUE(readUntil("\x1b[?1049l"));
  int status = 0;
  ASSERT_EQ(waitpid(pid_, &status, WUNTRACED), pid_);
  ASSERT_TRUE(WIFSTOPPED(status));
  expectRestored();
  output_.clear();
  kill(pid_, SIGCONT);
  ASSERT_TRUE(readUntil("\x1b[?1036;1039h")) << "meta sends escape again";
  type("q");
  finish();
  expectRestored();
}

// Nothing plays, so the probe's waits have no time limit: what another thread posts and a resized
// terminal must each end one.
TEST_F(TerminalFrontEnd, AnotherThreadAndAResizeEndTheWait) {
  start(80, 24);
  ASSERT_TRUE(readUntil("this one has 80 x 24"));
  winsize ws{};
  ws.ws_col = 132;
  ws.ws_row = 34;
  ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
  kill(pid_, SIGWINCH);
  ASSERT_TRUE(readUntil("\xe2\x95\x94")) << "the picture once the terminal is large enough";
  type("w");
  ASSERT_TRUE(readUntil("\xe2\x98\xbb")) << "the probe's thread is waiting for the signal";
  kill(pid_, SIGUSR1);
  ASSERT_TRUE(readUntil("\xe2\x98\xba")) << "the face drawn for the event that thread posted";
  type("q");
  finish();
  expectRestored();
}

TEST_F(TerminalFrontEnd, SmallTerminalGetsAMessage) {
  start(80, 24);
  ASSERT_TRUE(readUntil("at least 132 x 34 characters"));
  ASSERT_TRUE(readUntil("this one has 80 x 24"));
  // Both message parts have been read by now, so a frame drawn ahead of them would be in output_.
  EXPECT_EQ(output_.find("\xe2\x95\x94"), std::string::npos) << "no broken picture";
  type("q");
  finish();
  expectRestored();
}

}  // namespace
