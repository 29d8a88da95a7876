/*
 * Turns typed text into the chooser's next pattern or a path, reads the lines for its two lists,
 * and converts file names between UTF-8 bytes and code page 437 glyphs. resolveName splits the
 * text and the old pattern at their last slash, joins relative text to the old directory, asks the
 * file system what the name is and stores the outcome in normalised form. listForPattern searches
 * the disk for such a pattern. For the screen, decodeUtf8At serves both fileNameGlyphs and
 * typedFileName, and nameLineText runs one after the other to see whether a name survives the
 * round trip.
 */
#include "ui/file_path.h"

#include <algorithm>

#include "platform/file.h"
#include "platform/path_info.h"
#include "platform/console_font.h"

bool hasWildcards(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// A pattern without a slash gives an empty directory, which resolveName and listForPattern replace
// with the current one.
std::string patternDirectory(const std::string& pattern) {
  size_t slash = pattern.rfind('/');
  return slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
}

std::string patternFile(const std::string& pattern) {
  size_t slash = pattern.rfind('/');
  return slash == std::string::npos ? pattern : pattern.substr(slash + 1);
}

// Works on the text alone, without asking the file system. "/a/../../b" gives "/b", since a ".."
// at the root is dropped, while "a/../../b/" gives "../b/".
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
  // Without the test for parts, "/" would become "//".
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

int resolveName(const std::string& text, std::string& pattern, int mode, std::string& result,
                bool emptyMaskStands) {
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
      // Split again from the resolved path, whose spelling may differ in case from what was typed.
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
    // Wildcards get both a name and an extension part: "song*" becomes "song*.*" and ".k*" becomes
    // "*.k*".
    size_t dot = file.rfind('.');
    if (dot == std::string::npos) file += ".*";
    else if (dot == 0) file = "*" + file;
  }
  std::string candidate = normalisePath(dir);
  if (candidate.back() != '/') candidate += '/';
  if (!platform::isDirectory(candidate)) return rnRefused;
  platform::FindData found;
  uint8_t all = platform::kAttrHidden | platform::kAttrDirectory;
  // Hidden files and directories count as matches here, so a pattern can be accepted although
  // listForPattern then finds no file to show.
  int err = platform::findFirst(candidate + file, all, found);
  // The root lists neither "." nor "..", so an empty root still counts as a match for "*.*".
  const bool emptyStands = (emptyMaskStands && wild) || (candidate == "/" && file == "*.*");
  if (err != 0 && !(err == 18 && emptyStands)) return rnRefused;
  // The one place that changes the pattern, after the last check, so each refusal above leaves it
  // as it was.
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
  // The file pattern plays no part in this search: with "*.blk" the user can still walk through
  // the directories.
  for (int err = platform::findFirst(dir + "*.*", platform::kAttrDirectory, found); err == 0;
       err = platform::findNext(found)) {
    if ((found.attribute & platform::kAttrDirectory) && found.name != ".")
      directories.push_back(found.name);
  }
  std::sort(files.begin(), files.end());
  std::sort(directories.begin(), directories.end());
}

namespace {

// Base letters of U+00C0 .. U+017F, for the accented letters the code page lacks.
constexpr char kLatinBase[] =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiJjJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSs"
    "TtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";

// One UTF-8 character from `s` at `i` (advanced past it); -1 for a byte that starts none.
long decodeUtf8At(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  // Number of continuation bytes the lead byte announces, or -1 when it cannot start a character.
  int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  // A sequence cut off by the end of the text fails too. Failures advance by one byte, so the next
  // byte gets its own chance to start a character.
  if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
    ++i;
    return -1;
  }
  // The mask keeps the payload of the lead byte. For C3 BC, extra is 1: C3 & 1F is 3, and 3 << 6 |
  // 3C gives U+00FC.
  long cp = extra == 0 ? b : b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return -1;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  static const long kLeast[4] = {0, 0x80, 0x800, 0x10000};
  // Overlong forms are refused: C0 AF would otherwise decode to "/". Surrogates and values above
  // U+10FFFF are no characters either.
  if (cp < kLeast[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
    ++i;
    return -1;
  }
  i += size_t(extra) + 1;
  return cp;
}

char glyphOf(long cp) {
  if (cp < 0) return '?';
  if (cp < 0x7F) return static_cast<char>(cp);  // control characters keep their own glyphs
  // The code page comes before the base letters, so an accented letter that has its own glyph
  // keeps its accent.
  for (int code = 128; code < 256; ++code)
    if (platform::cp437ToUnicode(static_cast<uint8_t>(code)) == static_cast<uint32_t>(cp))
      return static_cast<char>(code);
  if (cp >= 0xC0 && cp <= 0x17F) return kLatinBase[cp - 0xC0];
  switch (cp) {
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212:
      return '-';
    case 0x2018: case 0x2019: case 0x201A: case 0x2032: return '\'';
    case 0x201C: case 0x201D: case 0x201E: case 0x2033: return '"';
    case 0x2026: return '.';
    default: return '?';
  }
}

}  // namespace

std::string fileNameGlyphs(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  for (size_t i = 0; i < name.size();) shown += glyphOf(decodeUtf8At(name, i));
  return shown;
}

std::string typedFileName(std::string_view typed) {
  std::string bytes;
  bytes.reserve(typed.size());
  for (size_t i = 0; i < typed.size();) {
    size_t start = i;
    long cp = decodeUtf8At(typed, i);
    if (cp >= 0) {
      bytes.append(typed.substr(start, i - start));
      continue;
    }
    // A byte that is no UTF-8 is taken as a screen key: 0x81 maps to U+00FC and is written as C3
    // BC. Code page 437 has no character beyond U+FFFF, so three bytes are enough.
    uint32_t u = platform::cp437ToUnicode(static_cast<uint8_t>(typed[start]));
    if (u < 0x80) bytes += char(u ? u : '?');
    else if (u < 0x800) bytes += {char(0xC0 | (u >> 6)), char(0x80 | (u & 0x3F))};
    else bytes += {char(0xE0 | (u >> 12)), char(0x80 | ((u >> 6) & 0x3F)), char(0x80 | (u & 0x3F))};
  }
  return bytes;
}

std::string nameLineText(const std::string& bytes) {
  std::string shown = fileNameGlyphs(bytes);
  return typedFileName(shown) == bytes ? shown : bytes;
}
