#include "platform/path_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace platform {

bool pathExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

int probeNewFile(const std::string& path) {
  // O_EXCL: the probe must never truncate or delete something that was already there.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    switch (errno) {
      case ENOENT:
      case ENOTDIR: return 3;
      case EEXIST:
      case EACCES:
      case EPERM:
      case EROFS:
      case EISDIR: return 5;
      case EMFILE:
      case ENFILE: return 4;
      default: return 31;
    }
  }
  ::close(fd);
  ::unlink(path.c_str());
  return 0;
}

std::string mountPointOf(const std::string& path) {
  std::string dir = path;
  struct stat st;
  // Start at the deepest part of the path that exists.
  while (!dir.empty() && ::stat(dir.c_str(), &st) != 0) {
    size_t slash = dir.find_last_of('/');
    dir = slash == std::string::npos ? std::string() : dir.substr(0, slash);
  }
  if (dir.empty()) dir = ".";
  char resolved[PATH_MAX];
  if (::stat(dir.c_str(), &st) != 0 || !::realpath(dir.c_str(), resolved)) return "/";
  dir = resolved;
  dev_t device = st.st_dev;
  // Climb while the parent lies on the same device.
  while (dir != "/") {
    size_t slash = dir.find_last_of('/');
    std::string parent = slash == 0 ? "/" : dir.substr(0, slash);
    struct stat pst;
    if (::stat(parent.c_str(), &pst) != 0 || pst.st_dev != device) break;
    dir = parent;
  }
  return dir;
}

}  // namespace platform
