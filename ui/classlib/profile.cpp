/*
 * Loads an INI file into a list of sections that each own a list of lines, answers lookups and
 * edits on those lists, and rebuilds the whole text for saving. The constructor resolves the name
 * and loads; load() cuts the bytes into lines and addLine() splits them into key, value and
 * comment. Edits mark the profile modified, so that save() or the destructor hands text() to the
 * writer. A writer must be set before anything can be saved, and selectSection() must come before
 * nextKey() or nextLine(), which share one position.
 */
#include "ui/classlib/profile.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Value lookups see kKeyValue lines only; deleting, renaming and enumerating also take kText;
// kEmptyText lines are just carried along for the write-back.
enum LineType : int { kEmptyText = 0, kKeyValue = 1, kText = 2 };

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::size_t trimmedLength(const char* text, std::size_t length) {
  while (length && isBlank(text[length - 1])) --length;
  return length;
}

// Position of the first `wanted` outside double quotes, or `length` when there is none.
std::size_t findOutsideQuotes(const char* text, std::size_t length, char wanted) {
  // In "a;b";c with wanted ';' the one at 2 is skipped because the quote at 0 is open; the quote
  // at 4 closes it and 5 is returned.
  bool quoted = false;
  for (std::size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c == '"' && (i == 0 || text[i - 1] != '\\')) {
      quoted = !quoted;
    } else if (c == wanted && !quoted) {
      return i;
    }
  }
  return length;
}

// Folds ASCII letters only; bytes above 127 must match exactly.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

// The existing file whose name matches the last part of `path` without regard to case, or the
// path itself when it exists as written or nothing matches (as DOS found files).
std::string resolveName(const std::string& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a link whose target is missing still counts as
  // existing and keeps its name.
  if (fs::exists(fs::symlink_status(path, ec))) return path;
  fs::path p(path);
  fs::path dir = p.parent_path();
  std::string name = p.filename().string();
  if (name.empty()) return path;
  // Only the last part is matched loosely; the directory must be spelled right. A directory that
  // cannot be read ends the loop through ec, and the path comes back unchanged.
  for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string candidate = it->path().filename().string();
    if (sameIgnoringCase(candidate, name)) return (dir / candidate).string();
  }
  return path;
}

// ENOENT depends on the use: when creating a file it means a missing directory, when reading a
// missing file.
int dosError(int err, bool creating) {
  switch (err) {
    case ENOENT: return creating ? kProfilePathNotFound : kProfileFileNotFound;
    case ENOTDIR: return kProfilePathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kProfileAccessDenied;
    case ENOMEM: return kProfileNotEnoughMemory;
    default: return creating ? kProfileWriteFault : kProfileReadFault;
  }
}

// Closes the file on every way out of load(), early returns included. It must not be copied, or
// the file would be closed twice.
struct FileCloser {
  std::FILE* file;
  ~FileCloser() {
    if (file) std::fclose(file);
  }
};

}  // namespace

class CProfile::Line : public CObject {
 public:
  int type = kEmptyText;
  CString key;      // the key, or the whole text of a line without "="
  CString value;    // no text for types 0 and 2
  CString comment;  // no text when the line had no ";"
};

class CProfile::Section : public CObject {
 public:
  explicit Section(const char* n, std::size_t length, bool isLeading)
      : name(n, length), leading(isLeading) {}
  CString name;
  // Decides whether text() writes a header. The name alone would not do, since a file may hold a
  // real section of the same name.
  bool leading;
  CList lines{1};
};

CProfile::CProfile(const char* fileName) : fileName_(fileName ? fileName : "") {
  // Without a name the profile lives in memory only: path_ stays empty and save() refuses.
  if (fileName_.empty()) return;
  path_ = resolveName(fileName_.str());
  load();
}

CProfile::~CProfile() {
  // The result is dropped here; a caller who needs the error number calls save() first.
  if (modified_) save();
}

