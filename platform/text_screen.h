#pragma once
// The text screen as the video adapter held it: a cell array (character code in the low byte,
// attribute in the high byte), two character sets of 256 glyphs of 8 x 14 pixels (attribute bit 3
// selects the second), a palette of 16 colours of 6-bit RGB and the hardware cursor. Everything
// above draws by writing cells; a front end (front_end.h) presents the array. Single-threaded:
// only the main thread touches it.
#include <cstdint>

namespace platform {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 14;

// Re-initialises the cell array (blanks in light grey on black) with the given size. This is what
// "setting a video mode" does here.
void screenSetMode(int columns, int rows);
int screenColumns();
int screenRows();
// The cells, row by row, screenColumns() per row.
uint16_t* screenCells();
inline uint16_t& screenCellAt(int x, int y) { return screenCells()[y * screenColumns() + x]; }

// Font memory. Both sets start as code page 437 from the console font (console_font.h); a glyph is
// 14 bytes, one per pixel row, bit 7 the leftmost pixel.
const uint8_t* fontGlyph(int set, int code);
void fontSetGlyph(int set, int code, const uint8_t* rows);
// True while the glyph still holds the code page 437 picture it started with.
bool fontGlyphIsOriginal(int set, int code);
// Reloads both sets from the console font (or blank glyphs when it cannot be read).
void fontReset();
// Counts every glyph change, so that a front end knows when to redraw.
uint32_t fontGeneration();

// Palette: 16 entries of 6-bit red, green and blue (0..63), the standard colours at start.
void paletteSet(int index, uint8_t red, uint8_t green, uint8_t blue);
void paletteGet(int index, uint8_t& red, uint8_t& green, uint8_t& blue);
void paletteReset();
uint32_t paletteGeneration();

// The hardware cursor: cell position and the scan lines it covers (0..13 within the cell; start
// above end shows nothing), and whether it is switched on.
struct TextCursor {
  int x = 0;
  int y = 0;
  int startLine = 12;
  int endLine = 13;
  bool on = false;
};
void cursorSetPosition(int x, int y);
void cursorSetLines(int startLine, int endLine, bool on);
const TextCursor& cursorState();

// The Scroll Lock state, toggled by the front ends (the window by its Scroll Lock key, the terminal
// by a key of its own).
bool scrollLockOn();
void setScrollLock(bool on);

}  // namespace platform
