#pragma once
// Profile (INI) files: sections of key=value lines read into memory, typed lookups with
// defaults, changes, and a write-back that keeps comments, blank lines, unknown keys and the
// order of the file.
//
// Syntax: a line starting with "[" opens a section named up to the first "]". Any other line is
// split at the first ";" outside double quotes (the rest is its comment), then at the first "="
// outside double quotes into key and value. A quote preceded by a backslash does not switch the
// quoted state; quotes stay part of the text. Trailing white space is cut from the value (or from
// the text of a line without "="); keys are not trimmed. Lines before the first section belong
// to an unnamed leading section that is never written with a header.
//
// Lines are at most 255 characters; a longer line is read as several lines. Files with CR LF
// line ends are read as if the CR were not there and are written back with CR LF.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/classlib/list.h"
#include "ui/classlib/text_string.h"

// Longest line read as one.
inline constexpr std::size_t kMaxProfileLine = 255;

// DOS error numbers the profile reports.
inline constexpr int kProfileFileNotFound = 2;
inline constexpr int kProfilePathNotFound = 3;
inline constexpr int kProfileAccessDenied = 5;
inline constexpr int kProfileNotEnoughMemory = 8;
inline constexpr int kProfileWriteFault = 29;
inline constexpr int kProfileReadFault = 30;

class CProfile : public CObject {
 public:
  // How the text of a profile reaches the disk: the file `path` stands for becomes `bytes` whole
  // or stays as it was; 0 or a DOS error number (3 when the directory is missing). The class
  // library knows no files of its own: the program gives the save it makes everywhere
  // (platform::saveWholeFile, which keeps the file's mode, owner and links).
  using Writer = int (*)(const std::string& path, const std::string& bytes);

  // Internal name of the unnamed leading section.
  static constexpr const char* kDummySection = "CProfile_Dummy_Section";
  // Larger files are not profiles; they are refused (and never overwritten) rather than loaded
  // line by line into memory.
  static constexpr std::uintmax_t kMaxFileSize = 2u * 1024 * 1024;

  // Loads the file unless the name is empty or nullptr. An existing file is found whatever the
  // case of its name, and saves go to the file that was found.
  explicit CProfile(const char* fileName);
  // Saves first when anything was set.
  ~CProfile() override;
  CProfile(const CProfile&) = delete;
  CProfile& operator=(const CProfile&) = delete;

  // 0, or the error number of the failed open (2 when the file does not exist).
  int openError() const { return openError_; }
  const CString& fileName() const { return fileName_; }
  int modified() const { return modified_; }

  // Decimal, or hexadecimal after "0x"; the default when the section or key is missing, the key
  // has no (or an empty) value, or the value is not a 32-bit number.
  int32_t getLong(const char* section, const char* key, int32_t def) const;
  // 1 for "true", 0 for "false", -1 for any other value; the default when missing.
  int getBool(const char* section, const char* key, int def) const;
  // The value text (valid until the next change), or the default when missing or empty.
  const char* getString(const char* section, const char* key, const char* def) const;

  // Creates the section at the end when needed; replaces the value of an existing key=value
  // line, or appends key=value, the key alone (value nullptr) or a raw text line (key nullptr).
  // A nullptr section means the unnamed leading section.
  void setString(const char* section, const char* key, const char* value);
  void setLong(const char* section, const char* key, int32_t n);
  // "false" for 0, "true" for 1, "?" for anything else.
  void setBool(const char* section, const char* key, int b);
  // Removes the first key=value or text line named key; 1 when one was removed.
  int deleteKey(const char* section, const char* key);
  // Renames the first key=value or text line named key where it stands (a text line is then
  // the new text); 1 when one was found.
  int replaceKey(const char* section, const char* key, const char* newKey);

  // Enumeration of the keys and text lines of one section, in file order.
  int selectSection(const char* name);
  int nextKey(CString& out);
  int nextKey(std::string& out);
  // The same enumeration by whole lines: the key, "=" and the value when it has one, ";" and the
  // comment when it has one (help texts may hold either).
  int nextLine(std::string& out);

  // Writes the file when modified (through the writer) and returns 0, or the error number,
  // leaving the profile modified.
  int save();
  // Writes the whole profile (modified or not) to another file, which it is then the profile of:
  // how a first save starts from a file read elsewhere (the installed defaults) and keeps all of
  // it. Returns 0 or the error number.
  int saveAs(const char* fileName);
  // Forgets that anything was set, so that destruction writes nothing.
  void discardChanges() { modified_ = 0; }
  // The save of this profile; without one, save() and saveAs() refuse (5) and write nothing.
  void setWriter(Writer writer) { writer_ = writer; }

 private:
  class Section;
  class Line;

  void load();
  void addLine(Section* section, const char* text, std::size_t length);
  Section* findSection(const char* name) const;
  Section* sectionFor(const char* name);
  static Line* findKey(const Section* section, const char* key);
  const Line* findValue(const char* section, const char* key) const;
  std::string text() const;

  CString fileName_;
  std::string path_;  // the file really read and written
  CList sections_{1};
  int modified_ = 0;
  int openError_ = 0;
  bool crlf_ = false;
  // A file that exists but could not be read is never overwritten.
  bool unsafeToSave_ = false;
  Writer writer_ = nullptr;
  Section* selected_ = nullptr;
  int enumPosition_ = 0;
};
