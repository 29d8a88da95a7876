#include "config/config_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "../ui/classlib/temp_dir.h"
#include "config/options.h"
#include "ui/classlib/profile.h"

namespace {

namespace fs = std::filesystem;
using config::ConfigPlace;
using config::OptionsProgram;

// A current directory of its own and a user configuration directory inside it; the installed
// defaults are the KORVAN.INI beside the test program.
class ConfigPlaces : public testing::Test {
 protected:
  // The old directory is noted before the change, for TearDown to return to. The xdg directory is
  // named but not created, so a first save has to make the whole path itself.
  void SetUp() override {
    old = fs::current_path();
    fs::create_directories(dir.path() / "work");
    fs::current_path(dir.path() / "work");
    xdg = (dir.path() / "xdg").string();
    setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    config::options = config::defaultOptions(OptionsProgram::tracker);
  }
  // Runs before the member dir is destroyed, so the process has left the temporary tree by then.
  // The global options are reset because a later test would otherwise start from this one's
  // values.
  void TearDown() override {
    fs::current_path(old);
    config::options = config::defaultOptions(OptionsProgram::tracker);
  }
  std::string userFile() const { return xdg + "/korvan/KORVAN.INI"; }
  TempDir dir;
  fs::path old;
  std::string xdg;
};

TEST_F(ConfigPlaces, InstalledDefaultsAreReadAndAFirstSaveCopiesAllOfThemToTheUserDirectory) {
  config::ConfigFileLocation where = config::locateConfigFile("KORVAN.INI");
  ASSERT_EQ(where.place, ConfigPlace::installed) << "no KORVAN.INI beside the test program";
  EXPECT_EQ(where.savePath, userFile());
  std::string installed = readFile(where.readPath);

  ASSERT_EQ(config::loadOptions(OptionsProgram::tracker), 0);
  EXPECT_EQ(config::optionsReadPath(), where.readPath);
  config::options.Samplerate = 44100;
  ASSERT_EQ(config::saveOptions(OptionsProgram::tracker), 0);
  std::string saved = readFile(userFile());
  // Everything of the installed file, comments and driver lists included, with the one change.
  std::string expected = installed;
  // The count 16 is the length of "Samplerate=22050". Should the installed file lose that text,
  // find gives npos and replace throws, which fails the test.
  expected.replace(expected.find("Samplerate=22050"), 16, "Samplerate=44100");
  EXPECT_EQ(saved, expected);
  EXPECT_EQ(readFile(where.readPath), installed);  // the installed file is never written
  EXPECT_FALSE(fs::exists("KORVAN.INI"));
  EXPECT_EQ(config::driverList("SoundDrivers").front(), "speaker.drv");

  // The next run finds the user's file.
  EXPECT_EQ(config::locateConfigFile("KORVAN.INI").place, ConfigPlace::userDirectory);
  // Back to 22050 in memory first, so the 44100 checked below can have come from the saved file
  // alone.
  config::options = config::defaultOptions(OptionsProgram::tracker);
  ASSERT_EQ(config::loadOptions(OptionsProgram::tracker), 0);
  EXPECT_EQ(config::options.Samplerate, 44100);
}

TEST_F(ConfigPlaces, TheUserDirectoryIsReadAndSavedWhenTheCurrentOneHasNone) {
  fs::create_directories(xdg + "/korvan");
  writeFile(userFile(), "; mine\n[Sound]\nBoost=99\n");
  ASSERT_EQ(config::loadOptions(OptionsProgram::setup), 0);
  EXPECT_EQ(config::options.Boost, 99);
  config::options.Boost = 100;
  ASSERT_EQ(config::saveOptions(OptionsProgram::setup), 0);
  // The 28 characters are 7 for the comment line, 8 for the section, 10 for "Boost=100" with its
  // newline, and "Dri", the start of the first key the save appends because the file lacked it.
  EXPECT_EQ(readFile(userFile()).substr(0, 28), "; mine\n[Sound]\nBoost=100\nDri");
  EXPECT_FALSE(fs::exists("KORVAN.INI"));
}

TEST_F(ConfigPlaces, TheCurrentDirectoryWinsAndIsWhereItsSaveGoes) {
  fs::create_directories(xdg + "/korvan");
  writeFile(userFile(), "[Sound]\nBoost=99\n");
  writeFile("korvan.ini", "[Sound]\nBoost=33\n");  // found whatever the case of its name
  config::ConfigFileLocation where = config::locateConfigFile("KORVAN.INI");
  EXPECT_EQ(where.place, ConfigPlace::currentDirectory);
  EXPECT_EQ(where.readPath, where.savePath);
  ASSERT_EQ(config::loadOptions(OptionsProgram::tracker), 0);
  EXPECT_EQ(config::options.Boost, 33);
  config::options.Boost = 34;
  ASSERT_EQ(config::saveOptions(OptionsProgram::tracker), 0);
  // The save went to the lower-case name that was found; the user's file below keeps its 99.
  EXPECT_NE(readFile("korvan.ini").find("Boost=34"), std::string::npos);
  EXPECT_EQ(readFile(userFile()), "[Sound]\nBoost=99\n");
}

// Another program's save between this run's load and save stays: the copy it made in the user's
// directory is where this save goes, and only the key this run changed is written over it.
TEST_F(ConfigPlaces, ASaveKeepsWhatAnotherProgramSavedSinceTheLoad) {
  ASSERT_EQ(config::locateConfigFile("KORVAN.INI").place, ConfigPlace::installed);
  ASSERT_EQ(config::loadOptions(OptionsProgram::tracker), 0);
  fs::create_directories(xdg + "/korvan");
  writeFile(userFile(), "; theirs\n[Sound]\nSamplerate=44100\nBoost=99\nUnknown=1\n");
  config::options.Boost = 100;
  ASSERT_EQ(config::saveOptions(OptionsProgram::tracker), 0);
  std::string saved = readFile(userFile());
  EXPECT_EQ(saved.rfind("; theirs\n[Sound]\nSamplerate=44100\nBoost=100\nUnknown=1\nDriver=", 0), 0u) << saved;
  // Keys the file lacked are written with this run's values.
  EXPECT_NE(saved.find("[Misc]\nSaveOptionsOnExit=true\n"), std::string::npos) << saved;
  // A second save with nothing changed leaves a newer change of theirs alone too.
  writeFile(userFile(), "[Sound]\nSamplerate=32000\nBoost=100\n");
  ASSERT_EQ(config::saveOptions(OptionsProgram::tracker), 0);
  EXPECT_EQ(readFile(userFile()).rfind("[Sound]\nSamplerate=32000\nBoost=100\nDriver=", 0), 0u) << readFile(userFile());
}

// The instrument library's file goes the same way through the shared save.
TEST_F(ConfigPlaces, InstlibFirstSaveCopiesTheInstalledFile) {
  config::ConfigFileLocation where = config::locateConfigFile("INSTLIB.INI");
  ASSERT_EQ(where.place, ConfigPlace::installed);
  std::string installed = readFile(where.readPath);
  CProfile profile(where.readPath.c_str());
  profile.setString("Mine", "Key", "1");
  ASSERT_EQ(config::saveConfigProfile(profile, where), 0);
  // The added section lies behind the installed text, so that text must come back unchanged as the
  // first part of the copy.
  EXPECT_EQ(readFile(xdg + "/korvan/INSTLIB.INI").substr(0, installed.size()), installed);
  EXPECT_EQ(readFile(where.readPath), installed);
  EXPECT_EQ(config::locateConfigFile("INSTLIB.INI").place, ConfigPlace::userDirectory);
}

TEST_F(ConfigPlaces, WithoutXdgConfigHomeTheHomeConfigFolderIsUsed) {
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", dir.path().c_str(), 1);
  EXPECT_EQ(config::locateConfigFile("INSTLIB.INI").savePath,
            (dir.path() / ".config/korvan/INSTLIB.INI").string());
  // A relative path in this variable is treated as if it were unset, so the folder under HOME is
  // expected again.
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  EXPECT_EQ(config::locateConfigFile("INSTLIB.INI").savePath,
            (dir.path() / ".config/korvan/INSTLIB.INI").string());
}

// A KORVAN.INI that cannot be read is reported and never replaced, wherever it is.
TEST_F(ConfigPlaces, AnUnreadableFileIsNotOverwrittenNorBypassed) {
  // A directory with the file's name is found by the search but cannot be read as a file. Load and
  // save must both fail, and neither may fall through to the user directory.
  fs::create_directory("KORVAN.INI");
  EXPECT_NE(config::loadOptions(OptionsProgram::setup), 0);
  EXPECT_NE(config::saveOptions(OptionsProgram::setup), 0);
  EXPECT_TRUE(fs::is_directory("KORVAN.INI"));
  EXPECT_FALSE(fs::exists(userFile()));
}

}  // namespace
