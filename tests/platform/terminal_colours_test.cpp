// The palette as terminals show it: the mode read from the environment, and the colours the
// desktop sets (entries 1, 5 and 6) in each mode.
#include "platform/terminal_colours.h"

#include <gtest/gtest.h>

using platform::TerminalColours;

TEST(TerminalColours, ModeFromTheEnvironment) {
  struct Case {
    const char *term, *colorterm;
    TerminalColours mode;
  } cases[] = {
      {"xterm-256color", "truecolor", TerminalColours::trueColour},
      {"screen", "24bit", TerminalColours::trueColour},
      {"xterm-256color", nullptr, TerminalColours::indexed256},
      {"screen-256color", "", TerminalColours::indexed256},
      {"screen", nullptr, TerminalColours::sixteen},
      {nullptr, nullptr, TerminalColours::sixteen},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::terminalColoursFor(c.term, c.colorterm), c.mode) << (c.term ? c.term : "-");
}

TEST(TerminalColours, PaletteEntriesInEachMode) {
  struct Case {
    uint8_t r, g, b;
    bool background;
    const char *sixteen, *indexed, *trueColour;
  } cases[] = {
      // The desktop's entry 5, white: never the magenta of the standard entry 5.
      {63, 63, 63, false, "97", "38;5;231", "38;2;255;255;255"},
      // Entry 1, a dark blue (4, 0, 24), as a background.
      {4, 0, 24, true, "44", "48;5;17", "48;2;16;0;97"},
      // Entry 6, yellow.
      {63, 63, 0, false, "93", "38;5;226", "38;2;255;255;0"},
      // The standard grey and black stay what they were.
      {42, 42, 42, true, "47", "48;5;248", "48;2;170;170;170"},
      {0, 0, 0, false, "30", "38;5;16", "38;2;0;0;0"},
      // Bright red of the standard set.
      {63, 21, 21, false, "91", "38;5;203", "38;2;255;85;85"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::colourParameters(TerminalColours::sixteen, c.r, c.g, c.b, c.background), c.sixteen);
    EXPECT_EQ(platform::colourParameters(TerminalColours::indexed256, c.r, c.g, c.b, c.background), c.indexed);
    EXPECT_EQ(platform::colourParameters(TerminalColours::trueColour, c.r, c.g, c.b, c.background), c.trueColour);
  }
}
