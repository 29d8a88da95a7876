// Any bytes as a profile file: loading, lookups, changes and saving never fail badly, the key
// that was set reads back after the save.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/save_file.h"
#include "ui/classlib/profile.h"

namespace {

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
  const std::string path = tempFile();
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                static_cast<std::streamsize>(size));
  {
    CProfile profile(path.c_str());
    profile.setWriter(platform::saveWholeFile);
    profile.getLong("Sound", "Boost", 64);
    profile.getBool("Video", "UseMouse", 1);
    profile.getString(nullptr, "x", "");
    if (profile.selectSection("SoundDrivers")) {
      std::string name;
      while (profile.nextKey(name)) {
      }
    }
    profile.setString("Fuzz", "Key", "Value");
    profile.deleteKey("Sound", "Boost");
    if (profile.save() != 0) std::abort();
  }
  {
    CProfile profile(path.c_str());
    if (std::strcmp(profile.getString("Fuzz", "Key", ""), "Value") != 0) std::abort();
  }
  return 0;
}
