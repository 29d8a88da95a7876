/*
 * Holds the emulated text display in file-level globals: cells, two glyph sets, palette, cursor
 * and Scroll Lock. Font and palette are filled on first use, and their generation counters rise
 * with each change so that a reader can tell when its copy is stale. Cells are written directly
 * through a pointer and have no such counter.
 */
#include "platform/text_screen.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/console_font.h"

namespace platform {

namespace {

int gColumns = 132;
int gRows = 34;
// 0x0720 is a space with attribute 0x07. The size must match gColumns and gRows, since cells can
// be used before any screenSetMode.
std::vector<uint16_t> gCells(132 * 34, 0x0720);

// Both sets share one original, which fontGlyphIsOriginal compares against.
struct FontMemory {
  bool loaded = false;
  uint8_t glyphs[2][256][14];
  uint8_t original[256][14];
  uint32_t generation = 1;
};
FontMemory gFont;

// The standard 16 colours as the DAC holds them after a mode set.
const uint8_t kDefaultPalette[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
uint8_t gPalette[16][3];
bool gPaletteReady = false;
uint32_t gPaletteGeneration = 1;

TextCursor gCursor;
bool gScrollLock = false;

FontMemory& font() {
  if (!gFont.loaded) fontReset();
  return gFont;
}

void paletteReady() {
  if (!gPaletteReady) paletteReset();
}

}  // namespace

void screenSetMode(int columns, int rows) {
  gColumns = std::clamp(columns, 1, 255);
  gRows = std::clamp(rows, 1, 255);
  // This may move the storage, so a pointer from an earlier screenCells call must be fetched
  // again.
  gCells.assign(size_t(gColumns) * gRows, 0x0720);
  gCursor = TextCursor();
}

int screenColumns() { return gColumns; }
int screenRows() { return gRows; }
uint16_t* screenCells() { return gCells.data(); }

// The masks wrap the arguments into the array: set 2 reads set 0 and code 256 reads code 0.
const uint8_t* fontGlyph(int set, int code) { return font().glyphs[set & 1][code & 0xFF]; }

void fontSetGlyph(int set, int code, const uint8_t* rows) {
  FontMemory& f = font();
  std::memcpy(f.glyphs[set & 1][code & 0xFF], rows, 14);
  ++f.generation;
}

bool fontGlyphIsOriginal(int set, int code) {
  FontMemory& f = font();
  return std::memcmp(f.glyphs[set & 1][code & 0xFF], f.original[code & 0xFF], 14) == 0;
}

void fontReset() {
  ConsoleFont console;
  // Set before loading, so an unreadable console font leaves blank glyphs and is not retried at
  // each access; only another fontReset tries again.
  gFont.loaded = true;
  if (!loadConsoleFont(consoleFontPath(), console) || !buildCp437Set(console, gFont.original))
    std::memset(gFont.original, 0, sizeof gFont.original);
  std::memcpy(gFont.glyphs[0], gFont.original, sizeof gFont.original);
  std::memcpy(gFont.glyphs[1], gFont.original, sizeof gFont.original);
  ++gFont.generation;
}

uint32_t fontGeneration() { return font().generation; }

void paletteSet(int index, uint8_t red, uint8_t green, uint8_t blue) {
  // The defaults must be in place first, or the next paletteGet would load them over this entry.
  paletteReady();
  uint8_t* e = gPalette[index & 15];
  // Keeps the low six bits, so 64 becomes 0 rather than 63.
  e[0] = red & 63;
  e[1] = green & 63;
  e[2] = blue & 63;
  ++gPaletteGeneration;
}

void paletteGet(int index, uint8_t& red, uint8_t& green, uint8_t& blue) {
  paletteReady();
  const uint8_t* e = gPalette[index & 15];
  red = e[0];
  green = e[1];
  blue = e[2];
}

void paletteReset() {
  std::memcpy(gPalette, kDefaultPalette, sizeof gPalette);
  gPaletteReady = true;
  ++gPaletteGeneration;
}

// Unlike fontGeneration, this does not fill anything: the first paletteGet may itself raise the
// count.
uint32_t paletteGeneration() { return gPaletteGeneration; }

void cursorSetPosition(int x, int y) {
  gCursor.x = x;
  gCursor.y = y;
}

void cursorSetLines(int startLine, int endLine, bool on) {
  gCursor.startLine = startLine;
  gCursor.endLine = endLine;
  gCursor.on = on;
}

const TextCursor& cursorState() { return gCursor; }

bool scrollLockOn() { return gScrollLock; }
void setScrollLock(bool on) { gScrollLock = on; }

}  // namespace platform
