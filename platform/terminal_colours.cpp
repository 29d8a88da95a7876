/*
 * Turns a 6-bit palette colour into the SGR parameters for a terminal. terminalColoursFor picks
 * the mode from two strings, and colourParameters then either scales the components to 8 bits or
 * looks for the nearest entry of a smaller palette. Nearness is squared distance in RGB, measured
 * in 8 bits for the 256-colour set and in 6 bits for the standard sixteen.
 */
#include "platform/terminal_colours.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// The adapter's standard palette, 6 bits per component.
constexpr uint8_t kStandard[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

// The levels of the 256-colour cube, 8 bits per component.
constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// Maps 63 exactly to 255: 42 gives 170 and 21 gives 85.
int to8(uint8_t six) { return six * 255 / 63; }

int distance(int r1, int g1, int b1, int r2, int g2, int b2) {
  int dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
  return dr * dr + dg * dg + db * db;
}

// The strict comparison keeps the lower level on a tie: 115 lies 20 from both 95 and 135 and
// yields index 1.
int nearestLevel(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i)
    if (std::abs(kCubeLevels[i] - v) < std::abs(kCubeLevels[best] - v)) best = i;
  return best;
}

}  // namespace

TerminalColours terminalColoursFor(const char* term, const char* colorterm) {
  // Tested first, so it wins over a term that names only 256 colours.
  if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
    return TerminalColours::trueColour;
  if (term && std::strstr(term, "256color")) return TerminalColours::indexed256;
  return TerminalColours::sixteen;
}

int nearestStandardColour(uint8_t red, uint8_t green, uint8_t blue) {
  int best = 0, bestDistance = 1 << 30;
  for (int i = 0; i < 16; ++i) {
    int d = distance(red, green, blue, kStandard[i][0], kStandard[i][1], kStandard[i][2]);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

int nearestIndexedColour(uint8_t red, uint8_t green, uint8_t blue) {
  int r = to8(red), g = to8(green), b = to8(blue);
  int ri = nearestLevel(r), gi = nearestLevel(g), bi = nearestLevel(b);
  // The 6-bit colour (42, 21, 0) scales to (170, 85, 0); its levels 175, 95 and 0 have indices 3,
  // 1 and 0, giving 16 + 108 + 6 = 130.
  int cube = 16 + 36 * ri + 6 * gi + bi;
  int cubeDistance = distance(r, g, b, kCubeLevels[ri], kCubeLevels[gi], kCubeLevels[bi]);
  // The grey ramp: 232..255 are 8, 18, .. 238.
  int grey = (r + g + b) / 3;
  // Adding 5 rounds to the nearest step: grey 85 gives 82 / 10 = 8, level 88. The two end cases
  // keep step within 0..23.
  int step = grey < 8 ? 0 : grey > 238 ? 23 : (grey - 8 + 5) / 10;
  int level = 8 + 10 * step;
  int greyDistance = distance(r, g, b, level, level, level);
  return greyDistance < cubeDistance ? 232 + step : cube;
}

std::string colourParameters(TerminalColours mode, uint8_t red, uint8_t green, uint8_t blue, bool background) {
  switch (mode) {
    case TerminalColours::trueColour:
      return std::string(background ? "48;2;" : "38;2;") + std::to_string(to8(red)) + ";" +
             std::to_string(to8(green)) + ";" + std::to_string(to8(blue));
    case TerminalColours::indexed256:
      return std::string(background ? "48;5;" : "38;5;") + std::to_string(nearestIndexedColour(red, green, blue));
    case TerminalColours::sixteen:
      break;
  }
  // The adapter numbers blue 1 and red 4; terminals the other way round.
  static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int c = nearestStandardColour(red, green, blue);
  // Bit 3 selects the bright range, the low three bits the hue: index 12 gives 90 + 1 = 91 as
  // foreground and 101 as background.
  int base = background ? (c & 8 ? 100 : 40) : (c & 8 ? 90 : 30);
  return std::to_string(base + kAnsi[c & 7]);
}

}  // namespace platform
