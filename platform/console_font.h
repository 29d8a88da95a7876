#pragma once
// The 8 x 14 console font and the code page 437 picture of every character code.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Unicode code point of each code page 437 character (0 is shown as a blank, 1..31 and 127 are
// the graphic characters of the text screen).
uint32_t cp437ToUnicode(uint8_t code);
// The code page 437 code of a Unicode code point, or -1 when the code page lacks it.
int unicodeToCp437(uint32_t codePoint);

// A PSF font with its Unicode table: glyphs of `height` bytes (8 pixels wide).
struct ConsoleFont {
  int height = 0;
  std::vector<uint8_t> glyphs;                     // count * height bytes
  std::vector<std::pair<uint32_t, int>> unicode;   // code point -> glyph index, sorted
  int glyphOf(uint32_t codePoint) const;           // -1 when the font lacks it
};

// Reads a PSF1 or PSF2 file, gzip-compressed or plain. Returns false (and leaves font empty) for
// a missing, truncated or malformed file.
bool loadConsoleFont(const std::string& path, ConsoleFont& font);
// Where the console font lives: $KORVAN_FONT when set, else the 8 x 14 font of the console font
// package.
std::string consoleFontPath();

// Fills 256 glyphs of 14 rows with code page 437 taken from the font through its Unicode table;
// the few characters the font lacks fall back to near equivalents or to pictures of our own.
// Returns false when the font is not 14 rows high (the glyphs are then blank).
bool buildCp437Set(const ConsoleFont& font, uint8_t (*glyphs)[14]);

}  // namespace platform