void CProfile::load() {
  std::error_code ec;
  // On POSIX systems fopen can succeed on a directory and fail only at the first read, so this is
  // tested beforehand.
  if (fs::is_directory(path_, ec)) {
    openError_ = kProfileAccessDenied;
    unsafeToSave_ = true;
    return;
  }
  // Binary mode keeps the CRs visible, which the choice of crlf_ below depends on.
  std::FILE* file = std::fopen(path_.c_str(), "rb");
  if (!file) {
    openError_ = dosError(errno, false);
    // A missing file may be created by a later save; any other failure to open blocks saving.
    unsafeToSave_ = openError_ != kProfileFileNotFound;
    return;
  }
  FileCloser closer{file};
  std::string data;
  char chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    // Tested before appending, so data never grows past the limit. Sections are built only after
    // the whole file is read, so a refused file leaves none behind.
    if (data.size() + got > kMaxFileSize) {
      openError_ = kProfileNotEnoughMemory;
      unsafeToSave_ = true;
      return;
    }
    data.append(chunk, got);
  }
  if (std::ferror(file)) {
    openError_ = kProfileReadFault;
    unsafeToSave_ = true;
    return;
  }

  // DOS editors closed text files with a Ctrl-Z, which text mode read as the end of the file.
  if (!data.empty() && data.back() == '\x1a') data.pop_back();

  // Exists even when the file starts with a header, so that addLine() has a section to fill from
  // the first line on.
  Section* current = new Section(kDummySection, std::strlen(kDummySection), true);
  sections_.append(current);
  bool firstEnd = true;
  std::size_t n = data.size();
  std::size_t p = 0;
  while (p < n) {
    std::size_t start = p;
    // A line of 300 characters becomes pieces of 255 and 45, each parsed as a line of its own.
    std::size_t limit = start + kMaxProfileLine < n ? start + kMaxProfileLine : n;
    // A CR without a line feed behind it is ordinary text and does not end the line.
    while (p < limit && data[p] != '\n' && !(data[p] == '\r' && p + 1 < n && data[p + 1] == '\n'))
      ++p;
    std::size_t end = p;
    // A line ending exactly at the limit still owns its line feed, so that a line of 255
    // characters does not come back followed by an empty one.
    if (p < n && data[p] == '\r' && p + 1 < n && data[p + 1] == '\n') {
      // The first line end found decides for the whole file; text() then writes that kind
      // everywhere.
      if (firstEnd) crlf_ = true;
      firstEnd = false;
      p += 2;
    } else if (p < n && data[p] == '\n') {
      firstEnd = false;
      ++p;
    }
    const char* text = data.data() + start;
    std::size_t length = end - start;
    if (length && text[0] == '[') {
      // Without a "]" the name runs to the end of the line: "[abc" gives close 4 and a name of 3
      // characters.
      std::size_t close = 1;
      while (close < length && text[close] != ']') ++close;
      current = new Section(text + 1, close - 1, false);
      sections_.append(current);
    } else {
      addLine(current, text, length);
    }
  }
}

// For "a = 5 ; note" the semicolon is at 6 and the equals sign at 2: the key is "a " with its
// blank, the value " 5" and the comment " note".
void CProfile::addLine(Section* section, const char* text, std::size_t length) {
  Line* line = new Line;
  std::size_t semicolon = findOutsideQuotes(text, length, ';');
  if (semicolon < length) line->comment.assign(text + semicolon + 1, length - semicolon - 1);
  std::size_t rest = semicolon;
  // Searches only up to the semicolon, so an equals sign inside the comment does not make a key.
  std::size_t equals = findOutsideQuotes(text, rest, '=');
  if (equals < rest) {
    line->type = kKeyValue;
    line->key.assign(text, equals);
    line->value.assign(text + equals + 1, trimmedLength(text + equals + 1, rest - equals - 1));
  } else {
    std::size_t trimmed = trimmedLength(text, rest);
    line->type = trimmed ? kText : kEmptyText;
    if (trimmed) line->key.assign(text, trimmed);
  }
  section->lines.append(line);
}

// The first match wins when a section name occurs twice. Comparing lengths first keeps a stored
// name with a NUL inside from matching its shorter beginning.
CProfile::Section* CProfile::findSection(const char* name) const {
  for (CObject* item : sections_) {
    auto* section = static_cast<Section*>(item);
    bool match = name ? section->name.length() == std::strlen(name) &&
                            std::strcmp(section->name.str(), name) == 0
                      : section->leading;
    if (match) return section;
  }
  return nullptr;
}

CProfile::Section* CProfile::sectionFor(const char* name) {
  Section* section = findSection(name);
  if (section) return section;
  if (!name) {
    section = new Section(kDummySection, std::strlen(kDummySection), true);
    // The leading section is written without a header, so it must stay first; anywhere else its
    // lines would be read back into the section before it.
    sections_.prepend(section);
  } else {
    section = new Section(name, std::strlen(name), false);
    sections_.append(section);
  }
  return section;
}

