/*
 * Checks a chunk writer and reader against each other and against bytes built by hand. A chunk is
 * a four-character id, a 32-bit size in the chosen byte order, and a body that may hold further
 * chunks. The writing tests keep the writer in an inner block, so its destructor has run before
 * the file is read back and compared. The reading tests walk byte vectors in memory, some of them
 * cut short or with false sizes.
 */
#include "formats/chunk_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

class ChunkFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs going on at the same time out of each other's directory.
    dir_ = fs::temp_directory_path() / ("korvan_chunk_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    path_ = (dir_ / "test.bin").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  // A file that cannot be opened also gives an empty vector.
  Bytes contents() const {
    std::ifstream in(path_, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
  std::string path_;
};

// Takes exactly four characters from id, so a shorter id must be passed already padded with
// spaces. The size goes low byte first: 23 becomes 23, 0, 0, 0.
Bytes header(const char* id, uint32_t size) {
  Bytes b(id, id + 4);
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(size >> (8 * i)));
  return b;
}

TEST_F(ChunkFileTest, NestedSizesOddBodiesAndShortIds) {
  {
    ChunkWriter w(path_, true);
    w.openChunk("INIT");
    w.openChunk("sped");
    w.writeU16(6);
    w.writeU16(125);
    w.closeChunk();
    w.openChunk("vpan");
    w.write("\x40\x00\x00", 3);  // odd body: no pad byte may follow
    w.closeChunk();
    w.closeChunk();
    w.openChunk("ab");
    w.closeChunk();
    EXPECT_EQ(w.lastError(), 0);
    EXPECT_FALSE(w.failed());
  }
  // A size leaves out the chunk's own 8-byte header but counts the headers inside it: 8 + 4 for
  // sped and 8 + 3 for vpan make 23.
  Bytes expect = header("INIT", 12 + 11);
  for (uint8_t v : header("sped", 4)) expect.push_back(v);
  for (uint8_t v : Bytes{6, 0, 125, 0}) expect.push_back(v);
  for (uint8_t v : header("vpan", 3)) expect.push_back(v);
  for (uint8_t v : Bytes{0x40, 0, 0}) expect.push_back(v);
  for (uint8_t v : header("ab  ", 0)) expect.push_back(v);
  EXPECT_EQ(contents(), expect);

  // Read back: the header after the odd body follows at once.
  const Bytes file = contents();
  ChunkReader r(formats::ByteView(file.data(), file.size()), true);
  ASSERT_TRUE(r.valid());
  EXPECT_STREQ(r.chunkId(), "INIT");
  EXPECT_EQ(r.chunkSize(), 23u);
  std::vector<std::string> inner;
  for (ChunkReader in = r.inner(); in.valid(); in.nextChunk())
    inner.push_back(in.chunkId() + std::to_string(in.chunkSize()));
  EXPECT_EQ(inner, (std::vector<std::string>{"sped4", "vpan3"}));
  // Walking the inner reader has not moved the outer one, which steps from INIT straight to the
  // padded id.
  ASSERT_TRUE(r.nextChunk());
  EXPECT_TRUE(r.isChunk("ab  "));
  EXPECT_FALSE(r.isChunk("AB  "));  // ids are case-sensitive
  EXPECT_FALSE(r.nextChunk());
}

TEST_F(ChunkFileTest, DestructorClosesOpenChunksAndLongIdsAreCut) {
  {
    ChunkWriter w(path_, true);
    w.openChunk("SONGS");
    w.openChunk("INST");
    w.openChunk("samp");
    w.writeU8(1);
    EXPECT_EQ(w.openCount(), 3);
  }
  // The sizes nest from the inside out: samp holds 1 byte, INST 8 + 1 = 9, SONG 8 + 9 = 17.
  Bytes expect = header("SONG", 17);
  for (uint8_t v : header("INST", 9)) expect.push_back(v);
  for (uint8_t v : header("samp", 1)) expect.push_back(v);
  expect.push_back(1);
  EXPECT_EQ(contents(), expect);
}

TEST_F(ChunkFileTest, CloseWithNothingOpenWritesNothing) {
  {
    ChunkWriter w(path_, true);
    w.closeChunk();
    EXPECT_EQ(w.lastError(), kChunkNoneOpen);
    EXPECT_TRUE(w.failed());
  }
  EXPECT_TRUE(contents().empty());
}

TEST_F(ChunkFileTest, BigEndianSizes) {
  {
    ChunkWriter w(path_, false);
    w.openChunk("BODY");
    Bytes body(258, 7);
    w.write(body.data(), 258);
  }
  Bytes b = contents();
  ASSERT_EQ(b.size(), 266u);
  // 258 = 1 × 256 + 2, so the high bytes come first as 0, 0, 1, 2.
  EXPECT_EQ(Bytes(b.begin() + 4, b.begin() + 8), (Bytes{0, 0, 1, 2}));
  ChunkReader r(formats::ByteView(b.data(), b.size()), false);
  EXPECT_EQ(r.chunkSize(), 258u);
  EXPECT_EQ(r.body().size(), 258u);
}

TEST_F(ChunkFileTest, TruncatedHeaderEndsTheWalk) {
  Bytes b = header("AAAA", 2);
  b.push_back(1);
  b.push_back(2);
  for (uint8_t v : {66, 66, 66, 66, 9}) b.push_back(v);  // a header cut after 5 bytes
  ChunkReader r(formats::ByteView(b.data(), b.size()), true);
  ASSERT_TRUE(r.valid());
  uint8_t body[4] = {0, 0, 9, 9};
  EXPECT_EQ(r.body().copy(0, body, 4), 2u);  // a body read stops at the chunk's end
  EXPECT_EQ(body[1], 2);
  EXPECT_EQ(body[2], 9);  // and leaves the rest of the buffer alone
  EXPECT_FALSE(r.nextChunk());
  EXPECT_FALSE(r.valid());
}

TEST_F(ChunkFileTest, LyingSizesCannotEscapeTheRegion) {
  // An inner chunk claims 1000 bytes; the outer region holds 12. The inner walk ends and a
  // body read stays inside the outer chunk.
  Bytes b = header("OUTR", 12);
  for (uint8_t v : header("innr", 1000)) b.push_back(v);
  for (uint8_t v : {1, 2, 3, 4}) b.push_back(v);
  for (uint8_t v : header("NEXT", 0)) b.push_back(v);
  ChunkReader r(formats::ByteView(b.data(), b.size()), true);
  {
    ChunkReader in = r.inner();
    ASSERT_TRUE(in.isChunk("innr"));
    EXPECT_EQ(in.chunkSize(), 1000u);
    // The outer body has 12 bytes, of which the inner header takes 8, leaving 4 whatever size is
    // claimed.
    EXPECT_EQ(in.body().size(), 4u);
    EXPECT_EQ(in.body().u8(3), 4);
    EXPECT_FALSE(in.nextChunk());
  }
  // The outer step relies on its own size of 12, not on the inner claim.
  ASSERT_TRUE(r.nextChunk());
  EXPECT_TRUE(r.isChunk("NEXT"));
}

TEST_F(ChunkFileTest, EmptyRegionAndUncreatableFile) {
  ChunkReader r(formats::ByteView(), true);
  EXPECT_FALSE(r.valid());
  EXPECT_FALSE(r.nextChunk());
  EXPECT_EQ(r.body().size(), 0u);
  // SetUp made only dir_, so the missing parent directories make the open fail; the calls after it
  // must leave the error standing.
  ChunkWriter w((dir_ / "no" / "such" / "dir").string(), true);
  EXPECT_NE(w.lastError(), 0);
  w.openChunk("SONG");
  w.closeChunk();
  EXPECT_TRUE(w.failed());
}

}  // namespace
