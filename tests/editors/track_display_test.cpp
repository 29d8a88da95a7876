/*
 * Checks how a cell becomes 15 characters of text and what the draw functions put on the text
 * screen. The first tests call the formatter directly; the others build a small song, run a draw
 * function and read characters and attributes back from the screen. Options, the window map and
 * the mute bits outlive a test, so the fixture sets them before each one.
 */
#include "editors/track_display.h"

#include <gtest/gtest.h>

#include "config/options.h"
#include "engine/mixer.h"
#include "engine/player.h"
#include "tests/engine/song_builder.h"
#include "tests/ui/ui_test_support.h"

using uitest::attrAt;
using uitest::charAt;
using uitest::textAt;

namespace {

// The dot glyph stands for "empty" in the cell text; tests spell it '.'.
std::string dotted(std::string s) {
  // The cast matters where char is signed: a glyph code above 127 would otherwise never equal the
  // negative char in the string.
  for (char& c : s)
    if (c == char(kEmptyFieldDot)) c = '.';
  return s;
}

std::string cellText(TrackCell cell) {
  char text[kCellTextLength];
  // The string is built with an explicit length, so the formatter need not end its text with a
  // zero.
  formatTrackCell(cell, text);
  return dotted(std::string(text, kCellTextLength));
}

TrackCell cell(int note, int instrument, int volume, int effect, int parameter) {
  TrackCell c;
  c.note = uint8_t(note);
  c.instrument = uint8_t(instrument);
  c.volume = uint8_t(volume);
  c.effect = uint8_t(effect);
  c.setParameter(uint16_t(parameter));
  return c;
}

TEST(TrackCellText, FieldsAsTheTrackViewsShowThem) {
  config::options = config::defaultOptions(config::OptionsProgram::tracker);
  // Notes and volumes are stored one higher than shown, with 0 for none: note 37 is index 36,
  // three octaves of 12 and semitone 0, so C-3; volume 65 shows 64 and volume 1 shows 00.
  struct Case {
    TrackCell cell;
    const char* text;
  } cases[] = {
      {cell(0, 0, 0, 0, 0), "... ..[..].    "},
      {cell(0, 0, 0, 0, 0x1234), "... ..[..].    "},  // no effect: the parameter is not shown
      {cell(37, 1, 65, 1, 0x0407), "C-3 01[64]A0407"},
      {cell(2, 12, 1, 16, 0x0650), "C#0 12[00]S0650"},
      {cell(72, 64, 33, 23, 0xABCD), "H=5 64[32]rABCD"},
      {cell(96, 0, 0, 15, 0x0D03), "H=7 ..[..]E0D03"},
      {cell(kNoteKeyOff, 0, 0, 0, 0), "OFF ..[..].    "},
      {cell(5, 0, 0, 0, 0), "E=0 ..[..].    "},
      {cell(0, 0, 200, 0, 0), "... ..[??].    "},  // a volume byte no cell should hold
  };
  for (const Case& c : cases) EXPECT_EQ(cellText(c.cell), c.text);
}

TEST(TrackCellText, EffectLettersFollowTheTagString) {
  config::options.EffectTagString = "xyz";
  // Effect numbers count from 1 into the tag string, so 2 picks 'y'. Number 4 has no letter in a
  // string of three and shows '?'.
  EXPECT_EQ(cellText(cell(0, 0, 0, 2, 0x10)), "... ..[..]y0010");
  EXPECT_EQ(cellText(cell(0, 0, 0, 4, 0x10)), "... ..[..]?0010");  // past the string
  config::options = config::defaultOptions(config::OptionsProgram::tracker);
}

// The prefix that is cut has its dash at index 2 and its colon at index 5. In the second name both
// stand further on, and the third ends before the colon, so both come back whole.
TEST(TrackCellText, InstrumentNamesOfTheLibraryFormLoseTheirPrefix) {
  EXPECT_STREQ(shownInstrumentName("ab-cd:Piano"), "Piano");
  EXPECT_STREQ(shownInstrumentName("Piano-forte:x"), "Piano-forte:x");
  EXPECT_STREQ(shownInstrumentName("ab-"), "ab-");
}

class TrackDisplayTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    platform::frontEndClose();
    setTextMode(34);
    config::options = config::defaultOptions(config::OptionsProgram::tracker);
    // One test redirects window 0 to channel 9; the identity map keeps that from reaching the next
    // test.
    for (int i = 0; i < MAX_CHANNELS; ++i) windowChannelMap[i] = uint8_t(i);
    channelAudible = 0xFF;
    setRowHighlight(4);
  }
  void TearDown() override {
    channelAudible = 0xFF;
    PlayerFixture::TearDown();
  }
  std::string window(int w, int line) { return dotted(textAt(trackWindowColumn(w), line, kCellTextLength)); }
};

