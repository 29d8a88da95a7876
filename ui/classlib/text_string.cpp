/*
 * Keeps each text as a heap copy with its own length, so bytes after an embedded NUL still count,
 * and gives the string list its ordering. CString's constructors and assignments here all end in
 * the assign overloads, which swap in a new buffer and free the old one; the destructor frees the
 * last.
 */
#include "ui/classlib/text_string.h"

#include <cstring>

CString::CString(const char* text) { assign(text); }

CString::CString(const char* text, std::size_t length) { assign(text, length); }

CString::CString(const CString& other) : CObject(other) { assign(other); }

CString& CString::operator=(const CString& other) {
  if (this != &other) assign(other);
  return *this;
}

CString& CString::operator=(const char* text) {
  assign(text);
  return *this;
}

CString::~CString() { delete[] text_; }

void CString::assign(const char* text) { assign(text, text ? std::strlen(text) : 0); }

void CString::assign(const char* text, std::size_t length) {
  // Copy first: the new text may point into the old one.
  char* copy = new char[length + 1];
  if (text && length) std::memcpy(copy, text, length);
  copy[length] = '\0';
  delete[] text_;
  text_ = copy;
  length_ = text ? length : 0;
}

void CString::assign(const CString& other) {
  if (&other == this) return;
  // A source without a buffer is passed on as such, so text() stays nullptr; the overload below
  // would allocate a one-byte "" instead.
  if (!other.text_) {
    delete[] text_;
    text_ = nullptr;
    length_ = 0;
    return;
  }
  assign(other.text_, other.length_);
}

int CString::equals(const CString& other) const {
  return length_ == other.length_ && std::memcmp(str(), other.str(), length_) == 0;
}

int compareText(const CString& a, const CString& b) {
  const auto* pa = reinterpret_cast<const unsigned char*>(a.str());
  const auto* pb = reinterpret_cast<const unsigned char*>(b.str());
  // The extra byte takes in the terminator: "ab" against "abc" is settled at index 2, where 0 is
  // below 'c'.
  std::size_t common = (a.length() < b.length() ? a.length() : b.length()) + 1;
  for (std::size_t i = 0; i < common; ++i) {
    if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
  }
  // Only texts with embedded NULs get here: the shorter one comes first.
  if (a.length() == b.length()) return 0;
  return a.length() < b.length() ? -1 : 1;
}

namespace {
int compareStringItems(const CObject* a, const CObject* b) {
  return compareText(*static_cast<const CString*>(a), *static_cast<const CString*>(b));
}
}  // namespace

CStringList::CStringList(int owner) : CList(owner, compareStringItems) {}
