#include "engine/model/flat_heap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class FlatHeapTest : public ::testing::Test {
 protected:
  void SetUp() override { init(1024); }
  void TearDown() override { heapShutdown(); }
  void init(unsigned kb) {
    heapShutdown();
    setenv("KORVAN_XMS_KB", std::to_string(kb).c_str(), 1);
    ASSERT_EQ(heapInit(), kHeapOk);
  }
};

TEST_F(FlatHeapTest, RootAndFirstBlockLayout) {
  uint32_t base = heapBaseAddress();
  EXPECT_EQ(base, 0x100000u);
  EXPECT_EQ(heapSizeBytes(), 1024u * 1024 - 16);
  EXPECT_EQ(std::memcmp(flatPointer(base), "ROOT", 4), 0);
  FlatAddress a = flatAlloc(10);  // rounded to 12, plus the header
  ASSERT_EQ(a, base + 16 + 16);
  const uint8_t* h = flatPointer(a - 16);
  EXPECT_EQ(std::memcmp(h, "XMSB", 4), 0);
  EXPECT_EQ(h[4], 28);
  uint32_t next;
  std::memcpy(&next, flatPointer(base + 8), 4);
  EXPECT_EQ(next, a - 16);
}

TEST_F(FlatHeapTest, ZeroBytesGivesHeaderOnlyBlock) {
  FlatAddress a = flatAlloc(0);
  FlatAddress b = flatAlloc(0);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(b - a, 16u);
}

TEST_F(FlatHeapTest, FreedGapIsFirstFitForNextAllocation) {
  FlatAddress a = flatAlloc(384), b = flatAlloc(384), c = flatAlloc(384);
  ASSERT_TRUE(a && b && c);
  flatFree(b);
  EXPECT_EQ(flatAlloc(500), c + 384 + 16);  // too big for the gap: goes to the tail
  EXPECT_EQ(flatAlloc(100), b);             // the lowest gap that fits wins
  EXPECT_EQ(flatAlloc(200), b + 100 + 16);  // what is left of it still serves
  flatFree(a);                              // a gap in front of every other block
  EXPECT_EQ(flatAlloc(384), a);
  EXPECT_EQ(flatAlloc(32), b + 100 + 16 + 200 + 16);  // the rest of b's gap, before the tail
}

TEST_F(FlatHeapTest, FreeOfForeignOrTwiceFreedAddressChangesNothing) {
  FlatAddress a = flatAlloc(64), b = flatAlloc(64);
  EXPECT_FALSE(heapFree(a + 4));
  EXPECT_TRUE(heapFree(a));
  EXPECT_FALSE(heapFree(a));
  uint32_t largest = 0;
  ASSERT_TRUE(heapLargestFree(largest));
  EXPECT_EQ(flatAlloc(64), a);
  (void)b;
}

TEST_F(FlatHeapTest, LargestFreeReportsDamagedChain) {
  FlatAddress a = flatAlloc(64);
  flatAlloc(64);
  uint32_t largest = 0;
  ASSERT_TRUE(heapLargestFree(largest));
  EXPECT_EQ(largest, heapSizeBytes() - 16 - 2 * 80);
  std::memcpy(flatPointer(a + 64), "JUNK", 4);  // overwrite the second block's tag
  EXPECT_FALSE(heapLargestFree(largest));
}

TEST_F(FlatHeapTest, FullArenaFallsBackToConventionalMemory) {
  init(1);
  FlatAddress big = flatAlloc(500);
  ASSERT_GT(big, 0x9FFFFu);
  FlatAddress low = flatAlloc(1000);
  ASSERT_NE(low, 0u);
  EXPECT_LT(low, 0xA0000u);
  EXPECT_GE(low, 0x10000u);
  std::memset(flatPointer(low), 0x5A, 1000);
  uint32_t before = platform::poolTotalFree();
  flatFree(low);
  EXPECT_EQ(platform::poolTotalFree(), before + 1008);
}

TEST_F(FlatHeapTest, CompareGivesSignedDifferenceOfFirstMismatch) {
  FlatAddress a = flatAlloc(8), b = flatAlloc(8);
  std::memcpy(flatPointer(a), "abcdefgh", 8);
  std::memcpy(flatPointer(b), "abcdXfgh", 8);
  EXPECT_EQ(flatCompare(a, b, 4), 0);
  EXPECT_EQ(flatCompare(a, b, 8), 'e' - 'X');
  EXPECT_EQ(flatCompare(b, a, 8), 'X' - 'e');
}

TEST_F(FlatHeapTest, FileTransfersInChunksBothWays) {
  char path[] = "/tmp/korvan_flatXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const uint32_t n = 200000;  // more than one 65,520-byte chunk, and an odd tail
  FlatAddress src = flatAlloc(n), dst = flatAlloc(n + 10);
  for (uint32_t i = 0; i < n; ++i) flatPointer(src)[i] = uint8_t(i * 7 + (i >> 9));
  uint32_t moved = 0;
  ASSERT_EQ(flatToFile(fd, src, n, &moved), 0);
  EXPECT_EQ(moved, n);
  uint32_t pos;
  platform::fileSeek(fd, 0, platform::SeekFrom::start, pos);
  ASSERT_EQ(fileToFlat(fd, dst, n + 10, &moved), 0);  // asks for more than there is
  EXPECT_EQ(moved, n);
  EXPECT_EQ(flatCompare(src, dst, n), 0);
  close(fd);
  unlink(path);
}

TEST(FlatHeapInit, ZeroSizedArenaIsNoXms) {
  setenv("KORVAN_XMS_KB", "0", 1);
  EXPECT_EQ(heapInit(), kHeapNoXms);
  EXPECT_FALSE(heapReady());
  EXPECT_EQ(heapAlloc(16), 0u);
  unsetenv("KORVAN_XMS_KB");
}

// Data that looks like a block header (a stale address into a sample) is not unlinked: only
// the block its neighbours point at is.
TEST_F(FlatHeapTest, ForgedHeaderInsideABlockIsNotFreed) {
  FlatAddress a = flatAlloc(256), b = flatAlloc(256);
  ASSERT_TRUE(a && b);
  uint8_t* p = flatPointer(a + 64);
  std::memcpy(p, "XMSB", 4);
  const uint32_t forged[3] = {32, 0x7FFFFFF0u, a - 16};  // size, next far outside, prev a real block
  std::memcpy(p + 4, forged, sizeof forged);
  EXPECT_FALSE(heapFree(a + 80));
  uint32_t largest = 0;
  EXPECT_TRUE(heapLargestFree(largest));
  EXPECT_TRUE(heapFree(b));
  EXPECT_TRUE(heapFree(a));
}

}  // namespace
