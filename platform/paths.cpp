/*
 * Locates data files and the user's configuration folder by asking the system afresh on each call,
 * with no state kept between calls. findDataFile tries the name as given and passes a bare one on
 * to findInstalledFile, which walks installedDataFolders until a regular file turns up. Failure
 * shows as an empty string, the unchanged name or code 3.
 */
#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/file.h"

#ifndef KORVAN_DATADIR
#define KORVAN_DATADIR "/usr/local/share/korvan"
#endif

namespace platform {

namespace {

bool isFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string executableDirectory() {
  std::string buf(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  // readlink adds no terminating zero, so its count sets the length.
  buf.resize(size_t(n));
  size_t slash = buf.rfind('/');
  if (slash == std::string::npos) return {};
  // A program directly under the root yields "/", since an empty string would mean unknown.
  return slash == 0 ? "/" : buf.substr(0, slash);
}

std::string findDataFile(const std::string& name) {
  if (name.empty()) return name;
  std::string here = resolveCaseInsensitive(name);
  if (isFile(here) || name.find('/') != std::string::npos) return here;
  std::string installed = findInstalledFile(name);
  return installed.empty() ? name : installed;
}

std::vector<std::string> installedDataFolders() {
  std::vector<std::string> folders;
  std::string exe = executableDirectory();
  if (!exe.empty()) {
    folders.push_back(exe);
    // For a program in /usr/bin this names /usr/share/korvan, so a moved installation still finds
    // its files.
    folders.push_back(exe + "/../share/korvan");
  }
  folders.push_back(KORVAN_DATADIR);
  return folders;
}

std::string findInstalledFile(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return {};
  for (const std::string& folder : installedDataFolders()) {
    std::string candidate = resolveCaseInsensitive(folder + "/" + name);
    if (isFile(candidate)) return candidate;
  }
  return {};
}

std::string userConfigDirectory() {
  // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/korvan";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config/korvan";
  return {};
}

int makeDirectories(const std::string& path) {
  if (path.empty()) return 3;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : 3;
  size_t slash = path.find_last_of('/');
  // Parents come first: with only /a present, /a/b/c recurses up to /a, then makes /a/b and last
  // /a/b/c.
  if (slash != std::string::npos && slash > 0 && makeDirectories(path.substr(0, slash)) != 0) return 3;
  // EEXIST counts as success because another process may create the directory after the stat
  // above.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return 3;
  return 0;
}

}  // namespace platform
