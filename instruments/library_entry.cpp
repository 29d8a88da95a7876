/*
 * Converts between a library line and a LibraryEntry, and takes sample paths apart. parseEntry
 * splits the line and lets a usable number replace its default, so a damaged field costs just that
 * field. entryLine goes the other way: it masks the name but writes the file field as it is, so
 * callers have to test that with fileFieldFits first. The functions keep no state between calls.
 */
#include "instruments/library_entry.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <vector>

namespace {

std::vector<std::string> splitFields(const std::string& text) {
  std::vector<std::string> fields;
  size_t from = 0;
  for (;;) {
    size_t comma = text.find(',', from);
    // Empty fields count: "a,,b" gives three and an empty text gives one, so parseEntry may read
    // fields[0] without a check.
    fields.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) return fields;
    from = comma + 1;
  }
}

// A decimal field, blanks around it allowed; false when it is missing or not a number.
bool numberField(const std::vector<std::string>& fields, size_t index, int64_t& value) {
  if (index >= fields.size()) return false;
  const char* s = fields[index].c_str();
  while (*s == ' ') ++s;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an older error would
  // reject a good number.
  errno = 0;
  long long v = std::strtoll(s, &end, 10);
  if (end == s || errno != 0) return false;
  while (*end == ' ') ++end;
  if (*end) return false;
  value = v;
  return true;
}

}  // namespace

uint32_t limitRate(uint32_t rate) {
  if (rate == 0) return 8288;
  return rate < 4000 ? 4000 : rate > 0xFFFF ? 0xFFFF : rate;
}

LibraryEntry parseEntry(const std::string& line) {
  LibraryEntry e;
  size_t first = line.find(',');
  if (first == std::string::npos) {
    e.name = e.file = line;
    return e;
  }
  e.name = line.substr(0, first);
  std::vector<std::string> fields = splitFields(line.substr(first + 1));
  e.file = fields[0];
  int64_t v = 0;
  // Capping before the cast prevents wrapping: 4294967296 would turn into 0 and then 8288, but
  // gives 65535 here.
  if (numberField(fields, 1, v) && v >= 0) e.c2Rate = limitRate(uint32_t(std::min<int64_t>(v, 0xFFFF)));
  // Too high a volume is lowered, 80 to 64, whereas bits and loop points out of range are passed
  // over and keep their defaults.
  if (numberField(fields, 2, v) && v >= 0) e.volume = int32_t(v > 64 ? 64 : v);
  if (numberField(fields, 3, v) && v >= 0 && v <= 255) e.bits = int32_t(v);
  if (numberField(fields, 4, v) && v >= 0 && v <= 0xFFFFFFFFll) e.loopStart = uint32_t(v);
  if (numberField(fields, 5, v) && v >= 0 && v <= 0xFFFFFFFFll) e.loopEnd = uint32_t(v);
  return e;
}

std::string entryLine(const LibraryEntry& e) {
  std::string name = e.name.substr(0, 31);
  for (char& c : name)
    if (c == ',' || c == ';' || c == '=') c = '_';
  if (!name.empty() && name[0] == '[') name[0] = '_';
  // Enough for the longest case: five commas, 52 digits and signs, and the terminator.
  char numbers[80];
  std::snprintf(numbers, sizeof numbers, ",%" PRIu32 ",%" PRId32 ",%" PRId32 ",%" PRIu32 ",%" PRIu32, e.c2Rate,
                e.volume, e.bits, e.loopStart, e.loopEnd);
  return name + "," + e.file + numbers;
}

bool fileFieldFits(const std::string& file) { return file.find_first_of(",;=") == std::string::npos; }

std::string withFileField(const std::string& line, const std::string& file) {
  size_t first = line.find(',');
  std::string name = first == std::string::npos ? line : line.substr(0, first);
  // With "x" as the new file, "a,b,22050" becomes "a,x,22050"; without a second comma the line
  // ends after the new field.
  size_t second = first == std::string::npos ? std::string::npos : line.find(',', first + 1);
  return name + "," + file + (second == std::string::npos ? "" : line.substr(second));
}

std::string samplePath(const std::string& file, const std::string& instrumentDirectory) {
  if (file.find('/') != std::string::npos || instrumentDirectory.empty()) return file;
  if (instrumentDirectory.back() == '/') return instrumentDirectory + file;
  return instrumentDirectory + "/" + file;
}

std::string namePart(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string upperExtension(const std::string& path) {
  std::string name = namePart(path);
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return "";
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

std::string withoutExtension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory, so "kits.old/kick" comes back unchanged.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}
