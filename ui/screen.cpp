/*
 * Provides the drawing, cursor, keyboard, mouse and video mode calls on top of the platform layer.
 * The screen is an array of 16-bit cells, with the attribute in the high byte and the character in
 * the low one. The drawing functions test each cell against the screen size, so a shape may hang
 * over an edge. The cursor's shape and show count are kept here and sent to the platform when they
 * take effect; the mouse calls mostly pass straight through.
 */
#include "ui/screen.h"

#include <algorithm>
#include <cstring>

#include "platform/front_end.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/text_screen.h"

using platform::screenColumns;
using platform::screenRows;

namespace {

bool onScreen(int x, int y) { return x >= 0 && y >= 0 && x < screenColumns() && y < screenRows(); }

void putCell(int x, int y, uint8_t attr, uint8_t ch) {
  if (onScreen(x, y)) platform::screenCellAt(x, y) = uint16_t(attr << 8 | ch);
}

// Each row lists the pieces in the order drawFrame reads them: top left, top, top right, left
// side, right side, bottom left, bottom, bottom right.
const uint8_t kFrames[4][8] = {
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC},
    {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9},
    {0xC9, 0xCB, 0xBB, 0xCC, 0xB9, 0xC8, 0xCA, 0xBC},
    {0xD6, 0xC4, 0xB7, 0xCC, 0xB9, 0xC8, 0xCA, 0xBC},
};

}  // namespace

// A negative width writes the whole text without padding; a positive one cuts or pads with blanks.
// The width counts characters over all lines together: "ab\ncd" with width 6 puts ab on one row,
// and cd plus two blanks on the next.
void writeText(int x, int y, uint8_t attr, std::string_view text, int width) {
  if (width == 0) return;
  int limit = width < 0 ? int(text.size()) : width;
  int col = x, written = 0;
  for (size_t i = 0; i < text.size() && written < limit; ++i) {
    if (text[i] == '\n') {
      ++y;
      col = x;
      continue;
    }
    putCell(col++, y, attr, uint8_t(text[i]));
    ++written;
  }
  for (; written < limit && width > 0; ++written) putCell(col++, y, attr, ' ');
}

// A tilde takes no cell and swaps the two attributes, so "~O~pen" shows O in hotAttr and pen in
// attr. Padding uses attr even if a tilde was left open.
void writeLabel(int x, int y, uint8_t attr, uint8_t hotAttr, std::string_view text, int width) {
  if (width == 0) return;
  int limit = width < 0 ? int(text.size()) : width;
  int col = x, written = 0;
  uint8_t current = attr, other = hotAttr;
  for (size_t i = 0; i < text.size() && written < limit; ++i) {
    if (text[i] == '~') {
      std::swap(current, other);
      continue;
    }
    putCell(col++, y, current, uint8_t(text[i]));
    ++written;
  }
  for (; written < limit && width > 0; ++written) putCell(col++, y, attr, ' ');
}

void fillArea(int x1, int y1, int x2, int y2, uint8_t attr, uint8_t ch) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) putCell(x, y, attr, ch);
}

// Two bytes for each cell plus six for the header of three words: an area of 10 by 3 needs 66
// bytes.
size_t saveAreaBytes(int x1, int y1, int x2, int y2) {
  int w = std::max(0, x2 - x1 + 1), h = std::max(0, y2 - y1 + 1);
  return size_t(w) * h * 2 + 6;
}

// Cells outside the screen are kept as blanks in the buffer and not written back, so that a window
// near the edge (its shadow) saves and restores cleanly.
void saveArea(int x1, int y1, int x2, int y2, uint16_t* buffer) {
  int w = std::max(0, x2 - x1 + 1), h = std::max(0, y2 - y1 + 1);
  // The header holds the byte offset of the top left cell, then the width and height. At 80
  // columns, x1 = 5 and y1 = 2 give (160 + 5) * 2 = 330.
  buffer[0] = uint16_t((y1 * screenColumns() + x1) * 2);
  buffer[1] = uint16_t(w);
  buffer[2] = uint16_t(h);
  uint16_t* out = buffer + 3;
  for (int y = y1; y < y1 + h; ++y)
    for (int x = x1; x < x1 + w; ++x) *out++ = onScreen(x, y) ? platform::screenCellAt(x, y) : 0x0720;
}

