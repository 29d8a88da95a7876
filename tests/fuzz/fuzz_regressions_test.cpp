// Every input a fuzz target found a fault with is built here, in code, and replayed through the
// target's own check, so that a fault once fixed stays fixed. Each input is the smallest file
// that shows its fault, written field by field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/model/flat_heap.h"
#include "engine/model/song.h"
#include "formats/readers.h"
#include "fuzz/block_file_check.h"
#include "fuzz/drivers_check.h"
#include "fuzz/module_reader_check.h"
#include "fuzz/profile_check.h"
#include "tests/formats/module_bytes.h"
#include "tests/ui/classlib/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Check = std::function<std::string(const std::vector<uint8_t>& input, const TempDir& scratch)>;

Check moduleReader(const std::string& format) {
  return [format](const std::vector<uint8_t>& in, const TempDir&) {
    return fuzzcheck::moduleReaderFault(format, formats::ByteView(in.data(), in.size()));
  };
}

// Each fuzz target (fuzz/*.cmake) by the name of its folder of kept inputs.
const std::vector<std::pair<std::string, Check>>& targets() {
  static const std::vector<std::pair<std::string, Check>> all = {
      {"kvs", moduleReader("kvs")},
      {"mod", moduleReader("mod")},
      {"s3m", moduleReader("s3m")},
      {"stm", moduleReader("stm")},
      {"mtm", moduleReader("mtm")},
      {"669", moduleReader("669")},
      {"okt", moduleReader("okt")},
      {"med", moduleReader("med")},
      {"block_file",
       [](const std::vector<uint8_t>& in, const TempDir& d) {
         return fuzzcheck::blockFileFault(in.data(), in.size(), d.file("input.blk"));
       }},
      {"drivers",
       [](const std::vector<uint8_t>& in, const TempDir& d) {
         return fuzzcheck::driverFileFault(in.data(), in.size(), d.file("input.drv"));
       }},
      {"profile",
       [](const std::vector<uint8_t>& in, const TempDir& d) {
         return fuzzcheck::profileFault(in.data(), in.size(), d.file("FUZZ.INI"));
       }},
  };
  return all;
}

std::vector<uint8_t> bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzRegressions : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // As the fuzz targets run: room for any module, and no sound card for the driver files.
    setenv("KORVAN_XMS_KB", "262144", 1);
    setenv("SDL_AUDIODRIVER", "none", 1);
    ASSERT_EQ(heapInit(), kHeapOk);
  }
};

// A song of one channel saved as KVS by korvan itself, with `change` applied to it first.
std::vector<uint8_t> savedKvs(const TempDir& scratch, const std::function<void()>& change) {
  EXPECT_EQ(newSong(1), 0);
  song.instrumentCount = 1;
  EXPECT_EQ(allocateInstrumentSample(1, 32), 0);
  for (int i = 0; i < 32; ++i) flatPointer(instrumentSlot(1).sample)[i] = uint8_t(i * 8);
  setCell(patternTrack(0, 0), 0, 49, 1, 0, 0, 0);
  change();
  const std::string path = scratch.file("saved.kvs");
  EXPECT_EQ(writeKvs(path), 0);
  clearSong();
  return bytesOf(path);
}

// The offset of the first chunk `id` in a chunk file (its header: the id and a 32-bit size).
size_t chunkAt(const std::vector<uint8_t>& file, const std::string& id) {
  for (size_t at = 0; at + 8 <= file.size(); ++at)
    if (std::equal(id.begin(), id.end(), file.begin() + long(at))) return at;
  ADD_FAILURE() << "no " << id << " chunk";
  return 0;
}

struct Finding {
  const char* target;
  const char* fault;
  std::function<std::vector<uint8_t>(const TempDir&)> input;
};

