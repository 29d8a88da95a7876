#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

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
  buf.resize(size_t(n));
  size_t slash = buf.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : buf.substr(0, slash);
}

std::string findDataFile(const std::string& name) {
  if (name.empty()) return name;
  std::string here = resolveCaseInsensitive(name);
  if (isFile(here) || name.find('/') != std::string::npos) return here;
  std::vector<std::string> folders;
  std::string exe = executableDirectory();
  if (!exe.empty()) {
    folders.push_back(exe);
    folders.push_back(exe + "/../share/korvan");
  }
  folders.push_back(KORVAN_DATADIR);
  for (const std::string& folder : folders) {
    std::string candidate = resolveCaseInsensitive(folder + "/" + name);
    if (isFile(candidate)) return candidate;
  }
  return name;
}

}  // namespace platform
