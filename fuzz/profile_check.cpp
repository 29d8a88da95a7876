/*
 * Edits the input as a profile, saves it and checks that the edit survived in the file.
 */
#include "fuzz/profile_check.h"

#include <cstring>
#include <fstream>

#include "platform/save_file.h"
#include "ui/classlib/profile.h"

namespace fuzzcheck {

std::string profileFault(const uint8_t* data, size_t size, const std::string& path) {
  // The unnamed stream closes at the end of this statement, so the bytes are in the file before
  // CProfile opens it.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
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
    if (profile.save() != 0) return "the save failed";
  }
  // A second object has to get the key from the file, not from the first one's memory.
  CProfile profile(path.c_str());
  if (std::strcmp(profile.getString("Fuzz", "Key", ""), "Value") != 0) return "the key set does not read back";
  return "";
}

}  // namespace fuzzcheck