void restoreArea(const uint16_t* buffer) {
  int cols = screenColumns();
  // The position is worked out from the current column count, so the screen must be as wide as it
  // was when saved. At 80 columns an offset of -150 is cell -75, which gives x1 = 5 and y1 = -1.
  int cell = int(int16_t(buffer[0])) / 2;
  // The offset word is signed here because a rectangle may start left of or above the screen.
  int x1 = ((cell % cols) + cols) % cols, y1 = (cell - x1) / cols;
  int w = buffer[1], h = buffer[2];
  const uint16_t* in = buffer + 3;
  // The read pointer also advances over cells that are off the screen, which keeps it in step with
  // what saveArea stored.
  for (int y = y1; y < y1 + h; ++y)
    for (int x = x1; x < x1 + w; ++x, ++in)
      if (onScreen(x, y)) platform::screenCellAt(x, y) = *in;
}

// Bits outside keepMask are cleared and value is then flipped in. A mask of 0x00FF with 0x4500
// sets the attribute to 0x45; a mask of 0xFFFF makes a change that the same call undoes.
void changeCells(int x, int y, int count, uint16_t keepMask, uint16_t value) {
  for (int i = 0; i < count; ++i)
    if (onScreen(x + i, y)) {
      uint16_t& c = platform::screenCellAt(x + i, y);
      c = uint16_t((c & keepMask) ^ value);
    }
}

void drawFrame(int x1, int y1, int x2, int y2, uint8_t attr, int style) {
  uint8_t f[8];
  if (style >= 0 && style < 4) {
    std::memcpy(f, kFrames[style], 8);
  } else {
    // Style 5 gives base 9 and so glyphs 9 to 16. A style outside 0 to 7 is clamped, so a negative
    // one draws as style 4.
    int base = 1 + (std::clamp(style, 4, 7) - 4) * 8;  // styles 4..7 use glyphs 1..32 in order
    for (int i = 0; i < 8; ++i) f[i] = uint8_t(base + i);
  }
  putCell(x1, y1, attr, f[0]);
  for (int x = x1 + 1; x < x2; ++x) {
    putCell(x, y1, attr, f[1]);
    putCell(x, y2, attr, f[6]);
  }
  putCell(x2, y1, attr, f[2]);
  for (int y = y1 + 1; y < y2; ++y) {
    putCell(x1, y, attr, f[3]);
    putCell(x2, y, attr, f[4]);
  }
  putCell(x2, y2, attr, f[7]);
  putCell(x1, y2, attr, f[5]);
}

// The shadow's attribute 0x08 selects the second character set. A character shown from the first
// set whose glyph differs there (the scope draws into codes 128..223 of the second set, among them
// the frame lines) would turn into that picture, so it becomes a blank instead.
static bool keepsPictureInShadow(uint16_t cell) {
  uint8_t ch = uint8_t(cell & 0xFF);
  if (ch == 219) return false;
  // The cell already shows its picture from the second set, so darkening does not change the
  // glyph.
  if (cell & 0x0800) return true;
  return std::memcmp(platform::fontGlyph(0, ch), platform::fontGlyph(1, ch), platform::kGlyphHeight) == 0;
}

// Darkens one row below the rectangle and two columns to its right, so whoever saves the
// background must include that margin. The row stops at x2 because the columns cover the corner.
void drawShadow(int x1, int y1, int x2, int y2) {
  auto darken = [](int x, int y) {
    if (!onScreen(x, y)) return;
    uint16_t& c = platform::screenCellAt(x, y);
    c = uint16_t(0x0800 | (keepsPictureInShadow(c) ? c & 0xFF : ' '));
  };
  for (int x = x1 + 2; x <= x2; ++x) darken(x, y2 + 1);
  for (int y = y1 + 1; y <= y2 + 1; ++y) {
    darken(x2 + 1, y);
    darken(x2 + 2, y);
  }
}

void drawSeparator(int x, int y, int width, uint8_t attr) {
  if (width <= 2) return;
  putCell(x, y, attr, 0xC3);
  for (int i = 1; i < width - 1; ++i) putCell(x + i, y, attr, 0xC4);
  putCell(x + width - 1, y, attr, 0xB4);
}

// Matches the number of cells writeLabel fills for the same text, as both leave out every tilde.
int labelLength(std::string_view text) {
  return int(text.size() - std::count(text.begin(), text.end(), '~'));
}

// Returns the character after the first single tilde, in upper case: "E~x~it" gives X. The result
// is 0 if there is none or the tilde ends the label.
char hotKeyOf(std::string_view label) {
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] != '~') continue;
    if (i + 1 < label.size() && label[i + 1] == '~') {
      ++i;  // a doubled tilde is skipped as a pair
      continue;
    }
    if (i + 1 >= label.size()) return 0;
    char c = label[i + 1];
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
  }
  return 0;
}

uint16_t altKeyOf(char letter) { return platform::altLetterCode(letter); }

uint16_t labelHotKey(std::string_view label) {
  const char c = hotKeyOf(label);
  return c >= '0' && c <= '9' ? platform::altDigitCode(c) : altKeyOf(c);
}

