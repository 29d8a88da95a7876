#pragma once
// How the terminal front end shows the 16 palette entries (6-bit red, green and blue each): as
// 24-bit colours where the terminal takes them, else as the nearest of the 256-colour set (its
// 6 x 6 x 6 cube and grey ramp), else as the nearest of the terminal's 16 standard colours.
#include <cstdint>
#include <string>

namespace platform {

enum class TerminalColours { sixteen, indexed256, trueColour };

// From COLORTERM ("truecolor" or "24bit") and TERM (a name holding "256color"); either may be
// nullptr.
TerminalColours terminalColoursFor(const char* term, const char* colorterm);

// The SGR parameters (without "\x1b[" and "m") that show a 6-bit colour as foreground or
// background, for example "38;2;255;255;255", "48;5;231" or "97".
std::string colourParameters(TerminalColours mode, uint8_t red, uint8_t green, uint8_t blue, bool background);

// Index 0..15 of the standard colour nearest to a 6-bit colour, in the adapter's order (1 blue,
// 4 red, 8..15 the bright ones).
int nearestStandardColour(uint8_t red, uint8_t green, uint8_t blue);
// Index 16..255 of the 256-colour set nearest to a 6-bit colour.
int nearestIndexedColour(uint8_t red, uint8_t green, uint8_t blue);

}  // namespace platform
