/*
 * Finds directory entries by DOS wildcard and handles the current directory, returning DOS-style
 * error numbers. findFirst gathers and sorts every match in one pass and leaves them in
 * data.pending; findNext then hands them out one by one without touching the disk, so files
 * created or deleted meanwhile do not disturb a search.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "platform/file.h"

namespace platform {

namespace {

bool matchFrom(const char* p, const char* n) {
  // Iterative wildcard match with one back-tracking point for the last "*".
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*n) {
    if (*p == '*') {
      star = p++;
      resume = n;
    } else if (*p == '?' || std::tolower(static_cast<unsigned char>(*p)) == std::tolower(static_cast<unsigned char>(*n))) {
      ++p;
      ++n;
    } else if (star) {
      // On a mismatch the last star takes one more character and matching restarts behind it. For
      // "*.txt" and "a.b.txt" the first dot matches, "t" fails against "b", and the star grows
      // until it covers "a.b".
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == '\0';
}

}  // namespace

bool matchPattern(const std::string& pattern, const std::string& name) {
  if (pattern.empty() || pattern == "*.*" || pattern == "*") return true;
  // As on DOS, "NAME.*" also finds NAME without an extension.
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
      matchFrom(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str()))
    return true;
  return matchFrom(pattern.c_str(), name.c_str());
}

int findFirst(const std::string& pattern, uint8_t attributes, FindData& data) {
  data = FindData{};
  size_t slash = pattern.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : pattern.substr(0, slash);
  std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  std::string real = resolveCaseInsensitive(dir);
  DIR* d = ::opendir(real.c_str());
  if (!d) return errno == EACCES ? 5 : 3;
  std::string prefix = real == "/" ? "/" : real + "/";
  std::vector<FindData> found;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." && real == "/") continue;
    if (name == ".." && real == "/") continue;
    if (!matchPattern(mask, name)) continue;
    struct stat st;
    if (::stat((prefix + name).c_str(), &st) != 0) continue;  // a dangling link
    FindData f;
    f.name = name;
    if (S_ISDIR(st.st_mode)) f.attribute |= kAttrDirectory;
    if (name[0] == '.' && name != "." && name != "..") f.attribute |= kAttrHidden;
    if (::access((prefix + name).c_str(), W_OK) != 0) f.attribute |= kAttrReadOnly;
    // Directories and hidden names are listed only when the caller asks for them; read-only files
    // are always listed.
    if ((f.attribute & kAttrDirectory) && !(attributes & kAttrDirectory)) continue;
    if ((f.attribute & kAttrHidden) && !(attributes & kAttrHidden)) continue;
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;  // devices, sockets, pipes
    // The size field has 32 bits, so larger files show the greatest value instead of a wrapped
    // one.
    f.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(st.st_size);
    f.modified = int64_t(st.st_mtime);
    found.push_back(std::move(f));
  }
  ::closedir(d);
  if (found.empty()) return 18;
  // Name order, so that a listing does not depend on the file system.
  std::sort(found.begin(), found.end(), [](const FindData& a, const FindData& b) { return a.name > b.name; });
  data.pending = std::move(found);
  return findNext(data);
}

int findNext(FindData& data) {
  if (data.pending.empty()) return 18;
  // The list is sorted in descending order, so taking from the back yields ascending names without
  // shifting the rest.
  FindData next = std::move(data.pending.back());
  data.pending.pop_back();
  // Copied field by field because data also owns the pending list, which assigning the whole of
  // next would replace.
  data.name = std::move(next.name);
  data.attribute = next.attribute;
  data.size = next.size;
  data.modified = next.modified;
  return 0;
}

std::string currentDirectory() {
  std::string buf(4096, '\0');
  // ERANGE means the buffer is too small, so it doubles; any other failure falls back to ".".
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    buf.resize(buf.size() * 2);
  }
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

int changeDirectory(const std::string& path) {
  std::string real = resolveCaseInsensitive(path);
  if (::chdir(real.c_str()) == 0) return 0;
  return errno == EACCES ? 5 : 3;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(resolveCaseInsensitive(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
