/*
 * Checks the text-mode drawing calls, labels, cursor, key queue, path helpers and front-end
 * options. Drawing tests mostly paint a known background, draw on it and read cells back, so
 * untouched neighbours are verified along with changed cells. Fonts, cursor service and text mode
 * are global state: a test that changes one of them puts it back before it ends.
 */
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "ui/dos_services.h"
#include "ui_test_support.h"

using namespace uitest;

namespace {

class ScreenTest : public Headless {};

TEST_F(ScreenTest, WriteTextWidths) {
  fillArea(0, 0, 20, 3, 0x11, 'x');
  writeText(2, 0, 0x1F, "ab", 0);  // width 0 writes nothing
  EXPECT_EQ(textAt(0, 0, 6), "xxxxxx");
  writeText(2, 1, 0x1F, "ab", 5);  // 2 characters and 3 blanks in the same attribute
  EXPECT_EQ(textAt(2, 1, 6), "ab   x");
  for (int x = 2; x < 7; ++x) EXPECT_EQ(attrAt(x, 1), 0x1F);
  EXPECT_EQ(attrAt(7, 1), 0x11);
  writeText(2, 2, 0x1F, "abcdef", 3);  // at most width characters
  EXPECT_EQ(textAt(2, 2, 4), "abcx");
  // Width -1 writes the text at its own length with no padding, so the x after each line survives.
  writeText(10, 2, 0x2F, "ab\ncd", -1);  // line feed continues at column x, is not drawn
  EXPECT_EQ(textAt(10, 2, 3), "abx");
  EXPECT_EQ(textAt(10, 3, 3), "cdx");
}

TEST_F(ScreenTest, WriteLabelSwapsAttributes) {
  writeLabel(0, 0, 0x70, 0x7E, "~O~k", 6);
  EXPECT_EQ(textAt(0, 0, 6), "Ok    ");
  EXPECT_EQ(attrAt(0, 0), 0x7E);
  EXPECT_EQ(attrAt(1, 0), 0x70);
  EXPECT_EQ(attrAt(5, 0), 0x70);  // filling blanks in attr
  writeLabel(0, 1, 0x70, 0x7E, "a\nb", -1);  // no line-feed handling
  EXPECT_EQ(charAt(1, 1), '\n');
}

TEST_F(ScreenTest, DrawingIsClippedAtTheEdges) {
  // These calls reach past the 132 by 34 screen. Cell (131, 33) ends as '.': the fill covers the
  // text, the cell is inside the frame, and the shadow falls on row 34 and columns 132 and 133.
  writeText(130, 33, 0x1F, "abcdef", 10);
  fillArea(-5, -5, 200, 200, 0x20, '.');
  drawFrame(120, 30, 140, 40, 0x1F, 0);
  drawShadow(125, 30, 131, 33);
  EXPECT_EQ(charAt(131, 33), '.');
}

TEST_F(ScreenTest, SaveAndRestoreArea) {
  fillArea(0, 0, 131, 33, 0x07, '.');
  writeText(10, 5, 0x1F, "hello", -1);
  // The size is in bytes, the buffer in 16-bit words: 7 columns by 2 rows, plus three header words
  // for offset, width and height. The header lets restoreArea work from the buffer alone.
  std::vector<uint16_t> buffer(saveAreaBytes(9, 5, 15, 6) / 2);
  EXPECT_EQ(buffer.size(), size_t(7 * 2 + 3));
  saveArea(9, 5, 15, 6, buffer.data());
  EXPECT_EQ(buffer[0], 5 * 264 + 18);  // byte offset of the top-left cell
  EXPECT_EQ(buffer[1], 7);
  EXPECT_EQ(buffer[2], 2);
  fillArea(0, 0, 131, 33, 0x40, '#');
  restoreArea(buffer.data());
  EXPECT_EQ(textAt(9, 5, 7), ".hello.");
  EXPECT_EQ(attrAt(10, 5), 0x1F);
  EXPECT_EQ(textAt(9, 6, 7), ".......");
  EXPECT_EQ(charAt(8, 5), '#');
  EXPECT_EQ(charAt(16, 5), '#');
}

TEST_F(ScreenTest, ChangeCellsRecoloursOrDrawsShadowCharacters) {
  writeText(0, 0, 0x1F, "abc", -1);
  // Cells are ANDed with the fourth argument, then ORed with the fifth: 0x1F61 becomes 0x0061,
  // then 0x7061. The count is in cells, so the third keeps its colour.
  changeCells(0, 0, 2, 0x00FF, 0x7000);
  EXPECT_EQ(textAt(0, 0, 3), "abc");
  EXPECT_EQ(attrAt(0, 0), 0x70);
  EXPECT_EQ(attrAt(1, 0), 0x70);
  EXPECT_EQ(attrAt(2, 0), 0x1F);
  writeText(0, 1, 0x3E, "x", -1);
  changeCells(0, 1, 1, 0xF000, 223);  // black on the old background
  EXPECT_EQ(charAt(0, 1), 223);
  EXPECT_EQ(attrAt(0, 1), 0x30);
}

TEST_F(ScreenTest, FramesOfEveryStyle) {
  // Glyph order within a style: top left, top edge, top right, left, right, bottom left, bottom
  // edge, bottom right.
  const uint8_t expected[4][8] = {{0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC},
                                  {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9},
                                  {0xC9, 0xCB, 0xBB, 0xCC, 0xB9, 0xC8, 0xCA, 0xBC},
                                  {0xD6, 0xC4, 0xB7, 0xCC, 0xB9, 0xC8, 0xCA, 0xBC}};
  for (int style = 0; style < 8; ++style) {
    SCOPED_TRACE(style);
    fillArea(0, 0, 10, 10, 0x07, '.');
    drawFrame(1, 1, 5, 4, 0x1F, style);
    uint8_t f[8];
    // Styles 4 to 7 use runs of eight consecutive codes starting at 1: style 5 takes 9 to 16.
    for (int i = 0; i < 8; ++i) f[i] = style < 4 ? expected[style][i] : uint8_t(1 + (style - 4) * 8 + i);
    EXPECT_EQ(charAt(1, 1), f[0]);
    EXPECT_EQ(charAt(3, 1), f[1]);
    EXPECT_EQ(charAt(5, 1), f[2]);
    EXPECT_EQ(charAt(1, 2), f[3]);
    EXPECT_EQ(charAt(5, 3), f[4]);
    EXPECT_EQ(charAt(1, 4), f[5]);
    EXPECT_EQ(charAt(2, 4), f[6]);
    EXPECT_EQ(charAt(5, 4), f[7]);
    EXPECT_EQ(charAt(3, 2), '.');  // interior untouched
    EXPECT_EQ(attrAt(5, 4), 0x1F);
  }
}

TEST_F(ScreenTest, ShadowDarkensRowBelowAndTwoColumnsRight) {
  fillArea(0, 0, 20, 20, 0x1F, 'a');
  writeText(6, 3, 0x1F, "\xDB", -1);  // a full block becomes a blank
  // The shadow is row 6 from column 4 to 7 and columns 6 and 7 from row 3 to 6. They share the
  // corner (7, 6); (8, 6) and (6, 7) lie just outside.
  drawShadow(2, 2, 5, 5);             // window (2,2)..(5,5)
  EXPECT_EQ(attrAt(3, 6), 0x1F);      // the row below starts at x1 + 2
  EXPECT_EQ(attrAt(4, 6), 0x08);
  EXPECT_EQ(attrAt(5, 6), 0x08);
  EXPECT_EQ(charAt(4, 6), 'a');
  EXPECT_EQ(attrAt(6, 2), 0x1F);  // the columns start at y1 + 1
  EXPECT_EQ(attrAt(6, 3), 0x08);
  EXPECT_EQ(charAt(6, 3), ' ');
  EXPECT_EQ(attrAt(7, 6), 0x08);
  EXPECT_EQ(attrAt(8, 6), 0x1F);
  EXPECT_EQ(attrAt(6, 7), 0x1F);
}

// After the play screen the scope's pictures fill codes 128..223 of the second set, which the
// shadow's attribute selects: a frame line under a shadow must not turn into a piece of the scope.
TEST_F(ScreenTest, ShadowNeverShowsAGlyphOfTheOtherSet) {
  uint8_t scope[platform::kGlyphHeight];
  std::memset(scope, 0x81, sizeof scope);
  platform::fontSetGlyph(1, 0xCD, scope);  // '=' frame line of the first set, a scope piece here
  platform::fontSetGlyph(1, 0xE5, scope);  // a bar glyph, drawn in a second-set attribute
  // Bit 3 of the attribute selects the set. Darkening 0x17 to 0x08 turns it on, so the character
  // survives only if both sets draw it alike; 0x19 already has it on, so the picture cannot
  // change.
  struct Case {
    uint8_t attr, ch, shown;
  } cases[] = {
      {0x17, 0xCD, ' '},   // first set, other picture in the second: blank
      {0x17, 'a', 'a'},    // same picture in both sets: kept
      {0x19, 0xE5, 0xE5},  // already from the second set: kept
      {0x17, 0xBA, 0xBA},  // untouched glyph: kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.ch));
    fillArea(0, 0, 20, 20, c.attr, c.ch);
    drawShadow(2, 2, 5, 5);
    EXPECT_EQ(charAt(6, 3), c.shown);
    EXPECT_EQ(attrAt(6, 3), 0x08);
    EXPECT_EQ(charAt(4, 6), c.shown);
  }
  platform::fontReset();
}

TEST_F(ScreenTest, Separator) {
  fillArea(0, 0, 10, 1, 0x07, '.');
  drawSeparator(0, 0, 5, 0x70);
  EXPECT_EQ(charAt(0, 0), 0xC3);
  EXPECT_EQ(charAt(1, 0), 0xC4);
  EXPECT_EQ(charAt(3, 0), 0xC4);
  EXPECT_EQ(charAt(4, 0), 0xB4);
  EXPECT_EQ(charAt(5, 0), '.');
  drawSeparator(0, 1, 2, 0x70);  // width 2 draws nothing
  EXPECT_EQ(charAt(0, 1), '.');
}

TEST_F(ScreenTest, LabelsAndHotKeys) {
  // A tilde takes no cell and switches highlighting on or off; the hot key is the first
  // highlighted character, in upper case. In "a~~b~c~d" the first pair encloses nothing, b stays
  // plain and c gives 'C'.
  struct Case {
    const char* label;
    int length;
    char hot;
  } cases[] = {
      {"~F~iles", 5, 'F'}, {"~o~k", 2, 'O'},   {"a~~b~c~d", 4, 'C'},
      {"plain", 5, 0},     {"end~", 3, 0},     {"", 0, 0},
      {"~~", 0, 0},        {"x~1~y", 3, '1'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(labelLength(c.label), c.length);
    EXPECT_EQ(hotKeyOf(c.label), c.hot);
  }
}

TEST_F(ScreenTest, AltKeysFollowTheGermanTable) {
  // The result is the scan code in the high byte over a zero low byte. Z and Y are swapped against
  // the US layout: Z has 0x15, Y has 0x2C.
  EXPECT_EQ(altKeyOf('Z'), 0x1500);
  EXPECT_EQ(altKeyOf('Y'), 0x2C00);
  EXPECT_EQ(altKeyOf('O'), 0x1800);
  EXPECT_EQ(altKeyOf('C'), 0x2E00);
  EXPECT_EQ(altKeyOf('N'), 0x3100);
  EXPECT_EQ(altKeyOf('F'), 0x2100);
  EXPECT_EQ(altKeyOf('D'), 0x2000);
  EXPECT_EQ(altKeyOf('V'), 0x2F00);
  EXPECT_EQ(altKeyOf('Q'), 0x1000);
  EXPECT_EQ(altKeyOf('M'), 0x3200);
  EXPECT_EQ(altKeyOf('a'), 0);
  EXPECT_EQ(altKeyOf('1'), 0);
}

TEST_F(ScreenTest, TextExtent) {
  int w, h;
  // The line feed at the end opens one more, empty line, so the height is 3; an empty text still
  // counts as one line.
  textExtent("one\nthree\n", w, h);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 3);
  textExtent("", w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 1);
}

TEST_F(ScreenTest, CursorCallsNest) {
  // Visibility follows a count of shows minus hides, so the test starts from a known 0 and its
  // last hideCursor balances the last showCursor.
  cursorShowCount = 0;
  setCursorShape(6, 7);
  EXPECT_FALSE(platform::cursorState().on);
  EXPECT_EQ(platform::cursorState().startLine, 12);  // shape + 6
  EXPECT_EQ(platform::cursorState().endLine, 13);
  showCursor();
  showCursor();
  hideCursor();
  EXPECT_TRUE(platform::cursorState().on);  // two shows and one hide leave it visible
  hideCursor();
  EXPECT_FALSE(platform::cursorState().on);
  showCursor();
  setCursorShape(1, 7);
  EXPECT_EQ(platform::cursorState().startLine, 7);
  int s, e;
  getCursorShape(s, e);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(e, 7);
  setCursorPos(10, 3);
  EXPECT_EQ(platform::cursorState().x, 10);
  EXPECT_EQ(platform::cursorState().y, 3);
  hideCursor();
}

TEST_F(ScreenTest, BiosCursorServiceKeepsLinesAndLeavesAHiddenCursorAlone) {
  cursorUsesBiosService = true;
  cursorShowCount = 0;
  // Lines of 0 reveal whether setCursorShape touches a hidden cursor. The shape is kept until
  // showCursor, which passes 11 on without the 6 added in the other mode.
  platform::cursorSetLines(0, 0, false);
  setCursorShape(11, 12);
  EXPECT_EQ(platform::cursorState().startLine, 0);  // not programmed while hidden
  showCursor();
  EXPECT_EQ(platform::cursorState().startLine, 11);
  EXPECT_TRUE(platform::cursorState().on);
  hideCursor();
  EXPECT_FALSE(platform::cursorState().on);
  cursorUsesBiosService = false;
}

TEST_F(ScreenTest, ReadKeyTranslatesRingWords) {
  // A zero low byte returns the whole word, otherwise the character alone. The exception is 0xE0
  // below a scan code, which counts as zero: 0x48E0 gives 0x4800, but 0x00E0 has no scan code and
  // is the character 0xE0.
  struct Case {
    uint16_t word, code;
  } cases[] = {{0x1E61, 'a'}, {0x4800, 0x4800}, {0x48E0, 0x4800}, {0x00E0, 0xE0},
               {0x1C0D, 13},  {0x0F00, 0x0F00}, {0x2C00, 0x2C00}};
  for (const Case& c : cases) key(c.word);
  EXPECT_EQ(keyPressed(), 1);
  for (const Case& c : cases) EXPECT_EQ(readKey(), c.code) << std::hex << c.word;
  EXPECT_EQ(keyPressed(), 0);
}

TEST_F(ScreenTest, KeyQueueHoldsFifteenKeys) {
  // The first fifteen, 'a' to 'o', are kept and the last five dropped; a queue that overwrote its
  // oldest keys would fail on the first read.
  for (int i = 0; i < 20; ++i) key(uint16_t('a' + i));
  int n = 0;
  while (keyPressed()) {
    EXPECT_EQ(readKey(), 'a' + n);
    ++n;
  }
  EXPECT_EQ(n, 15);
}

TEST_F(ScreenTest, SetTextModeChangesTheCellArray) {
  setTextMode(25);
  EXPECT_EQ(platform::screenColumns(), 80);
  EXPECT_EQ(platform::screenRows(), 25);
  setTextMode(34);
  EXPECT_EQ(platform::screenColumns(), 132);
  EXPECT_EQ(platform::screenRows(), 34);
  EXPECT_EQ(platform::screenCellAt(131, 33), 0x0720);
}

TEST(DosServices, FileNameParts) {
  EXPECT_EQ(fileNameOf("/home/songs/TUNE.MOD"), "TUNE.MOD");
  EXPECT_EQ(fileNameOf("TUNE.MOD"), "TUNE.MOD");
  EXPECT_EQ(fileNameOf("/songs/"), "");
  EXPECT_EQ(fileExtension("/SONGS/TUNE.MOD"), "MOD");
  EXPECT_EQ(fileExtension("/a.dir/README"), "");  // the "." must stand after the last "/"
  EXPECT_EQ(fileExtension("x.tar.gz"), "gz");
  EXPECT_EQ(fileExtension("name."), "");
}

TEST(DosServices, CaseHelpers) {
  char text[] = "Tune-1.mod";
  EXPECT_STREQ(upperCase(text), "TUNE-1.MOD");
  std::string s = "abcZ";
  EXPECT_EQ(upperCase(s), "ABCZ");
  EXPECT_EQ(compareNoCase("Tune.MOD", "tune.mod"), 0);
  EXPECT_LT(compareNoCase("abc", "abd"), 0);
  EXPECT_GT(compareNoCase("abcd", "ABC"), 0);
  // The result is the difference of the case-folded characters, here 1; the raw codes 66 and 97
  // would give -31.
  EXPECT_EQ(compareNoCase("B", "a"), 'b' - 'a');
}

TEST(DosServices, DirectoriesAndDrives) {
  auto here = std::filesystem::current_path();
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(currentDirectory('C'), "/");  // the root alone
  // The working directory belongs to the whole process, so it is restored before the checks below
  // and later tests depend on it.
  std::filesystem::current_path(here);
  std::string dir = currentDirectory();
  EXPECT_EQ(dir.back(), '/');
  EXPECT_EQ(dir, here.string() + "/");
  EXPECT_EQ(currentDrive(), "");
  EXPECT_EQ(firstDrive(), -1);
  EXPECT_EQ(nextDrive(), -1);
}

}  // namespace

