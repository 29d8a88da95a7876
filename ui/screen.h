#pragma once
// Direct output into the text screen, the text cursor, the keyboard and the mouse driver: the
// lowest layer of the window environment. Coordinates are cells (column, row) from the top left;
// rectangles are inclusive; attributes are background x 16 + foreground. Drawing is plain writes
// into the cell array (clipped at the screen's edges) and does not hide the mouse pointer itself:
// callers bracket drawing with mouseHide and mouseShow.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/mouse.h"

// --- Screen output ---------------------------------------------------------------------------

// Writes text in attr from (x, y). A line feed continues on the next row at column x and is not
// drawn. At most width characters are written; when width is not -1 the rest of the width is
// filled with blanks in attr; -1 writes the whole text and pads nothing; 0 writes nothing.
void writeText(int x, int y, uint8_t attr, std::string_view text, int width);
// As writeText, but each "~" swaps between attr and hotAttr and is not drawn ("~O~k" shows O in
// hotAttr); no line-feed handling; the filling blanks use attr.
void writeLabel(int x, int y, uint8_t attr, uint8_t hotAttr, std::string_view text, int width);
void fillArea(int x1, int y1, int x2, int y2, uint8_t attr, uint8_t ch);

// Save buffer: three words (byte offset of the top-left cell in the text memory, width, height),
// then width x height cells row by row. saveAreaBytes gives the size the caller allocates.
size_t saveAreaBytes(int x1, int y1, int x2, int y2);
void saveArea(int x1, int y1, int x2, int y2, uint16_t* buffer);
void restoreArea(const uint16_t* buffer);

// For count cells from (x, y) on one row: cell = (cell AND keepMask) XOR value. Mask 0x00FF with
// attr x 256 recolours; mask 0xF000 with a character draws it black on the old background.
void changeCells(int x, int y, int count, uint16_t keepMask, uint16_t value);

// Frame styles: 0 double line, 1 single line, 2 double with tees, 3 style 2 with a title, 4..7
// the program's own glyphs 1..32.
void drawFrame(int x1, int y1, int x2, int y2, uint8_t attr, int style);
// Darkens the shadow of a window at (x1, y1)..(x2, y2): the row below from x1 + 2 and the two
// columns to the right from y1 + 1.
void drawShadow(int x1, int y1, int x2, int y2);
void drawSeparator(int x, int y, int width, uint8_t attr);

int labelLength(std::string_view text);
// The hot key of a label: the character after the first single "~", upper-cased; 0 when none.
char hotKeyOf(std::string_view label);
// Alt-letter key code of an upper-case letter (German layout table), 0 otherwise.
uint16_t altKeyOf(char letter);
// The Alt key code of a label's hot key, letters and digits alike ("C-~2~ Speed"); 0 when none.
uint16_t labelHotKey(std::string_view label);
void textExtent(std::string_view text, int& width, int& lines);

// --- Cursor ----------------------------------------------------------------------------------

// The shape in units of the 14-line cell minus 6: (6, 7) is the underline, (1, 7) the lower block.
// The setup program addresses the cursor through the video BIOS instead (lines as given, off by
// start 0x11 end 0x10); it sets cursorUsesBiosService at start.
extern bool cursorUsesBiosService;
extern int16_t cursorShowCount;
void setCursorShape(int start, int end);
void getCursorShape(int& start, int& end);
void showCursor();
void hideCursor();
void setCursorPos(int x, int y);

// --- Keyboard --------------------------------------------------------------------------------

// 1 when a key is waiting. Also lets the front end take its input and present the screen.
int keyPressed();
// Waits for a key and returns its code: ASCII for character keys, scan code x 256 for others.
uint16_t readKey();

// --- Mouse -----------------------------------------------------------------------------------

extern bool mouseInitialised;
extern bool mouseSwapButtons;  // MouseButtonSwap; read by the event layer

int mouseReset();
void mouseShow();
void mouseHide();
unsigned mouseButtons(int& px, int& py);
void mouseSetPos(int px, int py);
void mouseSetRange(int x1, int y1, int x2, int y2);
void mouseSetSensitivity(int horizontal, int vertical, int threshold);
// Installs a handler (with the object it works on) and returns the previous one with its mask,
// which it also remembers; mouseRestoreHandler puts the remembered one back, mouseSetHandler a
// given one.
platform::MouseHandler mouseInstallHandler(platform::MouseHandlerFunction handler, void* user,
                                           unsigned mask);
void mouseRestoreHandler();
void mouseSetHandler(const platform::MouseHandler& handler);

// --- Video mode ------------------------------------------------------------------------------

// 25 restores the standard 80 x 25 screen; any other value the 132 x 34 screen. Both reload the
// font and the palette, as a mode set did.
void setTextMode(int lines);
