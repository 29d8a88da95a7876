// The real korvset in an 80 x 25 tmux session: the sound rate and the song directory changed,
// Quit with the save question, KORVAN.INI checked; then korvan started in the same directory
// with a module shows the rate in its play screen's information window and its sound settings.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/shell/tmux_session.h"

namespace {

class KorvsetSession : public TerminalSession {
 protected:
  void SetUp() override {
    TerminalSession::SetUp();
    // A driver that needs no sound card, so that korvan later starts without a failure box.
    std::ofstream(dir_ + "/KORVAN.INI") << "; kept\n[Sound]\nDriver=silent.drv\nSamplerate=22050\n"
                                           "[SoundDrivers]\nsilent.drv\nwavefile.drv\n";
  }
  // A MOD file of one empty pattern: enough for the play screen to run.
  std::string tinyModule() {
    std::string mod(1084 + 1024, '\0');
    mod.replace(0, 4, "tiny");
    mod[950] = 1;  // one sequence entry
    mod[951] = char(0x7F);
    mod.replace(1080, 4, "M.K.");
    std::string path = dir_ + "/tiny.mod";
    std::ofstream(path, std::ios::binary) << mod;
    return path;
  }
  // korvan started in the session, its start-up notice closed.
  void startTracker(const std::vector<std::string>& args = {}) {
    start(args);
    ASSERT_TRUE(waitFor("Beta Warning")) << screen();
    keys({"Enter"});
    ASSERT_TRUE(waitFor("Beta Warning", false)) << screen();
  }
  // File, Quit, Yes: korvan ends with code 0.
  void quitTracker() {
    keys({"M-f"});
    keys({"q"});
    ASSERT_TRUE(waitFor("Do you really want to quit?")) << screen();
    keys({"y"});
    ASSERT_TRUE(waitForExit()) << screen();
    EXPECT_EQ(exitStatus(), "0");
  }
  // In korvset's menu: the sound settings with a new sample rate, accepted.
  void setRateInKorvset(const std::string& rate) {
    ASSERT_TRUE(waitFor("Korvan386 Setup")) << screen();
    keys({"s"});
    ASSERT_TRUE(waitFor("Sound Settings")) << screen();
    keys({"M-r"});
    keys({rate, "Enter"});  // Enter in the rate field accepts the dialog
    ASSERT_TRUE(waitFor("Sound Settings", false)) << screen();
  }
  // Quit, with Yes to the save question.
  void quitKorvsetSaving() {
    keys({"q"});
    ASSERT_TRUE(waitFor("Do you want to save changes ?")) << screen();
    EXPECT_NE(screen().find("Quit Korvan Setup"), std::string::npos);
    keys({"y"});
    ASSERT_TRUE(waitForExit()) << screen();
  }
  std::string ini() {
    std::ifstream in(dir_ + "/KORVAN.INI");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(KorvsetSession, RateAndSongDirectorySavedOnQuitAndSeenByTheTracker) {
  startProgram("korvset", 80, 25);
  setRateInKorvset("44100");
  keys({"d"});
  ASSERT_TRUE(waitFor("Instruments:")) << screen();
  keys({"songs", "Enter"});
  ASSERT_TRUE(waitFor("Instruments:", false)) << screen();
  EXPECT_EQ(ini().find("44100"), std::string::npos);  // nothing is written before Quit
  quitKorvsetSaving();
  std::string text = ini();
  EXPECT_EQ(text.substr(0, 7), "; kept\n");
  EXPECT_NE(text.find("Samplerate=44100\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[Directories]\nSong=songs\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[SoundDrivers]\nsilent.drv\nwavefile.drv\n"), std::string::npos) << text;

  std::string out;
  tmux({"kill-session", "-t", "korvan"}, out);
  startTracker({tinyModule()});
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
  quitTracker();
}

// korvan runs while korvset saves twice; korvan's "Save now" and its save on Quit write the one
// key korvan changed and leave korvset's rate in the file.
TEST_F(KorvsetSession, TheTrackersSavesKeepWhatKorvsetSavedMeanwhile) {
  startTracker();
  keys({"M-o"});
  ASSERT_TRUE(waitFor("Sound settings...")) << screen();
  keys({"s"});
  ASSERT_TRUE(waitFor("Sound Settings ")) << screen();
  keys({"M-v"});
  keys({"100", "Enter"});
  ASSERT_TRUE(waitFor("Sound Settings ", false)) << screen();

  auto korvsetSavesRate = [this](const std::string& rate) {
    session_ = "setup";
    startProgram("korvset", 80, 25);
    setRateInKorvset(rate);
    quitKorvsetSaving();
    std::string out;
    tmux({"kill-session", "-t", "setup"}, out);
    session_ = "korvan";
    ASSERT_NE(ini().find("Samplerate=" + rate + "\n"), std::string::npos) << ini();
  };
  korvsetSavesRate("44100");
  keys({"M-o"});
  ASSERT_TRUE(waitFor("Save now")) << screen();
  keys({"n"});
  ASSERT_TRUE(waitFor("Save now", false)) << screen();
  std::string text = ini();
  EXPECT_EQ(text.substr(0, 7), "; kept\n");
  EXPECT_NE(text.find("Samplerate=44100\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Boost=100\n"), std::string::npos) << text;

  korvsetSavesRate("32000");
  quitTracker();
  text = ini();
  EXPECT_NE(text.find("Samplerate=32000\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Boost=100\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[SoundDrivers]\nsilent.drv\nwavefile.drv\n"), std::string::npos) << text;
}

}  // namespace
