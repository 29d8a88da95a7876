#include "ui/file_path.h"

#include <algorithm>

#include "platform/directory.h"
#include "platform/file.h"

namespace {

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool matchFrom(const char* p, const char* n) {
  // Iterative matcher with one back-track point for the last "*": linear in practice and never
  // recursive, so a hostile pattern cannot exhaust the stack.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*n) {
    if (*p == '*') {
      star = p++;
      resume = n;
    } else if (*p == '?' || (*p && fold(*p) == fold(*n))) {
      ++p;
      ++n;
    } else if (star) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == 0;
}

}  // namespace

bool hasWildcards(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

bool wildcardMatch(const std::string& pattern, const std::string& name) {
  if (matchFrom(pattern.c_str(), name.c_str())) return true;
  size_t n = pattern.size();
  if (n >= 2 && pattern.compare(n - 2, 2, ".*") == 0 && name.find('.') == std::string::npos)
    return matchFrom(pattern.substr(0, n - 2).c_str(), name.c_str());
  return false;
}

std::string patternDirectory(const std::string& pattern) {
  size_t slash = pattern.rfind('/');
  return slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
}

std::string patternFile(const std::string& pattern) {
  size_t slash = pattern.rfind('/');
  return slash == std::string::npos ? pattern : pattern.substr(slash + 1);
}

std::string normalisePath(const std::string& path) {
  bool absolute = !path.empty() && path[0] == '/';
  bool closing = !path.empty() && path.back() == '/';
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!absolute)
        parts.push_back(part);  // a relative path may climb above its start
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '/';
    out += parts[i];
  }
  if (closing && !parts.empty()) out += '/';
  if (out.empty()) out = "./";
  return out;
}

int resolveName(const std::string& text, std::string& pattern, int mode, std::string& result) {
  if (text.empty()) return rnRefused;
  std::string dir = patternDirectory(pattern);
  if (dir.empty()) dir = platform::currentDirectoryPath();
  std::string textDir = patternDirectory(text);
  std::string file = patternFile(text);
  if (!textDir.empty()) {
    dir = textDir[0] == '/' ? textDir : dir + textDir;
  }
  bool wild = hasWildcards(file);
  bool existingFile = false;
  if (!file.empty() && !wild) {
    std::string full = platform::resolveCaseInsensitive(dir + file);
    bool isDirectory = false;
    int err = platform::pathKind(full, isDirectory);
    if (err != 0) {
      if (mode != fdSave || err != 2) return rnRefused;
      // Prove that the name can be written before the caller commits to it.
      platform::FileHandle handle;
      if (platform::fileCreate(dir + file, handle) != 0) return rnRefused;
      platform::fileClose(handle);
      platform::fileDelete(dir + file);
      result = normalisePath(dir + file);
      return rnNewFile;
    }
    if (isDirectory) {
      dir = full + "/";
      file.clear();
    } else {
      dir = patternDirectory(full);
      file = patternFile(full);
      existingFile = true;
    }
  }
  if (file.empty()) {
    file = "*.*";
  } else if (wild) {
    size_t dot = file.rfind('.');
    if (dot == std::string::npos) file += ".*";
    else if (dot == 0) file = "*" + file;
  }
  std::string candidate = normalisePath(dir);
  if (candidate.back() != '/') candidate += '/';
  std::vector<platform::DirEntry> entries;
  if (platform::listDirectory(candidate, entries) != 0) return rnRefused;
  bool any = std::any_of(entries.begin(), entries.end(),
                         [&](const platform::DirEntry& e) { return wildcardMatch(file, e.name); });
  if (!any) return rnRefused;
  pattern = candidate + file;
  return existingFile ? rnExisting : rnPattern;
}

void listForPattern(const std::string& pattern, std::vector<std::string>& files,
                    std::vector<std::string>& directories) {
  files.clear();
  directories.clear();
  std::string dir = patternDirectory(pattern);
  std::string file = patternFile(pattern);
  std::vector<platform::DirEntry> entries;
  if (platform::listDirectory(dir.empty() ? "./" : dir, entries) != 0) return;
  bool root = normalisePath(dir.empty() ? platform::currentDirectoryPath() : dir) == "/";
  for (const auto& e : entries) {
    if (e.directory) {
      if (e.name == "." || e.hidden || (e.name == ".." && root)) continue;
      directories.push_back(e.name);
    } else if (!e.hidden && wildcardMatch(file, e.name)) {
      files.push_back(e.name);
    }
  }
  std::sort(files.begin(), files.end());
  std::sort(directories.begin(), directories.end());
}
