#pragma once
// The few DOS services the window environment used, as they map onto Linux: there are no drive
// letters (the current drive is empty and the drive enumeration finds nothing), paths use "/".
#include <string>
#include <string_view>

// The current drive as "letter:" — empty here, as there are no drives.
std::string currentDrive();
// The current directory with a closing "/" ("/" alone for the root); driveLetter is ignored.
std::string currentDirectory(char driveLetter = 0);
// Drive numbers (0 = A) of the drives that exist, -1 at the end: there are none.
int firstDrive();
int nextDrive();
// The text after the last "/" (the whole path when there is none).
std::string_view fileNameOf(std::string_view path);
// The text after the last "." that stands after the last "/"; empty when the name has no ".".
std::string_view fileExtension(std::string_view name);
// a..z to A..Z in place; returns the text.
char* upperCase(char* text);
std::string& upperCase(std::string& text);
// Compares with A..Z folded to a..z: the difference of the first differing pair, 0 when equal.
int compareNoCase(std::string_view a, std::string_view b);
