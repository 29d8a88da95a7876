/*
 * Lists the installed drivers that suit one settings section, telling sound from MIDI drivers by
 * the first eight bytes of each file, not by its name.
 */
#include "config/driver_files.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "engine/driver_file.h"
#include "platform/file.h"
#include "platform/paths.h"

namespace config {

namespace {

// A file that cannot be opened, or holds fewer than eight bytes, counts as no match and is passed
// over silently.
bool startsWith(const std::string& path, const char (&signature)[8]) {
  platform::FileHandle handle;
  if (platform::fileOpen(path, platform::OpenMode::read, handle) != 0) return false;
  char head[8] = {};
  uint32_t got = 0;
  const bool read = platform::fileRead(handle, head, sizeof head, got) == 0 && got == sizeof head;
  platform::fileClose(handle);
  return read && std::memcmp(head, signature, sizeof head) == 0;
}

bool sameName(const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

std::vector<std::string> installedDriverFiles(const char* section) {
  const bool sound = section && ::strcasecmp(section, "SoundDrivers") == 0;
  const bool midi = section && ::strcasecmp(section, "MidiDrivers") == 0;
  std::vector<std::string> names;
  // A null or unknown section gives an empty list before any folder is searched.
  if (!sound && !midi) return names;
  for (const std::string& folder : platform::installedDataFolders()) {
    platform::FindData found;
    for (int rc = platform::findFirst(folder + "/*.drv", 0, found); rc == 0; rc = platform::findNext(found)) {
      // The earlier folder wins: after "A.DRV" a later "a.drv" is skipped unopened. A file with
      // the wrong signature was never added, so it hides nothing.
      if (std::any_of(names.begin(), names.end(), [&](const std::string& n) { return sameName(n, found.name); }))
        continue;
      if (startsWith(folder + "/" + found.name, sound ? driverfile::kSoundSignature : driverfile::kMidiSignature))
        names.push_back(found.name);
    }
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return ::strcasecmp(a.c_str(), b.c_str()) < 0;
  });
  return names;
}

}  // namespace config
