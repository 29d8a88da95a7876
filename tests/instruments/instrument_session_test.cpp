// The real korvan in the terminal, inside a tmux session of 132 x 34 cells: a corpus module gets
// a new volume and loop in the instrument settings and keeps them through Save and --info; a
// WAVE file that sox writes goes through the library's import into a slot and is played on the
// play instrument window (the output is recorded by the WAVE-file driver).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shell/tmux_session.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class InstrumentSession : public TerminalSession {
 protected:
  void SetUp() override {
    TerminalSession::SetUp();
    if (IsSkipped()) return;
    module_ = std::string(KORVAN_CORPUS) + "/mod/crystals.mod";
    if (!fs::exists(module_)) GTEST_SKIP() << "no corpus";
    std::string out;
    if (run({"sox", "--version"}, out) != 0) GTEST_SKIP() << "sox is not installed";
    fs::create_directories(dir_ + "/inst");
    // The WAVE-file driver records what is played to korvan00.wav in the current directory.
    std::ofstream(dir_ + "/KORVAN.INI") << "[Sound]\nDriver=wavefile.drv\n[Directories]\nInstrument=" << dir_
                                        << "/inst\n";
    fs::copy_file(std::string(KORVAN_SOURCE_DIR) + "/data/instlib.ini", dir_ + "/INSTLIB.INI");
  }
  // The --info line of slot 1: length, loop start, loop end, volume.
  std::vector<long> slotOne(const std::string& file) {
    std::string out;
    run({std::string(KORVAN_BIN_DIR) + "/korvan", "--info", file}, out);
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind(" 01 ", 0) != 0) continue;
      // A slot without a loop shows "-" for both points, read here as -1.
      long length = 0, start = -1, end = -1, rate = 0, volume = 0;
      size_t at = line.find("length"), c2 = line.find("c2rate");
      if (at == std::string::npos || c2 == std::string::npos) continue;
      std::sscanf(line.c_str() + at, "length %ld loop %ld %ld", &length, &start, &end);
      if (std::sscanf(line.c_str() + c2, "c2rate %ld volume %ld", &rate, &volume) == 2)
        return {length, start, end, volume};
    }
    return {};
  }
  std::string module_;
};

TEST_F(InstrumentSession, SettingsSurviveSaveAndALibraryImportPlays) {
  std::string out;
  start({module_});
  ASSERT_TRUE(waitFor("Beta Warning")) << screen();
  keys({"Enter"});
  ASSERT_TRUE(waitFor("Beta Warning", false)) << screen();

  // Settings: a loop from column 30 to column 70 on the overview, then volume 40.
  keys({"M-i"});
  ASSERT_TRUE(waitFor("Library...")) << screen();
  keys({"s"});
  ASSERT_TRUE(waitFor("Instrument Settings")) << screen();
  keys({"M-l", "Enter"});
  ASSERT_TRUE(waitFor("Loop Edit")) << screen();
  keys({"C-Right", "C-Right", "C-Right", "s", "C-Right", "C-Right", "C-Right", "C-Right", "e", "Enter"});
  ASSERT_TRUE(waitFor("Loop Edit", false)) << screen();
  keys({"M-v", "4", "0", "Enter"});
  ASSERT_TRUE(waitFor("Instrument Settings", false)) << screen();

  keys({"M-f"});
  ASSERT_TRUE(waitFor("Save as...")) << screen();
  keys({"a"});
  ASSERT_TRUE(waitFor("Save file as")) << screen();
  keys({"-l", "out.kvs"});
  keys({"Enter"});
  ASSERT_TRUE(waitFor("Save file as", false)) << screen();
  for (int i = 0; i < 300 && !fs::exists(dir_ + "/out.kvs"); ++i) usleep(10000);
  std::vector<long> before = slotOne(module_), after = slotOne(dir_ + "/out.kvs");
  ASSERT_EQ(after.size(), 4u);
  ASSERT_EQ(before.size(), 4u);
  EXPECT_EQ(before[1], -1);  // the module's slot 1 has no loop
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], (30 * before[0] + 62) / 124);
  EXPECT_EQ(after[2], (70 * before[0] + 62) / 124);
  EXPECT_EQ(after[3], 40);

  // The library: a group, a WAVE file imported (its rate from the converter), put into slot 2.
  std::string wave = dir_ + "/inst/tone.wav";
  ASSERT_EQ(run({"sox", "-n", "-r", "22050", "-b", "16", "-c", "1", wave, "synth", "0.5", "sine", "440"}, out), 0)
      << out;
  keys({"M-i"});
  ASSERT_TRUE(waitFor("Library...")) << screen();
  keys({"l"});
  ASSERT_TRUE(waitFor("Instrument Library")) << screen();
  keys({"Tab", "Enter"});
  ASSERT_TRUE(waitFor("New Group")) << screen();
  keys({"-l", "Waves"});
  keys({"Enter"});
  ASSERT_TRUE(waitFor("New Group", false)) << screen();
  keys({"M-m", "Enter"});
  ASSERT_TRUE(waitFor("Import Sample")) << screen();
  keys({"-l", wave});
  keys({"Enter"});
  ASSERT_TRUE(waitFor("Name for new Instrument")) << screen();
  keys({"Enter"});
  ASSERT_TRUE(waitFor("tone,tone.wav,22050,64,0,0,0")) << screen();
  keys({"M-p", "Enter"});
  ASSERT_TRUE(waitFor("Select Instrument")) << screen();
  keys({"Home", "Down", "Enter"});
  ASSERT_TRUE(waitFor("Select Instrument", false)) << screen();
  keys({"M-o", "Enter"});
  ASSERT_TRUE(waitFor("Instrument Library", false)) << screen();
  EXPECT_NE(readAll(dir_ + "/INSTLIB.INI").find("[Waves]\ntone,tone.wav,22050,64,0,0,0\n"), std::string::npos)
      << readAll(dir_ + "/INSTLIB.INI");

  // The play instrument window plays slot 2 at the note of "q".
  keys({"M-i"});
  ASSERT_TRUE(waitFor("Library...")) << screen();
  keys({"p"});
  ASSERT_TRUE(waitFor("Play Instrument")) << screen();
  ASSERT_TRUE(waitFor("02 tone")) << screen();
  keys({"q"});
  std::string played;
  for (int i = 0; i < 300; ++i) {
    played = readAll(dir_ + "/korvan00.wav");
    if (played.size() > 44 + 8000) break;
    usleep(10000);
  }
  keys({"Escape"});
  ASSERT_TRUE(waitFor("Play Instrument", false)) << screen();
  // Quit without saving the library's change to the song: the program ends before the folder goes.
  keys({"M-f"});
  ASSERT_TRUE(waitFor("Save as...")) << screen();
  keys({"q"});
  ASSERT_TRUE(waitFor("not saved, save now ?")) << screen();
  keys({"n"});
  ASSERT_TRUE(waitForExit()) << screen();
  ASSERT_GT(played.size(), 44u + 8000);
  int loudest = 0;
  for (size_t i = 44; i + 1 < played.size(); i += 2)
    loudest = std::max(loudest, std::abs(int(int16_t(uint8_t(played[i]) | uint8_t(played[i + 1]) << 8))));
  EXPECT_GT(loudest, 1000);
}

}  // namespace
