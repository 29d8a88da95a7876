#pragma once
// How the terminal shows a cell's character: code page 437 as Unicode, and a glyph the program has
// rewritten as the nearest block or box character (or a Braille pattern for sparse pictures such
// as the oscilloscope).
#include <cstdint>

namespace platform {

// The code point to show for a glyph of 14 rows that is no longer the code page's own picture.
uint32_t nearestCharacterOf(const uint8_t* rows);

}  // namespace platform
