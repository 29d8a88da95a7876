#include "shell/play_screen.h"

#include <gtest/gtest.h>

#include "config/options.h"
#include "editors/editor_state.h"
#include "editors/track_display.h"
#include "engine/sound_driver.h"
#include "instruments/instrument_list.h"
#include "platform/async_events.h"
#include "platform/audio.h"
#include "shell/main_loop.h"
#include "ui/event.h"
#include "shell/main_menu.h"
#include "shell/play_windows.h"
#include "tests/engine/song_builder.h"
#include "tests/shell/play_screen_fixture.h"
#include "tests/ui/ui_test_support.h"

using uitest::attrAt;
using uitest::charAt;
using uitest::textAt;
using uitest::then;

namespace {

namespace key = platform::key;
const uint16_t kShiftF4 = key::kShiftF1 + 3 * 0x100;

class PlayScreenTest : public PlayScreenFixture {
 protected:
  void SetUp() override {
    PlayScreenFixture::SetUp();
    channelAudible = 0xFF;
  }
  void TearDown() override {
    channelAudible = 0xFF;
    PlayScreenFixture::TearDown();
  }
  // A song of `channels` channels and `entries` sequence entries, each a pattern of its own,
  // a note with a looping sample on every channel's first row.
  void makeSong(int channels, int entries) {
    std::vector<int> sequence;
    for (int i = 0; i < entries; ++i) sequence.push_back(i);
    buildSong(channels, entries, sequence);
    setSample(1, flat(2000, 40), 0, 2000);
    for (int p = 0; p < entries; ++p)
      for (int c = 0; c < channels; ++c) put(p, c, 0, 37, 1, 0);
    restartSong();
  }
  // Lets the driver play `frames` frames (whole buffers of 1,024 are mixed as they come due).
  void play(uint64_t frames) {
    clock_.advance(frames);
    clock_.waitIdle();
  }
  // A step of the script: the driver plays, then the keys arrive.
  void thenPlay(uint64_t frames, std::vector<uint16_t> keys = {}) {
    then([this, frames, keys] {
      play(frames);
      for (uint16_t k : keys) uitest::key(k);
    });
  }

};

TEST(PlayWindows, BeatsPerMinuteAndLevelBarGlyphs) {
  EXPECT_EQ(beatsPerMinute(50), 125);
  EXPECT_EQ(beatsPerMinute(60), 150);
  EXPECT_EQ(beatsPerMinute(14), 35);
  struct Case {
    int level;
    bool left;
    std::vector<int> glyphs;
  } cases[] = {
      {0, false, {0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0}},
      {64, false, {0xE8, 0xE8, 0xE8, 0xE8, 0xE8, 0xE8, 0xE8, 0xE8}},
      {13, false, {0xE8, 0xE5, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0}},
      {13, true, {0xE9, 0xE9, 0xE9, 0xE9, 0xE9, 0xE9, 0xEE, 0xF1}},  // grows to the left
      {64, true, {0xF1, 0xF1, 0xF1, 0xF1, 0xF1, 0xF1, 0xF1, 0xF1}},
      {99, false, {0xE8, 0xE8, 0xE8, 0xE8, 0xE8, 0xE8, 0xE8, 0xE8}},
  };
  for (const Case& c : cases) {
    uint8_t out[8];
    levelBarGlyphs(c.level, c.left, out);
    EXPECT_EQ(std::vector<int>(out, out + 8), c.glyphs) << c.level << (c.left ? " left" : " right");
  }
}

TEST_F(PlayScreenTest, TempoWindowShowsSpeedAndBeatsPerMinute) {
  makeSong(2, 1);
  put(0, 0, 1, 0, 0, 0, 16, 0x0432);  // speed 4, 50 ticks per second
  put(0, 0, 2, 0, 0, 0, 17, 150);     // 150 beats per minute
  restartSong();
  drawPlayWindows();
  drawTempo();
  EXPECT_EQ(textAt(105, 30, 20), "Tempo:  6 at 125 bpm");
  runTicks(7);  // row 1
  drawTempo();
  EXPECT_EQ(textAt(112, 30, 13), " 4 at 125 bpm");
  runTicks(4);  // row 2
  drawTempo();
  EXPECT_EQ(textAt(112, 30, 13), " 4 at 150 bpm");
}

}  // namespace

