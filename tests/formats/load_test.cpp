#include "formats/load.h"

#include <gtest/gtest.h>

#include "engine/model/song.h"
#include "format_fixture.h"

namespace {

class LoadTest : public FormatTest {
 protected:
  // A four-channel "M.K." module with one empty pattern and no samples.
  static Bytes smallMod() {
    Bytes b(1084 + 1024, 0);
    putText(b, 0, "small");
    b[950] = 1;  // song length
    putText(b, 1080, "M.K.");
    return b;
  }
};

// Open reads and parses the whole file before the song in memory is touched, so that a file
// that fails leaves the song to the caller: whatever the file, reading it changes no song.
TEST_F(LoadTest, ReadingAFileTouchesNoSong) {
  ASSERT_EQ(newSong(6), 0);
  setCell(0, 5, 49, 1, 0, 0, 0);
  const uint32_t clears = songClearCount;
  Bytes noInfo;
  putText(noInfo, 0, "SONG");  // a "SONG" chunk without "INFO": damaged
  noInfo.resize(8, 0);
  struct Case {
    std::string file;
    int want;
  } cases[] = {
      {store("small.mod", smallMod()), kReadOk},
      {store("broken.kvs", noInfo), kReadDamaged},
      {store("zeros.bin", Bytes(2000, 0)), kReadNotModule},
      {path("absent.mod"), kSongFileError},
  };
  for (const Case& c : cases) {
    formats::ModuleImage image;
    EXPECT_EQ(readModuleImage(c.file, image), c.want) << c.file;
    EXPECT_EQ(songClearCount, clears) << c.file;
    EXPECT_EQ(song.channelCount, 6) << c.file;
    EXPECT_EQ(getCell(0, 5).note, 49) << c.file;
  }
  formats::ModuleImage image;
  ASSERT_EQ(readModuleImage(path("small.mod"), image), kReadOk);
  EXPECT_EQ(image.channelCount, 4);
  EXPECT_EQ(image.songName, "small");
}

// Open as it is today: a file that fails leaves an empty song, one that loads replaces it.
TEST_F(LoadTest, OpenReplacesTheSongOrEmptiesIt) {
  ASSERT_EQ(newSong(6), 0);
  EXPECT_EQ(loadModuleFile(store("zeros.bin", Bytes(2000, 0))), kReadNotModule);
  EXPECT_EQ(moduleRefusalText(), "Not a module: korvan reads MOD, S3M, STM, MTM, 669, OKT, MED and KVS");
  EXPECT_EQ(song.channelCount, 0);
  EXPECT_EQ(song.trackCount, 0);
  ASSERT_EQ(loadModuleFile(store("small.mod", smallMod())), kReadOk);
  EXPECT_TRUE(moduleRefusalText().empty());
  EXPECT_EQ(song.channelCount, 4);
  EXPECT_EQ(song.sourceFormat, kFormatMod31);
  EXPECT_STREQ(song.songName, "small");
}

}  // namespace
