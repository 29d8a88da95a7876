#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console_font.h"
#include "platform/mouse.h"
#include "platform/terminal_glyphs.h"
#include "platform/text_screen.h"
#include "mouse_calls.h"

namespace platform {
namespace {

bool consoleFontPresent() { return std::filesystem::exists(consoleFontPath()); }

TEST(ConsoleFont, Cp437SetComesFromTheUnicodeTable) {
  if (!consoleFontPresent()) GTEST_SKIP() << "no console font at " << consoleFontPath();
  ConsoleFont font;
  ASSERT_TRUE(loadConsoleFont(consoleFontPath(), font));
  EXPECT_EQ(font.height, 14);
  EXPECT_EQ(font.glyphs.size(), 512u * 14);
  uint8_t set[256][14];
  ASSERT_TRUE(buildCp437Set(font, set));
  for (int r = 0; r < 14; ++r) EXPECT_EQ(set[0xDB][r], 0xFF) << r;  // full block
  for (int r = 0; r < 14; ++r) EXPECT_EQ(set[0][r], 0) << r;        // code 0 is blank
  for (int r = 0; r < 14; ++r) EXPECT_EQ(set[' '][r], 0) << r;
  // Every printable character has a picture, including the ones the font lacks.
  for (int c : {int('A'), 0x10, 0x11, 0x9E, 0xA9, 0xEC, 0xEF, 0xF0, 0xFC, 0xC9, 0xB1}) {
    int lit = 0;
    for (int r = 0; r < 14; ++r) lit += set[c][r] != 0;
    EXPECT_GT(lit, 0) << std::hex << c;
  }
  // Double lines are drawn as double lines (the font has single ones in their place).
  EXPECT_EQ(set[0xCD][6], 0xFF);
  EXPECT_EQ(set[0xCD][7], 0x00);
  EXPECT_EQ(set[0xCD][8], 0xFF);
  EXPECT_EQ(set[0xBA][0], 0x36);
  EXPECT_NE(std::memcmp(set[0x10], set[0x1A], 14), 0);  // a pointer is not an arrow
  EXPECT_EQ(unicodeToCp437(0x2554), 0xC9);
  EXPECT_EQ(cp437ToUnicode(0xC9), 0x2554u);
  EXPECT_EQ(unicodeToCp437(0x20AC), -1);
}

TEST(ConsoleFont, DamagedFilesAreRefused) {
  auto dir = std::filesystem::temp_directory_path() / ("korvan_font_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"short header", {0x36, 0x04}},
      {"truncated glyphs", {0x36, 0x04, 0x00, 0x0E, 1, 2, 3}},
      {"not a font", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
      {"psf2 lying count", {0x72, 0xB5, 0x4A, 0x86, 0, 0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0,
                            0xFF, 0xFF, 0xFF, 0x7F, 14, 0, 0, 0, 14, 0, 0, 0, 8, 0, 0, 0}},
      {"damaged gzip", {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0x03, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    auto path = dir / c.name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
    ConsoleFont font;
    EXPECT_FALSE(loadConsoleFont(path.string(), font)) << c.name;
    EXPECT_TRUE(font.glyphs.empty()) << c.name;
  }
  ConsoleFont font;
  EXPECT_FALSE(loadConsoleFont((dir / "missing.psf.gz").string(), font));
  // A small valid PSF1 with a Unicode table, gzip-compressed.
  std::vector<uint8_t> psf = {0x36, 0x04, 0x02, 0x0E};
  for (int g = 0; g < 256; ++g)
    for (int r = 0; r < 14; ++r) psf.push_back(uint8_t(g));
  for (int g = 0; g < 256; ++g) {
    uint16_t u = g == 0x42 ? 0x00C7 : uint16_t(0xE000 + g);  // glyph 0x42 is the C cedilla
    psf.push_back(uint8_t(u));
    psf.push_back(uint8_t(u >> 8));
    psf.push_back(0xFF);
    psf.push_back(0xFF);
  }
  auto gz = (dir / "small.psf.gz").string();
  gzFile f = gzopen(gz.c_str(), "wb");
  gzwrite(f, psf.data(), unsigned(psf.size()));
  gzclose(f);
  ASSERT_TRUE(loadConsoleFont(gz, font));
  EXPECT_EQ(font.glyphOf(0x00C7), 0x42);
  uint8_t set[256][14];
  ASSERT_TRUE(buildCp437Set(font, set));
  EXPECT_EQ(set[0x80][0], 0x42);
  // The same font uncompressed reads alike.
  auto plain = dir / "small.psf";
  std::ofstream(plain, std::ios::binary).write(reinterpret_cast<const char*>(psf.data()), std::streamsize(psf.size()));
  ConsoleFont plainFont;
  ASSERT_TRUE(loadConsoleFont(plain.string(), plainFont));
  EXPECT_EQ(plainFont.glyphs, font.glyphs);
  EXPECT_EQ(plainFont.unicode, font.unicode);
  std::filesystem::remove_all(dir);
}

TEST(TextScreen, GlyphsPaletteAndCursorAreReadBack) {
  screenSetMode(132, 34);
  EXPECT_EQ(screenColumns(), 132);
  screenCellAt(131, 33) = 0x1F41;
  EXPECT_EQ(screenCells()[33 * 132 + 131], 0x1F41);
  fontReset();
  uint32_t generation = fontGeneration();
  uint8_t rows[14] = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
  fontSetGlyph(1, 200, rows);
  EXPECT_NE(fontGeneration(), generation);
  EXPECT_EQ(fontGlyph(1, 200)[1], 0x81);
  EXPECT_FALSE(fontGlyphIsOriginal(1, 200));
  if (consoleFontPresent()) {
    EXPECT_TRUE(fontGlyphIsOriginal(0, 200));
  }
  paletteSet(3, 63, 70, 1);  // values are 6 bits
  uint8_t r, g, b;
  paletteGet(3, r, g, b);
  EXPECT_EQ(r, 63);
  EXPECT_EQ(g, 70 & 63);
  EXPECT_EQ(b, 1);
  paletteReset();
  paletteGet(6, r, g, b);
  EXPECT_EQ(r, 42);  // brown
  EXPECT_EQ(g, 21);
  EXPECT_EQ(b, 0);
  fontReset();
  EXPECT_TRUE(fontGlyphIsOriginal(1, 200));
}

TEST(TerminalGlyphs, RewrittenGlyphsBecomeNearCharacters) {
  if (!consoleFontPresent()) GTEST_SKIP() << "no console font";
  uint8_t full[14], top[14], dots[14] = {};
  for (int r = 0; r < 14; ++r) {
    full[r] = 0xFF;
    top[r] = r < 7 ? 0xFF : 0x00;
  }
  dots[1] = 0x80;  // one dot top left, one bottom right: nothing but Braille is near
  dots[12] = 0x01;
  EXPECT_EQ(nearestCharacterOf(full), 0x2588u);
  EXPECT_EQ(nearestCharacterOf(top), 0x2580u);
  EXPECT_EQ(nearestCharacterOf(dots), 0x2800u + 0x01 + 0x80);
  // Level bar pieces (ten rows of the cell) read as the block element of their width, the
  // empty-field dot (the font's own middle dot) as the middle dot, and the same picture again the
  // same way.
  struct Bar {
    uint8_t pattern;
    uint32_t block;
  } bars[] = {{0xFF, 0x2588}, {0xFC, 0x258A}, {0x80, 0x258F}, {0x0F, 0x2590}, {0x01, 0x2595}};
  for (const Bar& b : bars) {
    uint8_t bar[14] = {};
    for (int r = 2; r <= 11; ++r) bar[r] = b.pattern;
    EXPECT_EQ(nearestCharacterOf(bar), b.block) << int(b.pattern);
  }
  EXPECT_EQ(nearestCharacterOf(fontGlyph(0, 0xFA)), 0x00B7u);
  EXPECT_EQ(nearestCharacterOf(dots), 0x2800u + 0x01 + 0x80);
}

using testing_mouse::gCalls;
using testing_mouse::record;

TEST(MouseDriver, HandlerGetsConditionsInPixelsOfEightPerCell) {
  screenSetMode(132, 34);
  setMouseButtonCount(2);
  EXPECT_EQ(mouseDriverReset(), 2);
  EXPECT_FALSE(mousePointerVisible());
  mouseDriverShow();
  EXPECT_TRUE(mousePointerVisible());
  mouseDriverShow();  // the counter does not go above 0
  mouseDriverHide();
  EXPECT_FALSE(mousePointerVisible());
  mouseDriverShow();
  gCalls.clear();
  MouseHandler previous = mouseDriverExchangeHandler({record, nullptr, kMouseMoved | kLeftPressed | kLeftReleased});
  EXPECT_EQ(previous.function, nullptr);
  mouseInput(10, 5, 0);
  mouseInput(10, 5, 0);            // nothing changed: no call
  mouseInput(10, 5, kLeftButton);
  mouseInput(10, 5, kLeftButton | kRightButton);  // right press is not in the mask
  mouseInput(11, 5, 0);            // move and both releases: the call carries the masked bits
  ASSERT_EQ(gCalls.size(), 3u);
  EXPECT_EQ(gCalls[0].condition, kMouseMoved);
  EXPECT_EQ(gCalls[0].px, 80);
  EXPECT_EQ(gCalls[0].py, 40);
  EXPECT_EQ(gCalls[1].condition, kLeftPressed);
  EXPECT_EQ(gCalls[1].buttons, kLeftButton);
  EXPECT_EQ(gCalls[2].condition, kMouseMoved | kLeftReleased);
  mouseDriverSetRange(0, 0, 80, 40);
  mouseInput(100, 30, 0);  // clamped to the range
  int px, py;
  mouseDriverState(px, py);
  EXPECT_EQ(px, 80);
  EXPECT_EQ(py, 40);
  mouseDriverSetPosition(17, 9);
  mouseDriverState(px, py);
  EXPECT_EQ(px, 16);  // whole cells
  EXPECT_EQ(py, 8);
  mouseDriverSetHandler(previous);
  setMouseButtonCount(0);
  EXPECT_EQ(mouseDriverReset(), 0);
  setMouseButtonCount(2);
}

uint32_t gFakeTicks = 0;
uint32_t fakeTicks() { return gFakeTicks; }

TEST(Clock, SourceCanBeReplaced) {
  setTickSource(fakeTicks);
  gFakeTicks = 41;
  EXPECT_EQ(clockTicks(), 41u);
  setTickSource(nullptr);
  uint32_t a = clockTicks();
  EXPECT_GE(clockTicks(), a);
  EXPECT_LT(a, 18u * 3600u);  // counted from the start of the run
}

}  // namespace
}  // namespace platform
