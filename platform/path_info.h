#pragma once
// Small look-ups the file chooser and the critical-error box need beside the directory search.
#include <string>

namespace platform {

// True when anything at all lies at `path` (a dangling link or a device included).
bool pathExists(const std::string& path);
// Proves that a new file can be made at `path`: creates it (only when nothing is there) and
// deletes it again. Returns 0, or the DOS error code of the failed creation.
int probeNewFile(const std::string& path);
// The mount point of the file system that holds `path` (the "drive" it lies on); "/" when
// nothing better is known.
std::string mountPointOf(const std::string& path);

}  // namespace platform
