#pragma once
// The small name dialog: a title, one input line of a given length, Ok and Cancel. Renaming the
// song and the instruments, naming library groups and entries, and every other short text the
// program asks for go through it.
#include <string>

// Edits `text` (at most maxLength characters). True when closed with Ok or Enter in the input
// line; `text` then holds the new text. False on Escape or Cancel, `text` unchanged.
bool textInputDialog(const char* title, std::string& text, int maxLength);