const std::vector<Finding>& findings() {
  static const std::vector<Finding> all = {
      {"kvs", "a song of channels with no pattern, track or sequence entry",
       [](const TempDir&) {
         // "SONG" holding only a torn "INFO": the counts of the tables read as none.
         ModuleBytes f;
         f.text(0, "SONG").le32(4, 0x4E000007).text(8, "INFO").le16(12, 10).u8(14, 0x9B).u8(15, 0x93);
         return f.bytes();
       }},
      {"kvs", "a sample whose bits field is not 8",
       [](const TempDir& scratch) {
         std::vector<uint8_t> file = savedKvs(scratch, [] {});
         // The instrument header's "samp" inside "INST" comes before the sample data's.
         file[chunkAt(file, "samp") + 8 + 47] = 16;
         return file;
       }},
      {"kvs", "effect numbers above the highest the player knows, which are kept as they are",
       [](const TempDir& scratch) {
         return savedKvs(scratch, [] {
           for (int e = 24; e < 64; ++e) setCell(patternTrack(0, 0), e - 23, 0, 0, 0, uint8_t(e), 0x1234);
         });
       }},
      {"s3m", "a song without patterns or orders",
       [](const TempDir&) {
         ModuleBytes f;
         f.fill(0, 2, 0xFF).u8(12, 1).u8(14, 0x7F).u8(15, 0xFF).u8(16, 0xC1).u8(17, 0x71).u8(18, 0x48)
             .u8(19, 0xC0).u8(28, 0x63).u8(32, 1).fill(39, 15, 0x08).fill(54, 8, 0x80).fill(62, 18, 0xFF)
             .u8(80, 0x7E);
         return f.bytes();
       }},
      {"669", "a loop start beyond 2 GB",
       [](const TempDir&) {
         // One sample that says it holds almost 4 GB and loops from beyond 2 GB, no pattern,
         // and the file ends behind the sample's header.
         ModuleBytes f;
         f.text(0, "if").u8(110, 1).u8(111, 0).fill(113, 128, 255);
         f.le32(497 + 13, 0xFF00C0C0u).le32(497 + 17, 0xC0C0C0C0u).le32(497 + 21, 0xC0C0C0FFu).resize(522);
         return f.bytes();
       }},
      {"med", "a sample the file holds no byte of",
       [](const TempDir&) {
         // An MMD1 file with one block of 4 tracks, one sequence entry and one sample whose header
         // is the file's last six bytes: its length says 100, its points are not there.
         ModuleBytes f;
         constexpr size_t kSong = 52, kBlockArray = 840, kBlock = 848, kSampleArray = kBlock + 8 + 4 * 4 * 64;
         f.text(0, "MMD1").be32(8, kSong).be32(16, kBlockArray).be32(24, kSampleArray);
         f.be16(kSong + 504, 1).be16(kSong + 506, 1).u8(kSong + 508, 0).u8(kSong + 787, 1);
         f.be32(kBlockArray, kBlock).be16(kBlock, 4).be16(kBlock + 2, 63).resize(kBlock + 8 + 4 * 4 * 64);
         const size_t header = kSampleArray + 4;
         f.be32(kSampleArray, uint32_t(header)).be32(header, 100).be16(header + 4, 0);
         return f.bytes();
       }},
      {"okt", "a pattern of no rows",
       [](const TempDir&) {
         ModuleBytes f;
         f.text(0, "OKTASONG").u8(8, 'C').text(24, "PBOD").text(48, "PBOD").text(64, "PBOD").resize(82);
         return f.bytes();
       }},
  };
  return all;
}

TEST_F(FuzzRegressions, EveryFindingPassesItsTargetsCheck) {
  for (const Finding& finding : findings()) {
    const auto target = std::find_if(targets().begin(), targets().end(),
                                     [&](const auto& t) { return t.first == finding.target; });
    ASSERT_NE(target, targets().end()) << finding.target;
    TempDir scratch;
    const std::vector<uint8_t> input = finding.input(scratch);
    ASSERT_FALSE(input.empty()) << finding.fault;
    EXPECT_EQ(target->second(input, scratch), "") << finding.target << ": " << finding.fault;
  }
}

}  // namespace
