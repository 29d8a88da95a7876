#pragma once
// Pieces the settings dialogs share: placing an input line, and reading the numbers typed into
// one.
#include "ui/input_line.h"

namespace config {

// An input line of `width` cells over `buffer` (maxLength bytes, terminator included).
void placeInputLine(CInputLine& line, int x, int y, int width, int maxLength, char* buffer);

// Reads a number as "%d" would (leading blanks, a sign, decimal digits); false when the text holds
// none.
bool readDecimal(const char* text, long& value);
// Reads a number as "%i" would: decimal, hexadecimal after "0x", octal after a leading 0.
bool readCInteger(const char* text, long& value);

}  // namespace config
