// Any bytes as a profile file (fuzz/profile_check.h says what must hold). A fault is printed and
// aborts, so that libFuzzer keeps the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "fuzz/profile_check.h"

namespace {

// The path is made on the first call and kept, so one process rewrites a single file for its
// inputs, while the random number in the folder name keeps processes that run side by side apart.
std::string tempFile() {
  static const std::string path = [] {
    std::random_device random;
    auto dir = std::filesystem::temp_directory_path() / ("korvan-fuzz-" + std::to_string(random()));
    std::filesystem::create_directories(dir);
    return (dir / "FUZZ.INI").string();
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = fuzzcheck::profileFault(data, size, tempFile());
  if (!fault.empty()) {
    std::fprintf(stderr, "profile: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
