/*
 * Saves marked blocks to files and loads them at the cursor, then compares the song's cells with
 * what the fixture's original() gives. A file is a header of two little-endian 16-bit counts,
 * tracks then rows, followed by six-byte cells, one track after the other. In pattern 0 window w
 * shows track w + 1, so the expected track numbers are one above the window numbers. Files built
 * by blockFile() supply the oversized, damaged and out-of-range input.
 */
#include "editors/block_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "block_fixture.h"

namespace {

using BlockFileTest = BlockTest;

// A block file of `tracks` x `rows` cells, cell (t, r) = note t + 1, instrument r + 1.
Bytes blockFile(int tracks, int rows, int declaredTracks = -1, int declaredRows = -1) {
  // A declared count changes the header alone, so a file can claim more cells than it holds; a
  // negative one means the real count.
  Bytes b(4);
  putLe16At(b, 0, uint16_t(declaredTracks < 0 ? tracks : declaredTracks));
  putLe16At(b, 2, uint16_t(declaredRows < 0 ? rows : declaredRows));
  for (int t = 0; t < tracks; ++t)
    for (int r = 0; r < rows; ++r) {
      const uint8_t cell[6] = {uint8_t(t + 1), uint8_t(r + 1), 0, 0, 0x34, 0x12};
      b.insert(b.end(), cell, cell + 6);
    }
  return b;
}

TEST_F(BlockFileTest, SavedWrappedBlockHoldsItsWindowsAndLoadsBack) {
  // Windows 6, 7, 0 and 1, rows 5 to 8: 16 cells of 6 bytes after the 4-byte header, 100 bytes in
  // all.
  mark(6, 5, 1, 8);
  int error = -1;
  ASSERT_EQ(saveBlockFile(s, path("a.blk"), error), 0);
  const Bytes b = load("a.blk");
  ASSERT_EQ(b.size(), 4u + 4 * 4 * 6);
  EXPECT_EQ(le16At(b, 0), 4);
  EXPECT_EQ(le16At(b, 2), 4);
  EXPECT_EQ(b[4], original(7, 5).note);                 // window 6 first
  EXPECT_EQ(b[4 + 2 * 4 * 6], original(1, 5).note);     // window 0 third
  EXPECT_EQ(le16At(b, 4 + 4), original(7, 5).parameter());
  cursor(2, 30);
  ASSERT_EQ(loadBlockFile(s, path("a.blk")), 0);
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(getCell(3, 30 + r), original(7, 5 + r));
    EXPECT_EQ(getCell(6, 30 + r), original(2, 5 + r));
  }
  EXPECT_EQ(getCell(3, 34), original(3, 34)) << "nothing is inserted";
  EXPECT_TRUE(songModified);
}

TEST_F(BlockFileTest, SixteenRowsAtRow60LoadFourRowsOfEveryTrackInPlace) {
  store("b.blk", blockFile(3, 16));
  // Rows 60 to 63 take four of the 16 rows. The other 12 still have to be passed over in the file,
  // or the second track would get rows 4 to 7 of the first, with note 1 instead of 2.
  cursor(0, 60);
  ASSERT_EQ(loadBlockFile(s, path("b.blk")), 0);
  for (int t = 0; t < 3; ++t) {
    for (int r = 0; r < 4; ++r) {
      EXPECT_EQ(getCell(t + 1, 60 + r).note, t + 1);
      EXPECT_EQ(getCell(t + 1, 60 + r).instrument, r + 1);
    }
    EXPECT_EQ(getCell(t + 1, 59), original(t + 1, 59));
  }
  EXPECT_EQ(getCell(4, 60), original(4, 60));
}

TEST_F(BlockFileTest, MoreTracksThanChannelsLoadOnlyTheChannelCount) {
  store("c.blk", blockFile(12, 2));
  cursor(5, 0);  // windows 5, 6, 7, 0, ... 4: eight tracks
  ASSERT_EQ(loadBlockFile(s, path("c.blk")), 0);
  // The fourth file track wraps to window 0, track 1, with note 4. Loading a ninth would put note
  // 9 over window 5.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(getCell(1 + (5 + i) % 8, 0).note, i + 1);
  EXPECT_EQ(getCell(9, 0), original(9, 0)) << "pattern 1 untouched";
}