TEST_F(TrackDisplayTest, SixteenRowsAroundTheCurrentRowWithTheHighlight) {
  buildSong(3, 1, {0});
  put(0, 0, 0, 37, 1, 0);
  put(0, 1, 8, 49, 2, 11, 12, 3);
  put(0, 2, 63, 128, 0, 0);
  drawPatternRows(0, 0);
  for (int line = 3; line < 10; ++line) EXPECT_EQ(window(0, line), std::string(15, ' ')) << line;
  EXPECT_EQ(window(0, 10), "C-3 01[..].    ");
  EXPECT_EQ(attrAt(trackWindowColumn(0), 10), song.rowHighlight[0] + kCurrentRowAdd);
  EXPECT_EQ(window(1, 18), "C-4 02[10]J0003");
  EXPECT_EQ(attrAt(trackWindowColumn(1), 18), song.rowHighlight[8]);
  EXPECT_EQ(attrAt(trackWindowColumn(1), 17), song.rowHighlight[7]);
  // Without this the two attribute checks above would also pass if no row were highlighted.
  EXPECT_NE(song.rowHighlight[8], song.rowHighlight[7]);
  EXPECT_EQ(window(3, 10), std::string(15, ' '));  // no fourth channel
  EXPECT_EQ(textAt(65, 10, 2), "00");

  drawPatternRows(0, 63);
  EXPECT_EQ(window(2, 10), "OFF ..[..].    ");
  EXPECT_EQ(window(2, 11), std::string(15, ' '));  // row 64 does not exist
  EXPECT_EQ(window(2, 3), "... ..[..].    ");      // row 56
  EXPECT_EQ(textAt(65, 10, 2), "63");
}

TEST_F(TrackDisplayTest, WindowsShowTheChannelsOfTheMap) {
  buildSong(10, 1, {0});
  put(0, 9, 5, 13, 0, 0);
  windowChannelMap[0] = 9;
  drawTrackFrame();
  drawPatternRows(0, 5);
  EXPECT_EQ(window(0, 10), "C-1 ..[..].    ");
  EXPECT_EQ(textAt(headingColumn(0), 2, 11), " Channel 10");
  EXPECT_EQ(textAt(headingColumn(7), 2, 11), " Channel 08");
  drawPatternList(0);
  EXPECT_EQ(textAt(19, 23, 9), "Ch10 0010");
  EXPECT_EQ(textAt(19, 30, 9), "Ch08 0008");
}

TEST_F(TrackDisplayTest, FrameSeparatesTheWindowsAndLeavesRoomForTheRowNumber) {
  buildSong(8, 1, {0});
  drawTrackFrame();
  EXPECT_EQ(charAt(1, 2), 0xC9);
  EXPECT_EQ(charAt(130, 20), 0xBC);
  // Bars stand 16 columns apart, leaving 15 cells for a window. The pair at 65 and 66 is where the
  // two-digit row number goes.
  for (int x : {17, 33, 49, 65, 66, 82, 98, 114}) EXPECT_EQ(charAt(x, 5), 0xBA) << x;
  for (int w = 0; w < 8; ++w) EXPECT_EQ(charAt(trackWindowColumn(w), 5), ' ') << w;
  int headings[] = {4, 20, 36, 52, 69, 85, 101, 117};
  for (int w = 0; w < 8; ++w) EXPECT_EQ(headingColumn(w), headings[w]);
}

