// The one save path: what a save does beside the plain case that every saver's own test covers
// (modes, owners and links through real saves are in tests/shell/save_faults_test.cpp).
#include "platform/save_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <string>

#include "platform/file.h"
#include "tests/save_temporaries.h"
#include "tests/ui/classlib/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class SaveFile : public ::testing::Test {
 protected:
  TempDir temp_;
  const fs::path& dir_ = temp_.path();
};

std::string readAll(const fs::path& p) { return readFile(p.string()); }

// A link to a file not made yet (relative, through a second link): the file appears where the
// last link points, the links stay.
TEST_F(SaveFile, ALinkToAFileNotThereYetMakesItWhereItPoints) {
  fs::create_directory(dir_ / "real");
  fs::create_symlink("real/SONG.KVS", dir_ / "middle");
  fs::create_symlink("middle", dir_ / "SONG.KVS");
  ASSERT_EQ(platform::saveWholeFile((dir_ / "SONG.KVS").string(), "new"), 0);
  EXPECT_TRUE(fs::is_symlink(dir_ / "SONG.KVS"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "middle"));
  EXPECT_EQ(readAll(dir_ / "real/SONG.KVS"), "new");
  EXPECT_TRUE(saveTemporaries(dir_).empty());
  EXPECT_TRUE(saveTemporaries(dir_ / "real").empty());
}

// A name as long as the system allows still has a temporary beside it, and the stale one a
// killed save of it left (its name cut to fit) is found and removed.
TEST_F(SaveFile, TheLongestNameSavesAndLosesItsStaleTemporary) {
  const std::string name(NAME_MAX, 'n');
  std::string temporary;
  ASSERT_EQ(platform::createSaveTemporary((dir_ / name).string(), temporary), 0);
  ASSERT_FALSE(temporary.empty());
  EXPECT_LE(fs::path(temporary).filename().string().size(), size_t(NAME_MAX));
  // Left as a killed save leaves it, but by a process that has ended.
  const std::string mine = fs::path(temporary).filename().string();
  const std::string stale = mine.substr(0, mine.find(".korvan-") + 8) + "2147483647-AbCdEf";
  fs::rename(temporary, dir_ / stale);
  EXPECT_NE(platform::commitSaveTemporary(temporary, (dir_ / name).string(), false), 0);  // ends that save
  ASSERT_EQ(platform::saveWholeFile((dir_ / name).string(), "kept"), 0);
  EXPECT_EQ(readAll(dir_ / name), "kept");
  EXPECT_TRUE(saveTemporaries(dir_).empty());
}

// What a save cannot replace or reach, and a device written in place.
TEST_F(SaveFile, DirectoriesMissingFoldersAndDevices) {
  fs::create_directory(dir_ / "FOLDER.KVS");
  EXPECT_EQ(platform::saveWholeFile((dir_ / "FOLDER.KVS").string(), "x"), 5);
  EXPECT_TRUE(fs::is_directory(dir_ / "FOLDER.KVS"));
  EXPECT_EQ(platform::saveWholeFile((dir_ / "none/SONG.KVS").string(), "x"), 3);
  EXPECT_TRUE(saveTemporaries(dir_).empty());
  std::string temporary;
  ASSERT_EQ(platform::createSaveTemporary("/dev/null", temporary), 0);
  EXPECT_EQ(temporary, "/dev/null");
  EXPECT_EQ(platform::saveWholeFile("/dev/null", "x"), 0);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

}  // namespace
