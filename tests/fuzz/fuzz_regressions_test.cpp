// Every input a fuzz target found a fault with is kept in fuzz/regressions/<target>/ and replayed
// here through the target's own check, so that a fault once fixed stays fixed.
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
#include "fuzz/block_file_check.h"
#include "fuzz/drivers_check.h"
#include "fuzz/module_reader_check.h"
#include "fuzz/profile_check.h"
#include "tests/ui/classlib/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kRegressions = fs::path(KORVAN_SOURCE_DIR) / "fuzz" / "regressions";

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

TEST_F(FuzzRegressions, EveryKeptInputPassesItsTargetsCheck) {
  int replayed = 0;
  for (const auto& [name, check] : targets()) {
    const fs::path folder = kRegressions / name;
    if (!fs::is_directory(folder)) continue;
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& input : inputs) {
      TempDir scratch;
      EXPECT_EQ(check(bytesOf(input), scratch), "") << input;
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0) << "nothing found under " << kRegressions;
}

// A folder no target replays would keep its inputs for nothing.
TEST_F(FuzzRegressions, EveryFolderBelongsToATarget) {
  for (const auto& entry : fs::directory_iterator(kRegressions)) {
    const std::string name = entry.path().filename().string();
    const bool known = std::any_of(targets().begin(), targets().end(), [&](const auto& t) { return t.first == name; });
    EXPECT_TRUE(known) << name << " is replayed by no fuzz target's check";
  }
}

}  // namespace
