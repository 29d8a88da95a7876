/*
 * Answers path questions with "/" as the only separator, and changes or compares case for ASCII
 * letters alone, leaving other bytes as they are.
 */
#include "ui/dos_services.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

std::string currentDrive() { return std::string(); }

std::string currentDirectory(char) {
  // With an error code a failure, such as a deleted directory, does not throw but yields "/".
  std::error_code error;
  std::string path = std::filesystem::current_path(error).string();
  if (error || path.empty()) return "/";
  if (path.back() != '/') path += '/';
  return path;
}

int firstDrive() { return -1; }
int nextDrive() { return -1; }

// The view points into path and is valid only as long as that text.
std::string_view fileNameOf(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view fileExtension(std::string_view name) {
  std::string_view last = fileNameOf(name);
  size_t dot = last.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : last.substr(dot + 1);
}

char* upperCase(char* text) {
  for (char* p = text; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = char(*p - 32);
  return text;
}

std::string& upperCase(std::string& text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return text;
}

int compareNoCase(std::string_view a, std::string_view b) {
  auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : int(c); };
  // The shorter text counts as followed by 0, so "ab" against "abc" gives 0 - 99 = -99.
  size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int ca = i < a.size() ? fold(a[i]) : 0, cb = i < b.size() ? fold(b[i]) : 0;
    if (ca != cb) return ca - cb;
  }
  return 0;
}
