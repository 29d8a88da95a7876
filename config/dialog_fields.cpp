/*
 * Sets up input lines for the dialogs and reads typed numbers through one strtol wrapper, whose
 * callers differ only in base.
 */
#include "config/dialog_fields.h"

#include <cerrno>
#include <cstdlib>

namespace config {

void placeInputLine(CInputLine& line, int x, int y, int width, int maxLength, char* buffer) {
  line.x = x;
  line.y = y;
  line.width = width;
  line.maxLength = maxLength;
  line.text = buffer;
}

namespace {

bool readWith(const char* text, int base, long& value) {
  if (!text) return false;
  char* end = nullptr;
  // An overflow shows only in errno, so it is cleared first; on failure value keeps its old
  // content.
  errno = 0;
  long v = std::strtol(text, &end, base);
  if (end == text || errno == ERANGE) return false;
  value = v;
  return true;
}

}  // namespace

bool readDecimal(const char* text, long& value) { return readWith(text, 10, value); }

bool readCInteger(const char* text, long& value) { return readWith(text, 0, value); }

}  // namespace config
