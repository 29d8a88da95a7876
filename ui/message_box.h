#pragma once
// A framed text with a title and a row of buttons; returns the flag of the chosen button.
#include <cstdint>

enum : uint16_t {
  mbOk = 1,
  mbCancel = 2,
  mbYes = 4,
  mbNo = 8,
  mbRetry = 16,
  mbAbort = 32,
  mbIgnore = 64,
};

// The text may hold line feeds. Esc chooses Cancel when the set has it, Ok when the set is Ok
// alone, and nothing otherwise.
int msgBox(const char* text, const char* title, uint16_t buttons, int x = 10, int y = 10);
