#include "platform/terminal_glyphs.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/console_font.h"

namespace platform {

namespace {

// A glyph's 14 rows as two words, so that a comparison is two population counts.
struct Bits {
  uint64_t low = 0, high = 0;
};

Bits bitsOf(const uint8_t* rows) {
  Bits b;
  std::memcpy(&b.low, rows, 8);
  std::memcpy(&b.high, rows + 8, 6);
  return b;
}

int distance(const Bits& a, const Bits& b) {
  return std::popcount(a.low ^ b.low) + std::popcount(a.high ^ b.high);
}

struct Candidate {
  uint32_t codePoint;
  Bits bits;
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
      list.push_back({cp, bitsOf(&font.glyphs[size_t(g) * 14])});
    };
    add(' ');
    add(0x00B7);  // the middle dot, for the dot that marks empty fields
    for (uint32_t cp = 0x2500; cp <= 0x25FF; ++cp) add(cp);
    // The lower eighth blocks, which the VGA font lacks but terminals draw: bars that grow from
    // the bottom of a cell (the loop editor's overview) then keep their height.
    for (uint32_t eighths = 1; eighths < 8; ++eighths) {
      if (font.glyphOf(0x2580 + eighths) >= 0) continue;
      uint8_t rows[14] = {};
      int height = int(eighths * 14 + 4) / 8;
      for (int r = 14 - height; r < 14; ++r) rows[r] = 0xFF;
      list.push_back({0x2580 + eighths, bitsOf(rows)});
    }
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

// A solid bar (the level bars, the column pieces): one pixel pattern on a run of rows. Shown as
// the block element of its size, which every terminal font has, whatever the console font lacks.
// 0 when the glyph is no such bar.
uint32_t blockOfBar(const uint8_t* rows) {
  int first = -1, last = -1;
  uint8_t pattern = 0;
  for (int r = 0; r < 14; ++r) {
    if (!rows[r]) continue;
    if (first < 0) {
      first = r;
      pattern = rows[r];
    } else if (last != r - 1 || rows[r] != pattern) {
      return 0;
    }
    last = r;
  }
  if (first < 0) return 0;
  int height = last - first + 1;
  if (pattern == 0xFF && last == 13) return 0x2580 + uint32_t(std::clamp((height * 8 + 7) / 14, 1, 8));
  if (first == 0 || last == 13 || height < 6) return 0;
  for (int width = 1; width <= 8; ++width) {
    if (pattern == uint8_t(0xFF00 >> width)) return 0x2590 - uint32_t(width);  // from the left edge
    if (pattern == uint8_t(0xFF >> (8 - width)))                                // from the right edge
      return width <= 2 ? 0x2595 : width <= 5 ? 0x2590 : 0x2588;
  }
  return 0;
}

uint32_t computeNearest(const uint8_t* rows) {
  if (uint32_t block = blockOfBar(rows)) return block;
  Bits glyph = bitsOf(rows);
  int lit = std::popcount(glyph.low) + std::popcount(glyph.high);
  uint32_t best = ' ';
  int bestDistance = 1 << 30;
  for (const Candidate& c : candidates()) {
    int d = distance(glyph, c.bits);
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

}  // namespace

uint32_t nearestCharacterOf(const uint8_t* rows) {
  // The scope rewrites its glyphs every frame, mostly into pictures seen before: the answers are
  // kept in a table of one entry per hash value, a newer picture taking the place of an older.
  struct Known {
    Bits bits;
    uint32_t codePoint = 0;  // 0: empty
  };
  constexpr size_t kEntries = 8192;
  static std::mutex mutex;
  static std::vector<Known> known(kEntries);
  Bits bits = bitsOf(rows);
  uint64_t hash = (bits.low ^ (bits.high * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
  std::lock_guard<std::mutex> lock(mutex);
  Known& k = known[size_t(hash >> 51) & (kEntries - 1)];
  if (k.codePoint != 0 && k.bits.low == bits.low && k.bits.high == bits.high) return k.codePoint;
  k.bits = bits;
  k.codePoint = computeNearest(rows);
  return k.codePoint;
}

}  // namespace platform