// Finds the first of several equal keys, by exact case. Text lines do not count, even when their
// text equals the key.
CProfile::Line* CProfile::findKey(const Section* section, const char* key) {
  std::size_t length = std::strlen(key);
  for (CObject* item : section->lines) {
    auto* line = static_cast<Line*>(item);
    if (line->type == kKeyValue && line->key.length() == length &&
        std::memcmp(line->key.str(), key, length) == 0)
      return line;
  }
  return nullptr;
}

const CProfile::Line* CProfile::findValue(const char* section, const char* key) const {
  if (!key) return nullptr;
  const Section* found = findSection(section);
  if (!found) return nullptr;
  const Line* line = findKey(found, key);
  // An empty value is treated like a missing key, which gives all the typed getters their default.
  if (!line || line->value.empty()) return nullptr;
  return line;
}

int32_t CProfile::getLong(const char* section, const char* key, int32_t def) const {
  const Line* line = findValue(section, key);
  if (!line) return def;
  const char* s = line->value.str();
  while (*s == ' ' || *s == '\t') ++s;
  bool negative = false;
  if (*s == '-' || *s == '+') negative = *s++ == '-';
  unsigned base = 10;
  // The negative limit is one higher, so -2147483648 is accepted while 2147483648 gives the
  // default.
  uint64_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s += 2;
    limit = negative ? 0x80000000u : 0xFFFFFFFFu;  // 0xFFFFFFFF reads as -1
  }
  uint64_t n = 0;
  int digits = 0;
  for (; *s; ++s, ++digits) {
    unsigned d;
    if (*s >= '0' && *s <= '9')
      d = *s - '0';
    else if (base == 16 && *s >= 'a' && *s <= 'f')
      d = *s - 'a' + 10;
    else if (base == 16 && *s >= 'A' && *s <= 'F')
      d = *s - 'A' + 10;
    else
      return def;
    n = n * base + d;
    // Checked after each digit, so n stays within 32 bits before the next multiplication and the
    // 64-bit product cannot overflow.
    if (n > limit) return def;
  }
  // Refuses a sign or "0x" without digits, and a value with a NUL inside, where the loop stops
  // before the stored length.
  if (!digits || static_cast<std::size_t>(s - line->value.str()) != line->value.length()) return def;
  uint32_t bits = static_cast<uint32_t>(n);
  // Negates in unsigned arithmetic, which is defined for 0x80000000 too: "-0x10" gives 0xFFFFFFF0,
  // that is -16.
  if (negative) bits = 0u - bits;
  return static_cast<int32_t>(bits);
}

int CProfile::getBool(const char* section, const char* key, int def) const {
  const Line* line = findValue(section, key);
  if (!line) return def;
  // The match is exact, so "True" gives -1.
  if (std::strcmp(line->value.str(), "true") == 0) return 1;
  if (std::strcmp(line->value.str(), "false") == 0) return 0;
  return -1;
}

const char* CProfile::getString(const char* section, const char* key, const char* def) const {
  const Line* line = findValue(section, key);
  return line ? line->value.str() : def;
}

void CProfile::setString(const char* section, const char* key, const char* value) {
  modified_ = 1;
  // The section is created before the arguments are looked at; with key and value both nullptr
  // that is the whole effect.
  Section* found = sectionFor(section);
  if (key && value) {
    if (Line* line = findKey(found, key)) {
      // Only the value changes, so the line keeps its place and its comment.
      line->value.assign(value);
      return;
    }
  }
  if (!key && !value) return;
  Line* line = new Line;
  if (key && value) {
    line->type = kKeyValue;
    line->key.assign(key);
    line->value.assign(value);
  } else if (key) {
    line->type = kText;
    line->key.assign(key);
  } else {
    line->type = kEmptyText;  // a raw line: written as it stands, never enumerated
    line->key.assign(value);
  }
  // The list owns its lines and deletes them from here on.
  found->lines.append(line);
}

void CProfile::setLong(const char* section, const char* key, int32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "%" PRId32, n);
  setString(section, key, text);
}

void CProfile::setBool(const char* section, const char* key, int b) {
  // The "?" reads back through getBool() as -1.
  setString(section, key, b == 0 ? "false" : b == 1 ? "true" : "?");
}