#include "ui/video_io.h"

namespace {

TEST(VideoIo, FrontEndOptionsAreTakenOutOfTheArguments) {
  char a0[] = "korvan", a1[] = "--terminal", a2[] = "song.kvs", a3[] = "--headless";
  char* argv[] = {a0, a1, a2, a3, nullptr};
  int argc = 4;
  // Both options are removed and the song name moves up beside the program name; argc is passed by
  // reference and drops from 4 to 2.
  EXPECT_EQ(takeFrontEndOption(argc, argv), platform::FrontEndChoice::headless);  // the last wins
  ASSERT_EQ(argc, 2);
  EXPECT_STREQ(argv[1], "song.kvs");
  EXPECT_EQ(argv[2], nullptr);
  char* none[] = {a0, a2, nullptr};
  argc = 2;
  EXPECT_EQ(takeFrontEndOption(argc, none), platform::FrontEndChoice::automatic);
  EXPECT_EQ(argc, 2);
  std::string error;
  EXPECT_EQ(videoIoInit(platform::FrontEndChoice::headless, 25, "korvset", error), 0);
  EXPECT_EQ(platform::screenColumns(), 80);
  EXPECT_EQ(platform::frontEndKind(), platform::FrontEndKind::headless);
  // No fixture restores the screen size here, so the test leaves the 25-row mode itself.
  setTextMode(34);
}

}  // namespace
