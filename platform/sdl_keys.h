#pragma once
// Keys of the window front end as BIOS codes. Only the left Alt key is Alt: the right one is AltGr
// on many layouts and types characters.
#include <SDL.h>

#include <cstdint>

namespace platform {

// The BIOS code of a key press, or 0 when the key's character arrives as text input (then the
// text gives the code). `swallowText` is set when the press made a code of its own and the text
// input that may follow for it must be ignored.
uint16_t biosCodeOfSdlKey(const SDL_Keysym& keysym, bool& swallowText);
// The BIOS code of one character of text input, 0 when it has none.
uint16_t biosCodeOfText(uint32_t unicode);

}  // namespace platform
