#include "formats/load.h"

#include <gtest/gtest.h>

#include "engine/model/song.h"
#include "formats/readers.h"
#include "platform/memory.h"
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

// A file that fails to open leaves the song as it was, edits and unsaved flag included; one
// that loads replaces it.
TEST_F(LoadTest, OpenReplacesTheSongOrKeepsIt) {
  ASSERT_EQ(newSong(6), 0);
  setCell(0, 5, 49, 1, 0, 0, 0);
  songModified = true;
  const SongImage before = songImage();
  const uint32_t clears = songClearCount;
  Bytes noInfo;
  putText(noInfo, 0, "SONG");
  noInfo.resize(8, 0);
  for (const std::string& file : {store("zeros.bin", Bytes(2000, 0)), store("broken.kvs", noInfo), path("absent.mod")}) {
    EXPECT_NE(loadModuleFile(file), kReadOk) << file;
    EXPECT_EQ(songClearCount, clears) << file;
    EXPECT_EQ(firstDifference(songImage(), before), "") << file;
    EXPECT_TRUE(songModified) << file;
  }
  EXPECT_EQ(loadModuleFile(store("zeros.bin", Bytes(2000, 0))), kReadNotModule);
  EXPECT_EQ(moduleRefusalText(), "Not a module: korvan reads MOD, S3M, STM, MTM, 669, OKT, MED and KVS");
  ASSERT_EQ(loadModuleFile(store("small.mod", smallMod())), kReadOk);
  EXPECT_TRUE(moduleRefusalText().empty());
  EXPECT_EQ(song.channelCount, 4);
  EXPECT_EQ(song.sourceFormat, kFormatMod31);
  EXPECT_STREQ(song.songName, "small");
}

// Open gives up the song only when the memory can hold the new one in its place: what the old
// song frees counts, and a song that would not fit even then leaves the old one whole.
TEST_F(LoadTest, OpenCountsTheOldSongsMemoryAndKeepsItWhenTheNewOneCannotFit) {
  // KVS files with one sample of 180,000 bytes and with two of 150,000, written while memory
  // is plenty.
  auto songWithSamples = [this](const char* name, std::vector<uint32_t> lengths) {
    EXPECT_EQ(newSong(4), 0);
    for (size_t i = 0; i < lengths.size(); ++i) {
      EXPECT_EQ(allocateInstrumentSample(int(i) + 1, lengths[i]), 0);
      std::memset(flatPointer(instrumentSlot(int(i) + 1).sample), int(i) + 1, lengths[i]);
    }
    countInstruments();
    EXPECT_EQ(writeKvs(path(name)), 0);
    clearSong();
    return path(name);
  };
  const std::string fits = songWithSamples("fits.kvs", {180000});
  const std::string tooLarge = songWithSamples("large.kvs", {150000, 150000});
  // A 256 KB arena and no conventional memory left: a song with a sample of 150,000 bytes
  // leaves too little beside it for either file.
  heapShutdown();
  setenv("KORVAN_XMS_KB", "256", 1);
  ASSERT_EQ(heapInit(), kHeapOk);
  std::vector<uint32_t> pool;
  for (uint32_t size = 1u << 20; size >= 16;)
    if (uint32_t at = platform::poolAlloc(size)) pool.push_back(at);
    else size /= 2;
  ASSERT_EQ(newSong(4), 0);
  ASSERT_EQ(allocateInstrumentSample(1, 150000), 0);
  setCell(0, 3, 37, 1, 0, 0, 0);
  countInstruments();
  songModified = true;
  const SongImage before = songImage();
  EXPECT_EQ(loadModuleFile(tooLarge), kReadNoMemory);
  EXPECT_EQ(firstDifference(songImage(), before), "");
  EXPECT_TRUE(songModified);
  ASSERT_EQ(loadModuleFile(fits), 0);
  EXPECT_EQ(instrumentSlot(1).length, 180000u);
  EXPECT_EQ(flatPointer(instrumentSlot(1).sample)[179999], 1);
  clearSong();
  for (uint32_t at : pool) platform::poolFree(at);
}

}  // namespace