namespace {

TEST_F(PlayScreenTest, LevelBarsShowTheOutputLevelsOfActiveVoices) {
  makeSong(3, 1);
  put(0, 1, 0, 0, 0, 0);  // channel 2 stays silent
  song.panning[2] = {64, 16};
  applyPanning(false);
  restartSong();
  runTicks(1);
  drawPlayWindows();
  drawLevelBars();
  EXPECT_EQ(textAt(75, 23, 2), "32");
  EXPECT_EQ(textAt(96, 23, 2), "32");
  EXPECT_EQ(charAt(85, 23), 0xF1);  // the left bar's first cell is full
  EXPECT_EQ(charAt(81, 23), 0xE9);  // and its fifth empty
  EXPECT_EQ(attrAt(85, 23), 0x19);
  EXPECT_EQ(textAt(75, 24, 2), "00");
  EXPECT_EQ(textAt(75, 25, 2), "64");
  EXPECT_EQ(textAt(96, 25, 2), "16");
  EXPECT_EQ(charAt(86, 25), '3');
}

TEST_F(PlayScreenTest, MuteKeepsTheChannelRunningAndPgDnTwiceSkipsTwoEntries) {
  makeSong(4, 5);
  uint64_t mutedFrom = 0;
  thenPlay(1024, {kShiftF4});
  then([&] {
    EXPECT_EQ(channelAudible, 0xF7);
    EXPECT_FALSE(mixVoices[3].audible);
    EXPECT_EQ(attrAt(headingColumn(3), 2), kHeadingMutedAttr);
    mutedFrom = mixVoices[3].position;
    play(1024);
    EXPECT_TRUE(mixVoices[3].active);
    EXPECT_GT(mixVoices[3].position, mutedFrom);  // it plays on, silently
    // and its level bars show the silence it gives, beside a channel that sounds.
    drawLevelBars();
    uint8_t silent[8];
    levelBarGlyphs(0, true, silent);
    EXPECT_EQ(textAt(75, 26, 2), "00");
    EXPECT_EQ(textAt(96, 26, 2), "00");
    EXPECT_EQ(textAt(78, 26, 8), std::string(reinterpret_cast<char*>(silent), 8));
    EXPECT_NE(textAt(75, 25, 2), "00");
    uitest::key(key::kPgDn);
    uitest::key(key::kPgDn);
  });
  then([&] {
    EXPECT_EQ(player.playingEntry, 0);
    play(8 * 1024);
    uitest::key(kShiftF4);
  });
  then([&] {
    EXPECT_EQ(player.playingEntry, 2);
    EXPECT_TRUE(mixVoices[3].audible);
    EXPECT_EQ(textAt(3, 26, 3), "002");
    uitest::key(key::kPgUp);
  });
  thenPlay(8 * 1024, {key::kEscape});
  dispatchCommand(cmRestart);
  EXPECT_EQ(player.playingEntry, 1);
  EXPECT_FALSE(soundOutputRunning());
  EXPECT_EQ(mainPullDown(mtSong).itemFlags(cmContinue) & miDisabled, 0);
}

TEST_F(PlayScreenTest, TwelveChannelsOnlyTheFirstEightHaveMuteKeysAndBars) {
  makeSong(12, 1);
  then([] {
    for (int c = 0; c < 8; ++c) uitest::key(uint16_t(key::kShiftF1 + c * 0x100));
    uitest::key(uint16_t(key::kShiftF1 + 8 * 0x100));  // Shift-F9: no channel of its own
  });
  then([] { uitest::key(key::kEscape); });
  dispatchCommand(cmContinue);
  EXPECT_EQ(channelAudible, 0);
  for (int c = 0; c < 8; ++c) EXPECT_FALSE(mixVoices[c].audible) << c;
  for (int c = 8; c < 12; ++c) EXPECT_TRUE(mixVoices[c].audible) << c;
  for (int w = 0; w < 8; ++w) EXPECT_EQ(attrAt(headingColumn(w), 2), kHeadingMutedAttr) << w;
  EXPECT_EQ(charAt(86, 30), '8');
  EXPECT_EQ(charAt(86, 31), 0xCD);  // the volume window's bottom line: no ninth bar
}

TEST_F(PlayScreenTest, MenuClickLeavesWithTheMusicPlayingAndContinueReturns) {
  makeSong(4, 3);
  CEventContext root(CEventContext::kModal);
  then([this] {
    play(4096);
    uitest::click(3, 0);  // the File menu's title
  });
  dispatchCommand(cmContinue);
  EXPECT_TRUE(soundOutputRunning());
  ASSERT_GE(root.queued(), 1);
  Event e;
  root.getEvent(e);
  EXPECT_EQ(e.kind, evMouseDown);
  EXPECT_EQ(e.target, mainMenuBar().baseId + 1);  // the title's region, as the bar sees it
  while (root.queued()) root.getEvent(e);

  uint32_t rows = player.rowsRead;
  play(8192);
  EXPECT_GT(player.rowsRead, rows);  // still playing while the menus run
  rows = player.rowsRead;
  thenPlay(4096, {key::kEscape});
  dispatchCommand(cmContinue);
  EXPECT_GT(player.rowsRead, rows);  // and on from there, not from the start
  EXPECT_FALSE(soundOutputRunning());
}

TEST_F(PlayScreenTest, ButtonsActAsTheirKeys) {
  makeSong(2, 4);
  CEventContext root(CEventContext::kModal);
  then([] {
    uitest::click(37, 29);  // »
    uitest::click(37, 29);
  });
  then([this] {
    play(8 * 1024);
    EXPECT_EQ(player.playingEntry, 2);
    uitest::click(59, 29);  // s
    uitest::click(54, 29);  // v
    uitest::mouse(5, 2, 1);  // a press on the first heading
    uitest::mouse(5, 2, 0);
  });
  then([] { uitest::click(47, 29); });  // ■
  dispatchCommand(cmContinue);
  EXPECT_FALSE(config::options.ShowScope);
  EXPECT_FALSE(config::options.ShowVolume);
  EXPECT_EQ(channelAudible, 0xFE);
  EXPECT_FALSE(soundOutputRunning());
  EXPECT_EQ(root.queued(), 0);
}

std::vector<uint16_t> gPassed;

TEST_F(PlayScreenTest, EmbeddedModePassesOtherKeysAndTurnsMidiNotesIntoNoteKeys) {
  makeSong(4, 2);
  gPassed.clear();
  editorState.noteShift = 0;
  then([] {
    uitest::key('q');
    uitest::key(key::kPgDn);  // the screen's own
  });
  then([] {
    platform::postAsyncEvent({evMidiNote, 40, 100, 0x90});
    platform::postAsyncEvent({evMidiNote, 60, 100, 0x90});
  });
  then([] { uitest::key(key::kEscape); });
  runPlayScreen(PlayScreenMode::embedded, [](uint16_t k) { gPassed.push_back(k); });
  EXPECT_EQ(gPassed, (std::vector<uint16_t>{'q', 'c', ' '}));
  EXPECT_EQ(editorState.noteShift, 36);
  EXPECT_EQ(editorState.velocityVolume, 51);
  EXPECT_EQ(charAt(36, 29), ' ');  // no buttons in the editing screen
}

TEST_F(PlayScreenTest, ScopeDrawsTheOutputBeingHeard) {
  makeSong(1, 1);
  put(0, 0, 0, 0, 0, 0);  // silence: every output byte is 128, row 28 of the picture
  restartSong();
  ASSERT_EQ(setPlayback(true), 0);
  play(4096);
  drawScope();
  for (int g = 0; g < 96; ++g) {
    const uint8_t* rows = platform::fontGlyph(1, 128 + g);
    for (int line = 0; line < 14; ++line)
      EXPECT_EQ(rows[line], g % 4 == 2 && line == 0 ? 0xFF : 0) << g << " " << line;
  }
  setPlayback(false);
  drawScope();
  EXPECT_EQ(platform::fontGlyph(1, 130)[0], 0);
}

TEST_F(PlayScreenTest, RenameKeepsThirtyOneCharactersAndMarksTheSong) {
  makeSong(1, 1);
  std::strcpy(song.songName, "old");
  songModified = false;
  then([] {
    EXPECT_EQ(textAt(54, 14, 13), " Rename Song ");
    uitest::key(key::kEscape);
  });
  dispatchCommand(cmRename);
  EXPECT_STREQ(song.songName, "old");
  EXPECT_FALSE(songModified);
  // The keyboard queue holds 15 keys: a few at a time.
  then([] {
    for (int i = 0; i < 3; ++i) uitest::key(key::kBackspace);
  });
  for (int i = 0; i < 4; ++i)
    then([] {
      for (int k = 0; k < 10; ++k) uitest::key('x');
    });
  then([] { uitest::key(key::kEnter); });
  dispatchCommand(cmRename);
  EXPECT_STREQ(song.songName, std::string(31, 'x').c_str());
  EXPECT_TRUE(songModified);
  songModified = false;
}

TEST_F(PlayScreenTest, PlayInstrumentWindowPlaysNoteKeysFromTheOctaveBase) {
  makeSong(1, 1);
  song.instrumentSlots = 2;
  std::strcpy(instrumentSlot(1).name, "Bass");
  playInstrumentOctave() = 36;
  uint64_t step36 = pitchStep(36 * 128, kDefaultC2Rate), step13 = pitchStep(13 * 128, kDefaultC2Rate);
  then([] { uitest::key('y'); });
  then([&] {
    EXPECT_TRUE(previewVoice.playing);
    EXPECT_EQ(previewVoice.step, step36);
    EXPECT_TRUE(soundOutputRunning());
    uitest::key(key::kF1);
    uitest::key('Y');
  });
  then([&] {
    EXPECT_EQ(previewVoice.step, step13);
    uitest::key(' ');
  });
  then([] {
    EXPECT_FALSE(soundOutputRunning());
    uitest::key(uint16_t(key::kF1 + 6 * 0x100));  // F7: 84
    uitest::key('u');                              // key 36: index 119, beyond the notes
  });
  then([] {
    EXPECT_FALSE(soundOutputRunning());
    EXPECT_EQ(uitest::textAt(24, 11, 7), "01 Bass");
    uitest::key('y');
    uitest::key(key::kEscape);
  });
  dispatchCommand(cmPlayInstrument);
  EXPECT_FALSE(soundOutputRunning());  // closing stops the preview
  EXPECT_EQ(playInstrumentOctave(), 84);

  song.instrumentSlots = 0;  // nothing to choose: keys and clicks do nothing
  then([] {
    uitest::key(key::kDown);
    uitest::key('y');
    uitest::click(30, 12);
  });
  then([] {
    EXPECT_FALSE(soundOutputRunning());
    uitest::key(key::kEscape);
  });
  dispatchCommand(cmPlayInstrument);
}

TEST_F(PlayScreenTest, SongViewsAfterOpenShowTheStartOfTheSong) {
  makeSong(4, 3);
  put(0, 2, 0, 49, 0, 0);
  fillArea(0, 1, 131, 32, 0x07, 'x');  // what the last screen left
  drawSongViews(true);
  EXPECT_EQ(charAt(1, 2), 0xC9);
  EXPECT_EQ(textAt(trackWindowColumn(2), 10, 3), "C-4");
  EXPECT_EQ(textAt(3, 26, 3), "000");
  EXPECT_EQ(textAt(19, 23, 4), "Ch01");
  EXPECT_EQ(charAt(40, 25), ' ');  // no play screen windows
  drawSongViews(false);  // a failed Open: frame and headings only
  EXPECT_EQ(charAt(trackWindowColumn(2), 10), ' ');
  EXPECT_EQ(textAt(headingColumn(0), 2, 11), " Channel 01");
}

TEST_F(PlayScreenTest, PlayInstrumentListMovesByKeysAndClicks) {
  makeSong(1, 1);
  song.instrumentSlots = 20;
  setSample(3, flat(100, 10));
  instrumentList().selectSlot(1);
  then([] {
    uitest::key(key::kDown);
    uitest::key(key::kDown);
  });
  then([] {
    EXPECT_EQ(instrumentList().selectedSlot(), 3);
    uitest::key('y');  // plays slot 3
  });
  then([] {
    EXPECT_TRUE(previewVoice.playing);
    uitest::click(30, 11 + 5);  // the sixth line
  });
  then([] {
    EXPECT_EQ(instrumentList().selectedSlot(), 6);
    uitest::key('y');  // slot 6 has no sample: silence
  });
  then([] {
    EXPECT_FALSE(previewVoice.playing);
    instrumentList().selectSlot(3);
    platform::postAsyncEvent({evMidiNote, 50, 90, 0x90});  // octave base 48, note 2
  });
  then([] {
    EXPECT_EQ(playInstrumentOctave(), 48);
    EXPECT_EQ(previewVoice.step, pitchStep(50 * 128, kDefaultC2Rate));
    uitest::key(key::kEscape);
  });
  dispatchCommand(cmPlayInstrument);
}

// Dragged below the list with the button held, the list scrolls by a Down it posts itself; the
// key must reach the list, not circle between the window and the list (which read no input then).
TEST_F(PlayScreenTest, PlayInstrumentListDraggedBelowScrollsAndStillReadsInput) {
  makeSong(1, 1);
  song.instrumentSlots = 31;
  instrumentList().selectSlot(1);
  then([] {
    uitest::mouse(30, 11 + 5, 0);
    uitest::mouse(30, 11 + 5, 1);  // press on the sixth line
  });
  then([] { uitest::mouse(30, 30, 1); });  // and drag below the list
  then([] {
    EXPECT_GT(instrumentList().selectedSlot(), 6);
    uitest::mouse(30, 30, 0);
    uitest::key(key::kEscape);
  });
  dispatchCommand(cmPlayInstrument);
}

}  // namespace
