// The real korvset in an 80 x 25 tmux session: the sound rate and the song directory changed,
// Quit with the save question, KORVAN.INI checked; then korvan started in the same directory
// shows the rate in its sound settings.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/process.h"

namespace {

class KorvsetSession : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvset-tmux-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    socket_ = "korvset-test-" + std::to_string(getpid());
    // A driver that needs no sound card, so that korvan later starts without a failure box.
    std::ofstream(dir_ + "/KORVAN.INI") << "; kept\n[Sound]\nDriver=silent.drv\nSamplerate=22050\n"
                                           "[SoundDrivers]\nsilent.drv\nwavefile.drv\n";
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
  // Starts a program of the build in a session of the given size in the test's directory.
  void start(const std::string& name, const std::string& program, const char* columns, const char* rows,
             const std::vector<std::string>& args = {}) {
    std::vector<std::string> cmd = {"new-session", "-d", "-s", name, "-x", columns, "-y", rows, "-c", dir_, "-e",
                                    "TERM=xterm-256color", "-e", "XDG_CONFIG_HOME=" + dir_ + "/xdg",
                                    std::string(KORVAN_BIN_DIR) + "/" + program, "--terminal"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    std::string out;
    ASSERT_EQ(tmux(cmd, out), 0) << out;
    session_ = name;
  }
  // A MOD file of one empty pattern: enough for the play screen to run.
  std::string tinyModule() {
    std::string mod(1084 + 1024, '\0');
    mod.replace(0, 4, "tiny");
    mod[950] = 1;            // one sequence entry
    mod[951] = char(0x7F);
    mod.replace(1080, 4, "M.K.");
    std::string path = dir_ + "/tiny.mod";
    std::ofstream(path, std::ios::binary) << mod;
    return path;
  }
  std::string screen() {
    std::string out;
    tmux({"capture-pane", "-p", "-t", session_}, out);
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
      tmux({"display-message", "-p", "-t", session_, "#{pane_dead}"}, out);
      if (out == "1\n") return true;
    }
    return false;
  }
  void keys(std::vector<std::string> k) {
    k.insert(k.begin(), {"send-keys", "-t", session_});
    std::string out;
    ASSERT_EQ(tmux(k, out), 0) << out;
  }
  std::string ini() {
    std::ifstream in(dir_ + "/KORVAN.INI");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string dir_, socket_, session_;
};

TEST_F(KorvsetSession, RateAndSongDirectorySavedOnQuitAndSeenByTheTracker) {
  start("korvset", "korvset", "80", "25");
  ASSERT_TRUE(waitFor("Korvan386 Setup")) << screen();
  keys({"s"});
  ASSERT_TRUE(waitFor("Sound Settings")) << screen();
  keys({"M-r"});
  keys({"44100", "Enter"});  // Enter in the rate field accepts the dialog
  ASSERT_TRUE(waitFor("Sound Settings", false)) << screen();
  keys({"d"});
  ASSERT_TRUE(waitFor("Instruments:")) << screen();
  keys({"songs", "Enter"});
  ASSERT_TRUE(waitFor("Instruments:", false)) << screen();
  EXPECT_EQ(ini().find("44100"), std::string::npos);  // nothing is written before Quit
  keys({"q"});
  ASSERT_TRUE(waitFor("Do you want to save changes ?")) << screen();
  EXPECT_NE(screen().find("Quit Korvan Setup"), std::string::npos);
  keys({"y"});
  ASSERT_TRUE(waitForEnd()) << screen();
  std::string text = ini();
  EXPECT_EQ(text.substr(0, 7), "; kept\n");
  EXPECT_NE(text.find("Samplerate=44100\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[Directories]\nSong=songs\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[SoundDrivers]\nsilent.drv\nwavefile.drv\n"), std::string::npos) << text;

  // The tracker in the same directory plays at that rate: the play screen's information window
  // shows it, and so do its sound settings.
  start("korvan", "korvan", "132", "34", {tinyModule()});
  ASSERT_TRUE(waitFor("Beta Warning")) << screen();
  keys({"Enter"});
  ASSERT_TRUE(waitFor("Beta Warning", false)) << screen();
  keys({"M-s"});
  ASSERT_TRUE(waitFor("Restart")) << screen();
  keys({"r"});
  ASSERT_TRUE(waitFor("Sample rate:")) << screen();
  EXPECT_NE(screen().find("Sample rate:   44100Hz"), std::string::npos) << screen();
  keys({"Escape"});  // stops the song; the play screen stays behind the menu bar
  keys({"M-o"});
  ASSERT_TRUE(waitFor("Sound settings...")) << screen();
  keys({"s"});
  ASSERT_TRUE(waitFor("Sound Settings ")) << screen();
  EXPECT_NE(screen().find("44100"), std::string::npos) << screen();
  keys({"Escape"});
  ASSERT_TRUE(waitFor("Sound Settings ", false)) << screen();
  keys({"M-f"});
  keys({"q"});
  ASSERT_TRUE(waitFor("Do you really want to quit?")) << screen();
  keys({"y"});
  ASSERT_TRUE(waitForEnd()) << screen();
}

}  // namespace