int CProfile::deleteKey(const char* section, const char* key) {
  Section* found = findSection(section);
  if (!found || !key) return 0;
  std::size_t length = std::strlen(key);
  int i = 0;
  for (CObject* item : found->lines) {
    auto* line = static_cast<Line*>(item);
    if (line->type != kEmptyText && line->key.length() == length &&
        std::memcmp(line->key.str(), key, length) == 0) {
      // Keeps a running enumeration in step: after the line at 2 was returned the position is 3;
      // removing that line makes it 2, where the following line now stands.
      if (selected_ == found && enumPosition_ > i) --enumPosition_;
      // Deletes the line and the node the loop stands on, so the function must return without
      // another step.
      found->lines.remove(i);
      modified_ = 1;
      return 1;
    }
    ++i;
  }
  return 0;
}

int CProfile::replaceKey(const char* section, const char* key, const char* newKey) {
  Section* found = findSection(section);
  if (!found || !key || !newKey) return 0;
  std::size_t length = std::strlen(key);
  for (CObject* item : found->lines) {
    auto* line = static_cast<Line*>(item);
    if (line->type != kEmptyText && line->key.length() == length &&
        std::memcmp(line->key.str(), key, length) == 0) {
      // The value and comment stay. Nothing checks whether newKey already exists; findKey() then
      // returns the earlier line.
      line->key.assign(newKey);
      modified_ = 1;
      return 1;
    }
  }
  return 0;
}

int CProfile::selectSection(const char* name) {
  // The pointer stays valid through later edits, since no method removes a section. A missing name
  // leaves nullptr, and the enumeration ends at once.
  selected_ = findSection(name);
  enumPosition_ = 0;
  return selected_ ? 1 : 0;
}

int CProfile::nextKey(CString& out) {
  if (!selected_) return 0;
  CList& lines = selected_->lines;
  // Goes by enumPosition_ rather than the list's current node, so other use of the list does not
  // disturb the enumeration.
  while (lines.goTo(enumPosition_)) {
    ++enumPosition_;
    auto* line = static_cast<Line*>(lines.current());
    if (line->type != kEmptyText) {
      out.assign(line->key);
      // Callers get a real text even for a line with nothing before its "=".
      if (!out.text()) out.assign("");
      return 1;
    }
  }
  return 0;
}

int CProfile::nextKey(std::string& out) {
  CString key;
  // At the end of the section out keeps its old content.
  if (!nextKey(key)) return 0;
  out.assign(key.str(), key.length());
  return 1;
}

int CProfile::nextLine(std::string& out) {
  if (!selected_) return 0;
  CList& lines = selected_->lines;
  while (lines.goTo(enumPosition_)) {
    ++enumPosition_;
    auto* line = static_cast<Line*>(lines.current());
    if (line->type == kEmptyText) continue;
    out.assign(line->key.str(), line->key.length());
    if (line->value.text()) out.append("=").append(line->value.str(), line->value.length());
    if (line->comment.text()) out.append(";").append(line->comment.str(), line->comment.length());
    return 1;
  }
  return 0;
}

std::string CProfile::text() const {
  const char* lineEnd = crlf_ ? "\r\n" : "\n";
  std::string out;
  for (const CObject* sectionItem : sections_) {
    auto* section = static_cast<const Section*>(sectionItem);
    if (!section->leading) {
      out += '[';
      out.append(section->name.str(), section->name.length());
      out += ']';
      out += lineEnd;
    }
    for (const CObject* lineItem : section->lines) {
      auto* line = static_cast<const Line*>(lineItem);
      out.append(line->key.str(), line->key.length());
      if (line->value.text()) {
        out += '=';
        out.append(line->value.str(), line->value.length());
      }
      if (line->comment.text()) {
        // The tab does not pile up over repeated saves, because addLine() trims it from the value
        // or text on the next load.
        out += line->type == kEmptyText ? ";" : "\t;";
        out.append(line->comment.str(), line->comment.length());
      }
      out += lineEnd;
    }
  }
  return out;
}

int CProfile::saveAs(const char* fileName) {
  if (!fileName || !*fileName) return kProfileAccessDenied;
  // A file that could not be read was not loaded whole: copying it would lose the rest.
  if (unsafeToSave_) return kProfileAccessDenied;
  fileName_ = CString(fileName);
  path_ = resolveName(fileName);
  unsafeToSave_ = false;
  // Forces save() to write even an unchanged profile. If the write fails, the profile already
  // belongs to the new file and stays modified.
  modified_ = 1;
  return save();
}

int CProfile::save() {
  if (!modified_) return 0;
  if (path_.empty() || unsafeToSave_ || !writer_) return kProfileAccessDenied;
  if (int error = writer_(path_, text())) return error;
  // Cleared only after the writer succeeded, so a failed save can be repeated.
  modified_ = 0;
  return 0;
}