// An empty text counts as one line of width 0, and "ab\nabcd" gives width 4 and 2 lines.
void textExtent(std::string_view text, int& width, int& lines) {
  width = 0;
  lines = 1;
  int run = 0;
  for (char c : text) {
    if (c == '\n') {
      ++lines;
      run = 0;
    } else {
      width = std::max(width, ++run);
    }
  }
}

// --- Cursor ----------------------------------------------------------------------------------

bool cursorUsesBiosService = false;
// The cursor is visible while this is above zero. It may go negative, and then it takes as many
// more calls of showCursor to bring it back.
int16_t cursorShowCount = 0;

namespace {

int gCursorStart = 6, gCursorEnd = 7;

// What the hardware gets: CRT controller lines are the shape + 6; the BIOS service takes the lines
// as they are.
void programCursor() {
  bool on = cursorShowCount > 0;
  if (cursorUsesBiosService)
    platform::cursorSetLines(gCursorStart, gCursorEnd, on);
  else
    platform::cursorSetLines(gCursorStart + 6, gCursorEnd + 6, on);
}

}  // namespace

void setCursorShape(int start, int end) {
  gCursorStart = start;
  gCursorEnd = end;
  // The BIOS variant leaves a hidden cursor alone; the controller variant always writes the
  // registers, with the off bit while hidden.
  if (!cursorUsesBiosService || cursorShowCount >= 1) programCursor();
}

void getCursorShape(int& start, int& end) {
  start = gCursorStart;
  end = gCursorEnd;
}

// Only the step from 0 to 1 reaches the hardware, so nested pairs of hide and show cost nothing.
void showCursor() {
  if (++cursorShowCount == 1) programCursor();
}

void hideCursor() {
  if (--cursorShowCount == 0) programCursor();
}

void setCursorPos(int x, int y) { platform::cursorSetPosition(x, y); }

// --- Keyboard --------------------------------------------------------------------------------

int keyPressed() {
  platform::pollInput();
  return platform::keyQueueEmpty() ? 0 : 1;
}

uint16_t readKey() {
  while (!keyPressed()) platform::waitForInput();
  uint16_t word = platform::keyQueuePop();
  uint8_t ascii = uint8_t(word & 0xFF);
  // Plain characters come back as their code alone; keys without one keep the scan code in the
  // high byte. A low byte of 0xE0 with a scan code is reduced to the same form, so 0x48E0 becomes
  // 0x4800, while 0xE0 with no scan code is an ordinary character.
  if (ascii == 0) return word;
  if (ascii == 0xE0 && (word >> 8) != 0) return uint16_t(word & 0xFF00);
  return ascii;
}

// --- Mouse -----------------------------------------------------------------------------------

bool mouseInitialised = false;
bool mouseSwapButtons = false;

namespace {
platform::MouseHandler gPreviousHandler;
}

int mouseReset() {
  int buttons = platform::mouseDriverReset();
  mouseInitialised = true;
  return buttons;
}

void mouseShow() { platform::mouseDriverShow(); }
void mouseHide() { platform::mouseDriverHide(); }
unsigned mouseButtons(int& px, int& py) { return platform::mouseDriverState(px, py); }
void mouseSetPos(int px, int py) { platform::mouseDriverSetPosition(px, py); }
void mouseSetRange(int x1, int y1, int x2, int y2) { platform::mouseDriverSetRange(x1, y1, x2, y2); }
void mouseSetSensitivity(int horizontal, int vertical, int threshold) {
  platform::mouseDriverSetSensitivity(horizontal, vertical, threshold);
}

platform::MouseHandler mouseInstallHandler(platform::MouseHandlerFunction handler, void* user,
                                           unsigned mask) {
  // Only one earlier handler is remembered. Code that nests installs must keep the returned value
  // and put it back with mouseSetHandler.
  gPreviousHandler = platform::mouseDriverExchangeHandler({handler, user, mask});
  return gPreviousHandler;
}

void mouseRestoreHandler() { platform::mouseDriverSetHandler(gPreviousHandler); }
void mouseSetHandler(const platform::MouseHandler& handler) { platform::mouseDriverSetHandler(handler); }

// --- Video mode ------------------------------------------------------------------------------

void setTextMode(int lines) {
  // Any value other than 25 selects the mode of 132 columns by 34 rows.
  if (lines == 25)
    platform::screenSetMode(80, 25);
  else
    platform::screenSetMode(132, 34);
  platform::fontReset();
  platform::paletteReset();
  // Sends the remembered cursor shape and visibility again, so they also hold in the new mode.
  programCursor();
}
