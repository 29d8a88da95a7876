#pragma once
// The environment's string object and the sorted list of strings that list boxes keep their
// lines in.
#include <cstddef>

#include "ui/classlib/list.h"

class CString : public CObject {
 public:
  // Empty, holding no text at all: text() is nullptr.
  CString() = default;
  // Copies the text; nullptr gives the empty string.
  CString(const char* text);  // NOLINT(google-explicit-constructor): strings convert freely
  // Copies exactly `length` bytes (which may include NULs, as binary garbage in a file can).
  CString(const char* text, std::size_t length);
  CString(const CString& other);
  CString& operator=(const CString& other);
  CString& operator=(const char* text);
  ~CString() override;

  void assign(const char* text);
  void assign(const char* text, std::size_t length);
  void assign(const CString& other);

  // nullptr for the empty string made from nothing.
  const char* text() const { return text_; }
  // Never nullptr: "" stands in for the string made from nothing.
  const char* str() const { return text_ ? text_ : ""; }
  std::size_t length() const { return length_; }
  bool empty() const { return length_ == 0; }

  // 1 when both texts are byte for byte equal, terminator included.
  int equals(const CString& other) const;
  int notEquals(const CString& other) const { return !equals(other); }
  bool operator==(const CString& other) const { return equals(other); }

 private:
  char* text_ = nullptr;
  std::size_t length_ = 0;
};

// Byte order of two texts compared as unsigned bytes up to and including the terminator.
int compareText(const CString& a, const CString& b);

// A list of CString items ordered by compareText.
class CStringList : public CList {
 public:
  explicit CStringList(int owner = 1);
  CString* stringAt(int i) const { return static_cast<CString*>(at(i)); }
  CString* currentString() const { return static_cast<CString*>(current()); }
  // Appends a new copy of the text (the list should be owner).
  int append(const char* text) { return CList::append(new CString(text)); }
  using CList::append;
};
