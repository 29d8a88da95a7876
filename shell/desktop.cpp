#include "shell/desktop.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/model/song.h"
#include "engine/sound_driver.h"
#include "platform/front_end.h"
#include "platform/text_screen.h"
#include "shell/main_menu.h"
#include "ui/message_box.h"
#include "ui/screen.h"

namespace {

constexpr int kRows = platform::kGlyphHeight;  // 14 pixel rows per glyph

// The dot that marks empty fields in track views: the font's own middle dot (code page 437 code
// 250), which a terminal can show as that character; two pixels square when the font has none.
void makeDot(uint8_t* g) {
  std::memcpy(g, platform::fontGlyph(0, 0xFA), kRows);
  for (int r = 0; r < kRows; ++r)
    if (g[r]) return;
  g[7] = g[8] = 0x18;
}

// Level bars of the volume window, eight units to a cell, on rows 2..11 of the cell so that
// neighbouring channels stay apart. Right bars grow from the left edge, left bars from the right.
void makeBar(uint8_t* g, int units, bool growsLeft) {
  std::memset(g, 0, kRows);
  // Bit 7 is the leftmost pixel.
  uint8_t bits = growsLeft ? static_cast<uint8_t>(0xFF >> (8 - units))
                           : static_cast<uint8_t>((0xFF00 >> units) & 0xFF);
  for (int r = 2; r <= 11; ++r) g[r] = bits;
}

// Thin frame pieces that hug the cell edges (for frames drawn round the scope and the level
// bars without losing a column to the line): top-left, top, top-right, left, right,
// bottom-left, bottom, bottom-right.
void makeFramePiece(uint8_t* g, int piece) {
  std::memset(g, 0, kRows);
  bool top = piece <= 2, bottom = piece >= 5;
  bool left = piece == 0 || piece == 3 || piece == 5;
  bool right = piece == 2 || piece == 4 || piece == 7;
  for (int r = 0; r < kRows; ++r) {
    if (left) g[r] |= 0x80;
    if (right) g[r] |= 0x01;
  }
  if (top) g[0] = 0xFF;
  if (bottom) g[kRows - 1] = 0xFF;
}

// Vertical bar pieces, one to six sevenths of the cell high, growing from the bottom.
void makeColumn(uint8_t* g, int step) {
  std::memset(g, 0, kRows);
  int height = step * 2;
  for (int r = kRows - height; r < kRows; ++r) g[r] = 0x7E;
}

platform::FrontEndChoice gChoice = platform::FrontEndChoice::automatic;
bool gScreenOpen = false;

}  // namespace

const char* readCommandLine(int argc, char** argv) {
  const char* module = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--window") gChoice = platform::FrontEndChoice::window;
    else if (arg == "--terminal") gChoice = platform::FrontEndChoice::terminal;
    else if (!module) module = argv[i];
  }
  return module;
}

bool openScreen(std::string& error) {
  if (gScreenOpen) return true;
  // The window is the default only where a display is; probing for one that is not there
  // prints the display libraries' complaints into the console.
  platform::FrontEndChoice choice = gChoice;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (choice == platform::FrontEndChoice::automatic && !(x11 && *x11) && !(wayland && *wayland))
    choice = platform::FrontEndChoice::terminal;
  if (platform::frontEndOpen(choice, "Korvan", error) != 0) return false;
  // The play position and the level bars move while sound plays; with none playing the screen
  // changes only on input, and the desktop sleeps until some comes.
  platform::setFrameDemand(soundOutputRunning);
  gScreenOpen = true;
  return true;
}

void setScreenChoice(platform::FrontEndChoice choice) { gChoice = choice; }

bool screenIsOpen() { return gScreenOpen; }

bool terminalIsScreen() {
  return gScreenOpen && platform::frontEndKind() == platform::FrontEndKind::terminal;
}

void closeScreen() {
  platform::frontEndClose();
  gScreenOpen = false;
}

void setupFontAndColors() {
  uint8_t glyph[kRows];
  makeDot(glyph);
  platform::fontSetGlyph(0, 20, glyph);
  platform::fontSetGlyph(1, 20, glyph);
  for (int units = 0; units <= 8; ++units) {
    makeBar(glyph, units, false);
    platform::fontSetGlyph(1, 0xE0 + units, glyph);  // right bars, 0..8 units
    makeBar(glyph, units, true);
    platform::fontSetGlyph(1, 0xE9 + units, glyph);  // left bars, 0..8 units
  }
  for (int piece = 0; piece < 8; ++piece) {
    makeFramePiece(glyph, piece);
    platform::fontSetGlyph(1, 0xF2 + piece, glyph);
  }
  for (int step = 1; step <= 6; ++step) {
    makeColumn(glyph, step);
    platform::fontSetGlyph(1, 0xF9 + step, glyph);
  }
  platform::paletteSet(1, 4, 0, 24);
  platform::paletteSet(5, 63, 63, 63);
  platform::paletteSet(6, 63, 63, 0);
}

// The status line names the program and says how to reach the menus, which is what a first-time
// user needs on an otherwise empty desktop.
namespace {

constexpr const char* kStatusName = "  Korvan386 Music Tracker  \xB3  ";

}  // namespace

void drawDesktop() {
  int columns = platform::screenColumns(), rows = platform::screenRows();
  mouseHide();
  fillArea(0, 1, columns - 1, rows - 2, 0x80, ' ');
  writeText(0, rows - 1, 0x70, std::string(kStatusName) + "Alt+letter or a click opens a menu, Esc closes it",
            columns);
  mouseShow();
  mainMenuBar().draw();
}

std::string songTitle() {
  const size_t slash = songFileName.rfind('/');
  std::string name = slash == std::string::npos ? songFileName : songFileName.substr(slash + 1);
  if (name.empty()) name = "untitled";
  return "korvan \xE2\x80\x93 " + name + (songModified ? " *" : "");
}

void showStatusNote(const std::string& text) {
  int columns = platform::screenColumns(), rows = platform::screenRows();
  mouseHide();
  writeText(0, rows - 1, 0x70, kStatusName + text, columns);
  mouseShow();
}

void showBetaWarning() {
  msgBox("This version of Korvan is only a beta release!\n\nMost bugs should be squeezed now, but "
         "maybe you still encounter one.\nKnown problems:\n   As I only have a SB2.0 I could't "
         "manage to write drivers for other\n   cards, and those I wrote anyway might not work "
         "probably.\n   If you are an assembly coder or have some detailed info about\n   "
         "programming soundcards, or have some cards you don't need, send me!\n   File, Speaker, "
         "AdLib, SB1.x and SB2.0 works perfectly, but that's it :(\nSorry for that, but I don't "
         "have the money to buy all soundcards available",
         " Beta Warning ", mbOk, 10, 10);
}
