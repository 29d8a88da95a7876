// The title that names the song and its unsaved changes, and the status line's word after a save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/model/flat_heap.h"
#include "engine/model/song.h"
#include "platform/front_end.h"
#include "shell/desktop.h"
#include "shell/file_commands.h"
#include "tests/ui/ui_test_support.h"

namespace fs = std::filesystem;

namespace {

// Checks the window title and the status line that follow from two globals, songFileName and
// songModified. One test sets them directly and compares what songTitle returns; the other
// registers songTitle as the front end's title source, saves a real file and reads the title back
// after presenting the screen. The fixture starts each test with a fresh four-channel song and
// clears both globals again.
class SongTitleTest : public uitest::Headless {
 protected:
  void SetUp() override {
    Headless::SetUp();
    // The heap is set up only when it isn't ready, because TearDown clears the song but leaves the
    // heap running for the next test.
    if (!heapReady()) {
      ASSERT_EQ(heapInit(), kHeapOk);
    }
    ASSERT_EQ(newSong(4), kSongOk);
    songModified = false;
    songFileName.clear();
  }
  void TearDown() override {
    platform::frontEndSetTitleSource(nullptr);
    clearSong();
    songFileName.clear();
    songModified = false;
    Headless::TearDown();
  }
};

TEST_F(SongTitleTest, TheTitleNamesTheFileAndMarksUnsavedChanges) {
  struct Case {
    const char* file;
    bool modified;
    const char* title;
  } cases[] = {
      {"", false, "korvan \xE2\x80\x93 untitled"},
      {"", true, "korvan \xE2\x80\x93 untitled *"},
      {"/home/me/songs/TUNE.KVS", false, "korvan \xE2\x80\x93 TUNE.KVS"},
      {"relative.s3m", true, "korvan \xE2\x80\x93 relative.s3m *"},
  };
  // Only the part after the last slash is expected: "/home/me/songs/TUNE.KVS" gives "TUNE.KVS",
  // and an empty name gives "untitled".
  for (const Case& c : cases) {
    songFileName = c.file;
    songModified = c.modified;
    EXPECT_EQ(songTitle(), c.title);
  }
}

TEST_F(SongTitleTest, TheTitleFollowsTheSongAndSaveSaysItWroteTheFile) {
  platform::frontEndSetTitleSource(songTitle);
  drawDesktop();
  // In a folder of this process's own: another run of the tests may save the same name.
  const fs::path folder = fs::path(::testing::TempDir()) / ("title_test." + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path file = folder / "title_test.kvs";
  fs::remove(file);
  songFileName = file.string();
  songModified = true;
  platform::presentScreen();
  EXPECT_EQ(platform::frontEndTitle(), "korvan \xE2\x80\x93 title_test.kvs *");
  saveSongCommand();
  ASSERT_TRUE(fs::exists(file));
  // Presented again before the title is read, so the star must now be gone.
  platform::presentScreen();
  EXPECT_EQ(platform::frontEndTitle(), "korvan \xE2\x80\x93 title_test.kvs");
  const int last = platform::screenRows() - 1;
  EXPECT_NE(uitest::textAt(0, last, platform::screenColumns()).find("Saved " + file.string()), std::string::npos)
      << uitest::textAt(0, last, platform::screenColumns());
  fs::remove_all(folder);
}

}  // namespace
