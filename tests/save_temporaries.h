#pragma once
// The temporary files of saves (platform/save_file.h) left in a directory: a save that is done,
// failed or broken off by a signal must leave none.
#include <filesystem>
#include <string>
#include <vector>

inline std::vector<std::string> saveTemporaries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name[0] == '.' && name.find(".korvan-") != std::string::npos) names.push_back(name);
  }
  return names;
}