TEST_F(TrackDisplayTest, MutedChannelsHaveDimHeadingsAndAreSilentInTheMixer) {
  buildSong(12, 1, {0});
  // A cleared bit mutes its channel. The complement is an int, so it is cut back to eight bits,
  // 0xF7.
  channelAudible = uint8_t(~(1 << 3));
  drawChannelHeadings();
  EXPECT_EQ(attrAt(headingColumn(3), 2), kHeadingMutedAttr);
  EXPECT_EQ(attrAt(headingColumn(2), 2), kHeadingAttr);
  EXPECT_FALSE(mixVoices[3].audible);
  EXPECT_TRUE(mixVoices[2].audible);
  EXPECT_TRUE(channelIsAudible(11));  // beyond the eight mute bits
  channelAudible = 0xFF;
  drawChannelHeadings();
  EXPECT_TRUE(mixVoices[3].audible);
}

TEST_F(TrackDisplayTest, SequenceListCentresTheEntryAndBlanksPastTheEnds) {
  buildSong(4, 6, {5, 4, 3, 2, 1});
  drawListFrames();
  drawSequenceList(0);
  for (int y = 23; y < 26; ++y) EXPECT_EQ(textAt(2, y, 12), std::string(12, ' ')) << y;
  EXPECT_EQ(textAt(3, 26, 10), "000 \xCD\x10 005");
  EXPECT_EQ(textAt(3, 30, 10), "004 \xCD\x10 001");
  drawSequenceList(4);
  EXPECT_EQ(textAt(3, 23, 10), "001 \xCD\x10 004");
  EXPECT_EQ(textAt(3, 26, 10), "004 \xCD\x10 001");
  EXPECT_EQ(textAt(2, 27, 12), std::string(12, ' '));
  EXPECT_NE(attrAt(3, 26), attrAt(3, 25));
  drawPatternList(2);
  EXPECT_EQ(textAt(19, 23, 9), "Ch01 0009");
  EXPECT_EQ(textAt(18, 27, 11), std::string(11, ' '));  // four channels only
}

TEST_F(TrackDisplayTest, PlayerViewShowsThePlayingRowAndInstruments) {
  buildSong(2, 2, {0, 1});
  setSample(1, flat(100, 10));
  std::strcpy(instrumentSlot(1).name, "01-02:Bass");
  put(0, 0, 0, 37, 1, 0);
  put(0, 1, 2, 40, 0, 0);
  restartSong();
  // With six ticks to a row, rows 0, 1 and 2 are read on ticks 1, 7 and 13.
  runTicks(6 * 2 + 1);  // rows 0, 1 and 2 read
  drawTrackDisplay();
  EXPECT_EQ(textAt(65, 10, 2), "02");
  EXPECT_EQ(window(1, 10), "D#3 ..[..].    ");
  EXPECT_EQ(window(0, 8), "C-3 01[..].    ");
  EXPECT_EQ(textAt(trackWindowColumn(0), kInstrumentLine, 15), "Bass           ");
  EXPECT_EQ(textAt(trackWindowColumn(1), kInstrumentLine, 15), std::string(15, ' '));

  skipToNextPattern();  // a pattern change pending: the display stays as it was
  // The marker overwrites the row number; it survives only if the next call draws nothing there.
  fillArea(65, 10, 66, 10, 0x07, 'x');
  drawTrackDisplay();
  EXPECT_EQ(textAt(65, 10, 2), "xx");
}

}  // namespace