TEST_F(BlockFileTest, DamagedOrMissingFilesLoadNothing) {
  struct Case {
    const char* name;
    Bytes bytes;
    int result;
  };
  Bytes truncated = blockFile(2, 8);
  truncated.resize(truncated.size() - 1);
  // The last case asks for 0xFFFF * 0xFFFF * 6 bytes, which does not fit in 32 bits, so a size
  // computed in 32 bits would wrap.
  const Case cases[] = {
      {"empty", {}, kBlockFileDamaged},
      {"short header", {1, 0, 1}, kBlockFileDamaged},
      {"truncated", truncated, kBlockFileDamaged},
      {"claims more tracks", blockFile(2, 8, 3), kBlockFileDamaged},
      {"claims more rows", blockFile(2, 8, -1, 9), kBlockFileDamaged},
      {"claims the most", blockFile(1, 1, 0xFFFF, 0xFFFF), kBlockFileDamaged},
  };
  for (const Case& c : cases) {
    store("d.blk", c.bytes);
    EXPECT_EQ(loadBlockFile(s, path("d.blk")), c.result) << c.name;
  }
  EXPECT_EQ(loadBlockFile(s, path("missing.blk")), kBlockFileCantOpen);
  // Track 0 is the one the fixture leaves empty.
  for (int t = 0; t < song.trackCount; ++t)
    for (int r = 0; r < 64; ++r) ASSERT_EQ(getCell(t, r), t ? original(t, r) : TrackCell{});
  EXPECT_FALSE(songModified);
  EXPECT_EQ(blockFileMessage(kBlockFileCantOpen, "x.blk", 0), "Can't open x.blk");
  EXPECT_EQ(blockFileMessage(kBlockFileDamaged, "x.blk", 0), "Block file is damaged");
}

TEST_F(BlockFileTest, CellValuesOutsideTheModelAreNotLoaded) {
  Bytes b = blockFile(1, 1);
  b[4] = 200;  // note
  b[5] = 99;   // instrument
  b[6] = 90;   // volume byte
  store("e.blk", b);
  // Bad values do not fail the load: note and instrument become 0, the volume byte 65.
  ASSERT_EQ(loadBlockFile(s, path("e.blk")), 0);
  EXPECT_EQ(getCell(1, 0).note, 0);
  EXPECT_EQ(getCell(1, 0).instrument, 0);
  EXPECT_EQ(getCell(1, 0).volume, 65);
}

TEST_F(BlockFileTest, AFailedSaveLeavesNoFileAndAnOldOneIntact) {
  mark(0, 0, 0, 3);
  int error = 0;
  EXPECT_EQ(saveBlockFile(s, path("nodir/x.blk"), error), kBlockFileCantSave);
  EXPECT_EQ(blockFileMessage(kBlockFileCantSave, "nodir/x.blk", error).rfind("Can't save nodir/x.blk: ", 0), 0u);
  EXPECT_NE(error, 0);
  EXPECT_FALSE(std::filesystem::exists(path("nodir")));
  // A folder that cannot be written: the old file stays as it was, no temporary is left.
  std::filesystem::create_directories(path("ro"));
  store("ro/x.blk", {1, 2, 3});
  ::chmod(path("ro").c_str(), 0555);
  // Root, for one, may write in spite of mode 0555, and then the save would not fail.
  if (::access(path("ro").c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights to write anywhere";
  EXPECT_EQ(saveBlockFile(s, path("ro/x.blk"), error), kBlockFileCantSave);
  EXPECT_EQ(load("ro/x.blk"), (Bytes{1, 2, 3}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path("ro")), {}), 1);
  ::chmod(path("ro").c_str(), 0755);
  unmarkBlock(s);
  EXPECT_EQ(saveBlockFile(s, path("y.blk"), error), kBlockNotMarked);
  EXPECT_FALSE(std::filesystem::exists(path("y.blk")));
}

}  // namespace
