#include "ui/file_path.h"

#include <algorithm>

#include "platform/file.h"
#include "platform/path_info.h"

bool hasWildcards(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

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

namespace {

std::string currentDirectoryWithSlash() {
  std::string dir = platform::currentDirectory();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace

int resolveName(const std::string& text, std::string& pattern, int mode, std::string& result) {
  if (text.empty()) return rnRefused;
  std::string dir = patternDirectory(pattern);
  if (dir.empty()) dir = currentDirectoryWithSlash();
  std::string textDir = patternDirectory(text);
  std::string file = patternFile(text);
  if (!textDir.empty()) dir = textDir[0] == '/' ? textDir : dir + textDir;
  bool wild = hasWildcards(file);
  bool existingFile = false;
  if (!file.empty() && !wild) {
    std::string full = platform::resolveCaseInsensitive(dir + file);
    if (platform::isDirectory(full)) {
      dir = full + "/";
      file.clear();
    } else if (platform::pathExists(full)) {
      platform::FindData found;
      // Only a plain file is a file to open or overwrite; a device or a socket is not.
      if (platform::findFirst(full, platform::kAttrHidden, found) != 0) return rnRefused;
      dir = patternDirectory(full);
      file = patternFile(full);
      existingFile = true;
    } else {
      if (mode != fdSave || !platform::isDirectory(dir)) return rnRefused;
      // Prove that the name can be written before the caller commits to it.
      if (platform::probeNewFile(dir + file) != 0) return rnRefused;
      result = normalisePath(dir + file);
      return rnNewFile;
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
  if (!platform::isDirectory(candidate)) return rnRefused;
  platform::FindData found;
  uint8_t all = platform::kAttrHidden | platform::kAttrDirectory;
  int err = platform::findFirst(candidate + file, all, found);
  // The root lists neither "." nor "..", so an empty root still counts as a match for "*.*".
  if (err != 0 && !(err == 18 && candidate == "/" && file == "*.*")) return rnRefused;
  pattern = candidate + file;
  return existingFile ? rnExisting : rnPattern;
}

void listForPattern(const std::string& pattern, std::vector<std::string>& files,
                    std::vector<std::string>& directories) {
  files.clear();
  directories.clear();
  std::string dir = patternDirectory(pattern);
  if (dir.empty()) dir = currentDirectoryWithSlash();
  platform::FindData found;
  for (int err = platform::findFirst(dir + patternFile(pattern), 0, found); err == 0;
       err = platform::findNext(found)) {
    if (!(found.attribute & (platform::kAttrDirectory | platform::kAttrHidden)))
      files.push_back(found.name);
  }
  for (int err = platform::findFirst(dir + "*.*", platform::kAttrDirectory, found); err == 0;
       err = platform::findNext(found)) {
    if ((found.attribute & platform::kAttrDirectory) && found.name != ".")
      directories.push_back(found.name);
  }
  std::sort(files.begin(), files.end());
  std::sort(directories.begin(), directories.end());
}
