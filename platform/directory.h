#pragma once
// Directory services for the file chooser: what DOS gave through find-first/next, the current
// directory and the attribute query, on the POSIX tree. There are no drives; a path is a "/" path.
#include <string>
#include <vector>

namespace platform {

struct DirEntry {
  std::string name;
  bool directory = false;
  bool hidden = false;  // a name that begins with "." (other than "." and "..")
};

// Every entry of `dir`, "." and ".." included, in the order the file system gives them.
// Returns 0, or 3 (path not found) when the directory cannot be read.
int listDirectory(const std::string& dir, std::vector<DirEntry>& out);

// Looks `path` up: 0 with `directory` set when something exists there, 2 when the last component
// is missing in an existing directory, 3 when the directory itself is missing.
int pathKind(const std::string& path, bool& directory);

// The current working directory with a closing "/" ("/" alone for the root).
std::string currentDirectoryPath();

// The mount point of the file system that holds `path` (the "drive" it lies on), "/" when
// nothing better is known.
std::string mountPointOf(const std::string& path);

}  // namespace platform
