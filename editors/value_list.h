#pragma once
// Value lists (help lists read from korvan.hlp, which also pick effects and sub-commands) and the
// decimal input box.
#include <cstdint>

// What valueList and decimalInputBox give for Escape (and valueList for a missing topic).
inline constexpr int32_t kNoValue = 0x8000;

// Shows the lines of the topic's section of korvan.hlp in the current directory; returns the
// index of the chosen line (0 = first) or kNoValue.
int valueList(const char* topic);
// The help file valueList reads; "korvan.hlp" unless a caller (a test) names another.
void setHelpFilePath(const char* path);

// A framed prompt with an input line of at most 6 characters holding `start` (empty for 0).
// Returns the number typed (text that is not a number gives 0) or kNoValue for Escape. Since a
// typed 32768 is kNoValue too, `cancelled` (when given) says which it was.
int32_t decimalInputBox(const char* prompt, int32_t start, bool* cancelled = nullptr);
