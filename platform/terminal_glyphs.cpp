#include "platform/terminal_glyphs.h"

#include <bit>
#include <mutex>
#include <vector>

#include "platform/console_font.h"

namespace platform {

namespace {

struct Candidate {
  uint32_t codePoint;
  uint8_t rows[14];
};

// Box drawing, block elements and geometric shapes as the console font draws them.
const std::vector<Candidate>& candidates() {
  static std::vector<Candidate> list;
  static std::once_flag once;
  std::call_once(once, [] {
    ConsoleFont font;
    if (!loadConsoleFont(consoleFontPath(), font) || font.height != 14) return;
    auto add = [&](uint32_t cp) {
      int g = font.glyphOf(cp);
      if (g < 0) return;
      Candidate c;
      c.codePoint = cp;
      for (int r = 0; r < 14; ++r) c.rows[r] = font.glyphs[size_t(g) * 14 + r];
      list.push_back(c);
    };
    add(' ');
    add(0x00B7);  // the middle dot, for the dot that marks empty fields
    for (uint32_t cp = 0x2500; cp <= 0x25FF; ++cp) add(cp);
  });
  return list;
}

// A Braille pattern of 2 x 4 dots: a dot is set when any pixel of its part of the cell is.
uint32_t brailleOf(const uint8_t* rows) {
  static const int kRowStart[5] = {0, 4, 7, 11, 14};
  static const int kDotBit[4][2] = {{0, 3}, {1, 4}, {2, 5}, {6, 7}};
  uint32_t bits = 0;
  for (int band = 0; band < 4; ++band)
    for (int r = kRowStart[band]; r < kRowStart[band + 1]; ++r) {
      if (rows[r] & 0xF0) bits |= 1u << kDotBit[band][0];
      if (rows[r] & 0x0F) bits |= 1u << kDotBit[band][1];
    }
  return 0x2800 + bits;
}

}  // namespace

uint32_t nearestCharacterOf(const uint8_t* rows) {
  int lit = 0;
  for (int r = 0; r < 14; ++r) lit += std::popcount(rows[r]);
  uint32_t best = ' ';
  int bestDistance = 1 << 30;
  for (const Candidate& c : candidates()) {
    int d = 0;
    for (int r = 0; r < 14; ++r) d += std::popcount(uint8_t(rows[r] ^ c.rows[r]));
    if (d < bestDistance) {
      bestDistance = d;
      best = c.codePoint;
    }
  }
  // A picture no block or line resembles well (thin strokes, dots) reads best as Braille; one
  // that a block covers for the most part (the level bars) as that block.
  if (lit > 0 && bestDistance * 2 > lit) return brailleOf(rows);
  return best;
}

}  // namespace platform
