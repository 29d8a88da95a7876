#include "platform/directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace platform {

int listDirectory(const std::string& dir, std::vector<DirEntry>& out) {
  out.clear();
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return 3;
  std::string base = dir.empty() ? "./" : dir;
  if (base.back() != '/') base += '/';
  while (dirent* e = ::readdir(d)) {
    DirEntry entry;
    entry.name = e->d_name;
    bool dots = entry.name == "." || entry.name == "..";
    entry.hidden = !dots && entry.name[0] == '.';
    if (e->d_type == DT_DIR) {
      entry.directory = true;
    } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      // A link to a directory is entered like one, as the user sees it in a shell.
      struct stat st;
      entry.directory = ::stat((base + entry.name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    out.push_back(std::move(entry));
  }
  ::closedir(d);
  return 0;
}

int pathKind(const std::string& path, bool& directory) {
  directory = false;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    directory = S_ISDIR(st.st_mode);
    return 0;
  }
  if (errno != ENOENT) return errno == ENOTDIR ? 3 : 5;
  std::string parent = path;
  while (!parent.empty() && parent.back() == '/') parent.pop_back();
  size_t slash = parent.rfind('/');
  parent = slash == std::string::npos ? "." : slash == 0 ? "/" : parent.substr(0, slash);
  return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 2 : 3;
}

std::string currentDirectoryPath() {
  char buffer[PATH_MAX];
  if (!::getcwd(buffer, sizeof buffer)) return "/";
  std::string dir = buffer;
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string mountPointOf(const std::string& path) {
  std::string dir = path;
  struct stat st;
  // Start at the deepest part of the path that exists.
  while (!dir.empty() && ::stat(dir.c_str(), &st) != 0) {
    size_t slash = dir.find_last_of('/');
    dir = slash == std::string::npos ? std::string() : dir.substr(0, slash);
  }
  if (dir.empty()) return "/";
  char resolved[PATH_MAX];
  if (!::realpath(dir.c_str(), resolved)) return "/";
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
