/*
 * Feeds keys one by one to the track editor's key handler and checks where the cursor goes and
 * what the cells, the window map and the song's tables hold afterwards. Each key starts from the
 * cursor the one before it left, so tests put row, column or digit back by hand before they look
 * again. Song and options are shared state: makeSong starts a new song inside a test, and the
 * options a case needs are set before its keys.
 */
#include "editors/track_editor.h"

#include <gtest/gtest.h>

#include <set>

#include "editor_fixture.h"
#include "editors/editor_keys.h"
#include "editors/pattern_editor.h"
#include "editors/sequence_editor.h"
#include "engine/mixer.h"
#include "engine/player.h"
#include "platform/text_screen.h"

using namespace editkey;

namespace {

class TrackEditorTest : public EditorTest {
 protected:
  void press(const std::vector<int>& keys) {
    for (int k : keys) handleTrackKey(state, k);
  }
  void type(const std::string& text) { press(keysOf(text)); }
  // Writes the cursor fields directly, without a key; digit counts from 0 at the leftmost digit of
  // a field.
  void at(int row, int column, int digit = 0) {
    state.row = row;
    state.column = column;
    state.digit = digit;
  }
};

TEST_F(TrackEditorTest, EveryEditorTableBindsEachKeyOnce) {
  std::vector<std::vector<uint16_t>> tables = trackEditorKeyTables();
  tables.push_back(sequenceEditorKeys());
  tables.push_back(patternEditorKeys());
  for (const auto& table : tables) {
    // The set is made anew for each table: a key may appear in two tables, but a second time in
    // the same one makes insert report false.
    std::set<uint16_t> seen;
    for (uint16_t k : table) EXPECT_TRUE(seen.insert(k).second) << "key 0x" << std::hex << k << " bound twice";
  }
}

TEST_F(TrackEditorTest, NoteKeysFollowTheNoteShift) {
  struct Case {
    int noteShift;
    std::string keys;
    // An accepted key moves down one row, so the key at index r is looked up in row r. A note is
    // the shift plus the key's offset plus 1: u has offset 35, which gives 36 + 35 + 1 = 72.
    std::vector<int> notes;  // rows 0, 1, 2 ...
  } cases[] = {
      {36, "yYu", {37, 38, 72}},  // C-3, C#3, H-5
      {0, "yq", {1, 25}},
      {84, "yu", {85, 0}},        // 84 + 35 + 1 = 120 lies beyond the pitch table: refused
      {36, " o", {0, kNoteKeyOff}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    makeSong(4);
    state.noteShift = c.noteShift;
    type(c.keys);
    for (size_t r = 0; r < c.notes.size(); ++r) EXPECT_EQ(cell(int(r)).note, c.notes[r]) << "row " << r;
  }
  // The refused key moved nothing either.
  EXPECT_EQ(state.row, 2);
  EXPECT_TRUE(songModified);
}

TEST_F(TrackEditorTest, OctaveKeysMoveTheShiftAndTheCursorNote) {
  type("y");
  // Entering the note moved the cursor down; the octave keys work on the note under it.
  state.row = 0;
  press({'*'});
  EXPECT_EQ(state.noteShift, 48);
  EXPECT_EQ(cell(0).note, 49);
  press({'*'});
  EXPECT_EQ(state.noteShift, 60);
  EXPECT_EQ(cell(0).note, 61);
  // At its top the shift stays, but the note keeps its place in the octave and joins the shift: 61
  // is the first note of its octave, so it becomes 84 + 1 = 85.
  state.noteShift = 84;
  press({'*'});
  EXPECT_EQ(state.noteShift, 84);
  EXPECT_EQ(cell(0).note, 85) << "the note still goes into the octave of the shift";
  state.noteShift = 0;
  press({'/'});
  EXPECT_EQ(state.noteShift, 0);
  EXPECT_EQ(cell(0).note, 1);
  // Single semitones: 1, 2, 3 and back to 2. The shift has no part in it.
  press({'+', '+', '-'});
  EXPECT_EQ(cell(0).note, 2);
  setCell(state.track, 0, 96, -1, -1, -1, -1);
  press({'+'});
  EXPECT_EQ(cell(0).note, 96);
}

TEST_F(TrackEditorTest, EffectLettersHaveTheirCaseSwapped) {
  struct Case {
    int key;
    int effect;
  } cases[] = {{'a', 1}, {'A', 0}, {'S', 17}, {'s', 16}, {'t', 4}, {'T', 6}, {'8', 9}, {'#', 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(char(c.key));
    // Each case starts from effect 0, so that the value of the case before cannot pass for the new
    // one.
    setCell(state.track, 0, -1, -1, -1, 0, 0);
    at(0, kEffectColumn);
    press({c.key});
    EXPECT_EQ(cell(0).effect, c.effect);
  }
}

// Where the cursor goes after each column's value keys, for every auto line-feed mode.
TEST_F(TrackEditorTest, LineFeedModesInEachColumn) {
  struct Case {
    // Mode 1 goes to the next row after any digit, mode 2 once the field is full. Mode 3 goes to
    // the next column when the field is full, and from the parameter to the note column of the
    // next row. Mode 4 never feeds after a value: the cursor walks through the digits and stays on
    // the last.
    int mode;
    int column;
    std::string keys;
    int row, col, digit;  // cursor afterwards
  } cases[] = {
      {1, kNoteColumn, "y", 1, 0, 0}, {2, kNoteColumn, "y", 1, 0, 0},
      {3, kNoteColumn, "y", 0, 1, 0}, {4, kNoteColumn, "y", 0, 0, 0},
      {1, kInstrumentColumn, "1", 1, 1, 0}, {2, kInstrumentColumn, "12", 1, 1, 0},
      {3, kInstrumentColumn, "12", 0, 2, 0}, {4, kInstrumentColumn, "12", 0, 1, 1},
      {2, kInstrumentColumn, " ", 1, 1, 0},
      {1, kVolumeColumn, "6", 1, 2, 0}, {2, kVolumeColumn, "64", 1, 2, 0},
      {3, kVolumeColumn, "64", 0, 3, 0}, {4, kVolumeColumn, "64", 0, 2, 1},
      {1, kEffectColumn, "a", 1, 3, 0}, {2, kEffectColumn, "a", 1, 3, 0},
      {3, kEffectColumn, "a", 0, 4, 0}, {4, kEffectColumn, "a", 0, 3, 0},
      {4, kEffectColumn, " ", 1, 3, 0},  // a clear always moves on
      {1, kParameterColumn, "F", 1, 4, 0}, {2, kParameterColumn, "0F03", 1, 4, 0},
      {3, kParameterColumn, "0F03", 1, 0, 0}, {4, kParameterColumn, "0F03", 0, 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " column " + std::to_string(c.column) + " keys " + c.keys);
    makeSong(4);
    config::options.AutoFeedMode = c.mode;
    at(0, c.column);
    type(c.keys);
    EXPECT_EQ(state.row, c.row);
    EXPECT_EQ(state.column, c.col);
    EXPECT_EQ(state.digit, c.digit);
  }
  // What the sequences above stored.
  makeSong(4);
  config::options.AutoFeedMode = 3;
  at(0, kInstrumentColumn);
  // Instrument digits are decimal, so 1 and 2 make 12; parameter digits are hexadecimal.
  type("12");
  EXPECT_EQ(cell(0).instrument, 12);
  at(0, kParameterColumn);
  type("0F03");
  EXPECT_EQ(cell(0).parameter(), 0x0F03);
}

TEST_F(TrackEditorTest, DigitsBeyondTheFieldAreRefused) {
  config::options.AutoFeedMode = 4;
  at(0, kInstrumentColumn);
  type("7");  // 70 > 64
  EXPECT_EQ(cell(0).instrument, 0);
  EXPECT_EQ(state.digit, 0) << "a refused digit does not move";
  // Each digit replaces its own place and the result is checked at once: 6 makes 60, then 4 makes
  // 64.
  type("64");
  EXPECT_EQ(cell(0).instrument, 64);
  song.instrumentSlots = 15;  // a 15-instrument module
  at(1, kInstrumentColumn);
  // The limit follows the song's slots: 1 makes 10, and the 6 would make 16, above 15, so 10 stays
  // and the cursor waits on the second digit.
  type("16");
  EXPECT_EQ(cell(1).instrument, 10);
  EXPECT_EQ(state.digit, 1);
  // The cell holds the volume plus one, with 0 for none: volume 60 is stored as 61.
  at(0, kVolumeColumn);
  type("65");
  EXPECT_EQ(cell(0).volume, 61) << "60, then 65 refused";
  // Four steps reach 65; the fifth has no effect.
  press({'+', '+', '+', '+', '+'});
  EXPECT_EQ(cell(0).volume, 65) << "volume 64 is the top";
  at(2, kVolumeColumn);
  press({'-'});
  EXPECT_EQ(cell(2).volume, 0) << "nothing below none";
  press({'+'});
  EXPECT_EQ(cell(2).volume, 1) << "from none to 0";
  press({'-'});
  EXPECT_EQ(cell(2).volume, 0);
}

TEST_F(TrackEditorTest, RowDistanceSetsTheStepOfArrowsAndLineFeeds) {
  press({altDigit(4)});
  EXPECT_EQ(state.rowDistance, 4);
  state.row = 2;
  // A step that would leave the pattern is not shortened: 2 - 4 lies above row 0 and 61 + 4 below
  // row 63, so the cursor stays where it is.
  press({kUp});
  EXPECT_EQ(state.row, 2);
  state.row = 61;
  press({kDown});
  EXPECT_EQ(state.row, 61);
  // With Ctrl the arrow moves by one row whatever the distance.
  press({kCtrlDown, kCtrlDown});
  EXPECT_EQ(state.row, 63);
  state.row = 0;
  type("y");
  EXPECT_EQ(state.row, 4);
  // From row 4 the cursor goes to 12, 20, 16 and 8: a page is eight rows here, while the arrow
  // takes the distance of four.
  press({kPgDn, kPgDn, kUp, kPgUp});
  EXPECT_EQ(state.row, 8);
}

TEST_F(TrackEditorTest, TabRotatesTheWindowMapWithMoreThanEightChannels) {
  makeSong(12);
  for (int i = 0; i < 7; ++i) press({kTab});
  EXPECT_EQ(state.window, 7);
  EXPECT_EQ(state.channel, 7);
  // No window lies beyond the eighth, so the map turns instead: every window shows the next
  // channel and channel 0 goes to the end of the map, at index 11.
  press({kTab});
  EXPECT_EQ(state.window, 7);
  EXPECT_EQ(state.channel, 8);
  EXPECT_EQ(windowChannelMap[0], 1);
  EXPECT_EQ(windowChannelMap[11], 0);
  for (int i = 0; i < 7; ++i) press({kShiftTab});
  EXPECT_EQ(state.channel, 1);
  // At window 0 the map turns back the other way, which restores the first order.
  press({kShiftTab});
  EXPECT_EQ(state.window, 0);
  EXPECT_EQ(state.channel, 0);
  EXPECT_EQ(windowChannelMap[7], 7);
  // With four channels the windows wrap round instead.
  makeSong(4);
  press({kShiftTab});
  EXPECT_EQ(state.window, 3);
  press({kTab});
  EXPECT_EQ(state.window, 0);
  press({shiftF(3), shiftF(6)});
  EXPECT_EQ(state.window, 2) << "Shift-F6 names a window that does not exist";
}

TEST_F(TrackEditorTest, ColumnKeysWalkThroughTheWindows) {
  // The step left from the very first column wraps to the last digit of the last window, and the
  // step right undoes it.
  press({kCtrlLeft});
  EXPECT_EQ(state.window, 3);
  EXPECT_EQ(state.column, kParameterColumn);
  EXPECT_EQ(state.digit, 3);
  press({kRight});
  EXPECT_EQ(state.window, 0);
  EXPECT_EQ(state.column, kNoteColumn);
  state.row = 5;
  press({kEnd});
  EXPECT_EQ(state.column, kParameterColumn);
  // End works in stages: the first press reached the last column, two more reach the last row and
  // the last window. Home goes back the same way.
  press({kEnd, kEnd});
  EXPECT_EQ(state.row, 63);
  EXPECT_EQ(state.window, 3);
  press({kHome, kHome, kHome});
  EXPECT_EQ(state.column, kNoteColumn);
  EXPECT_EQ(state.row, 0);
  EXPECT_EQ(state.window, 0);
}

TEST_F(TrackEditorTest, ScrollLockKeysEditTheWindowMap) {
  makeSong(12);
  platform::setScrollLock(true);
  // Digits build up a channel number counted from 0 for the current window: 1, then 10.
  press({'1', '0'});
  EXPECT_EQ(state.channel, 10);
  press({kDown, kRight});
  EXPECT_EQ(state.row, 0) << "arrows do nothing while Scroll Lock is on";
  EXPECT_EQ(state.column, 0);
  press({'+', '+'});
  EXPECT_EQ(state.channel, 11) << "12 is no channel of this song";
  makeSong(8);
  platform::setScrollLock(true);
  press({'1', '0'});
  EXPECT_EQ(state.channel, 1) << "10 is no channel of an 8-channel song";
  // With Scroll Lock on, Tab turns the map even when eight channels fit the windows: the channel 1
  // just given to window 0 ends up in the last.
  press({kTab});
  EXPECT_EQ(windowChannelMap[7], 1);
  press({'1'});
  platform::setScrollLock(false);
  press({kDown});
  platform::setScrollLock(true);
  press({'3'});
  EXPECT_EQ(state.channel, 3) << "a key without Scroll Lock starts the digits afresh (13 would be refused)";
}

TEST_F(TrackEditorTest, CtrlDelDeletesASharedTrackRowOncePerChannel) {
  for (int r = 0; r < 8; ++r) setCell(0, r, r + 1, -1, -1, -1, -1);  // all four channels play track 0
  state.row = 1;
  // The row is deleted once for each of the four channels, and all four deletions hit the same
  // track. Row 1 held note 2 and now holds 2 + 4 = 6; row 4 gets what was in row 8, which is
  // empty.
  press({kCtrlDel});
  EXPECT_EQ(cell(1).note, 6);
  EXPECT_EQ(cell(4).note, 0);
  // Four insertions in the same way: rows 1 to 4 become empty and note 6 is back in row 5.
  press({kCtrlIns});
  EXPECT_EQ(cell(1).note, 0);
  EXPECT_EQ(cell(5).note, 6);
  // Without Ctrl only the cursor's channel is edited, so the shared track moves by a single row.
  press({kDel});
  EXPECT_EQ(cell(4).note, 6);
  press({kIns});
  EXPECT_EQ(cell(1).note, 0);
  EXPECT_EQ(cell(5).note, 6);
}

TEST_F(TrackEditorTest, AssistDataThroughTheMask) {
  setCell(0, 3, 40, 7, 33, 5, 0x1234);
  state.row = 3;
  press({kEnter});  // default mask: effect and parameter
  EXPECT_EQ(state.assistEffect, 5);
  EXPECT_EQ(state.assistParam, 0x1234u);
  EXPECT_EQ(state.assistInstrument, 0);
  press({kAltI});  // the instrument bit, in the track editor, not the Instrument menu
  EXPECT_EQ(assistMask(), kAssistEffect | kAssistParam | kAssistInstrument);
  press({kEnter});
  EXPECT_EQ(state.assistInstrument, 7);
  state.row = 10;
  // Ctrl-J writes only the fields in the mask. Note 40 was never picked up, and row 10 stays
  // without a note.
  press({kCtrlJ});
  EXPECT_EQ(cell(10).instrument, 7);
  EXPECT_EQ(cell(10).effect, 5);
  EXPECT_EQ(cell(10).note, 0);
  EXPECT_EQ(state.row, 11) << "Ctrl-J moves on";
  // Each Alt key toggles its bit: the instrument goes out, the note comes in.
  press({kAltI, kAltN});
  EXPECT_EQ(assistMask(), kAssistEffect | kAssistParam | kAssistNote);
}

TEST_F(TrackEditorTest, NewNoteRuleModes) {
  struct Case {
    // Instrument mode 1 writes the active instrument, 2 only where the cell has none, 3 leaves the
    // cell's own. Effect mode 1 keeps the effect, 2 clears it, 3 copies it from the row above, 4
    // takes the assist effect. Clearing the note with a space clears the instrument too, even in
    // mode 2.
    int instMode, effectMode;
    int key;
    TrackCell before, above;
    int instrument, effect, parameter;
  } cases[] = {
      {1, 1, 'y', {0, 9, 0, 3, 0x11}, {}, 5, 3, 0x11},
      {2, 1, 'y', {0, 9, 0, 0, 0}, {}, 9, 0, 0},
      {2, 1, 'y', {0, 0, 0, 0, 0}, {}, 5, 0, 0},
      {2, 1, ' ', {37, 9, 0, 0, 0}, {}, 0, 0, 0},
      {3, 2, 'y', {0, 9, 0, 3, 0x11}, {}, 9, 0, 0},
      {3, 3, 'y', {}, {0, 0, 0, 4, 0x22}, 0, 4, 0x22},
      {3, 4, 'y', {}, {}, 0, 8, 0x0033},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.instMode) + "/" + std::to_string(c.effectMode) + " " + char(c.key));
    makeSong(4);
    config::options.NewNoteInstMode = c.instMode;
    config::options.NewNoteEffectMode = c.effectMode;
    state.activeInstrument = 5;
    state.assistEffect = 8;
    state.assistParam = 0x33;
    trackCells(0)[1] = c.before;
    trackCells(0)[0] = c.above;
    state.row = 1;
    press({c.key});
    EXPECT_EQ(cell(1).instrument, c.instrument);
    EXPECT_EQ(cell(1).effect, c.effect);
    EXPECT_EQ(cell(1).parameter(), c.parameter);
  }
}

TEST_F(TrackEditorTest, PlayInstrumentOnEditPreviewsTheWrittenNote) {
  // The preview's step is worked out from this table, so it must exist before the first note is
  // typed.
  ASSERT_EQ(pitchTableInit(22050), kSongOk);
  ASSERT_EQ(allocateInstrumentSample(2, 100), kSongOk);
  instrumentSlot(2).loopEnd = 100;
  instrumentSlot(2).volume = 50;
  state.activeInstrument = 2;
  config::options.PlayInstOnEdit = true;
  type("y");
  EXPECT_TRUE(previewVoice.playing);
  EXPECT_EQ(previewVoice.step, pitchStep(36 * 128, kDefaultC2Rate)) << "note index 36 for C-3";
  type(" ");
  EXPECT_FALSE(previewVoice.playing) << "a cleared note stops the preview and plays nothing";
  config::options.NewNoteInstMode = 3;  // the instrument is not written: no preview
  type("y");
  EXPECT_FALSE(previewVoice.playing);
  pitchTableFree();
}

TEST_F(TrackEditorTest, SequenceKeysOfTheTrackEditor) {
  ASSERT_EQ(setPatternCount(3), kSongOk);
  song.sequenceLength = 3;
  // The sequence plays patterns 0, 2, 1, so that a position cannot be mistaken for its pattern
  // number.
  song.sequence[1] = 2;
  song.sequence[2] = 1;
  setPatternTrack(2, 0, 0);
  press({kCtrlPgDn});
  EXPECT_EQ(state.pattern, 2);
  // The sequence does not wrap: a step past the last position, or before the first, stays there.
  press({kCtrlEnd, kCtrlPgDn});
  EXPECT_EQ(state.sequencePos, 2);
  press({kCtrlHome, kCtrlPgUp});
  EXPECT_EQ(state.sequencePos, 0);
}

TEST_F(TrackEditorTest, DuplicatePatternSharesAndDuplicateTrackCopies) {
  type("y");
  ASSERT_EQ(newPattern(state, kDuplicatePattern), 0);
  EXPECT_EQ(song.patternCount, 2);
  EXPECT_EQ(state.pattern, 1);
  state.row = 1;
  type("x");
  EXPECT_EQ(cellOf(0, 0, 1).note, 39) << "pattern 0 plays the same track";

  // Only the current channel of the current pattern gets the copy, as track 1; everything else
  // goes on playing track 0.
  ASSERT_EQ(newTrack(state, kDuplicateTrack), 0);
  EXPECT_EQ(state.track, 1);
  EXPECT_EQ(cell(0).note, 37) << "the copy holds the old rows";
  state.row = 2;
  type("c");
  EXPECT_EQ(cellOf(0, 0, 2).note, 0) << "the old track is not changed by an edit of the copy";
  EXPECT_EQ(cellOf(1, 1, 0).note, 37) << "other channels keep the old track";

  // Four fresh tracks, one per channel: tracks 0 and 1 exist, so they are numbered 2 to 5 and the
  // count is 6.
  ASSERT_EQ(newTrack(state, kWholePattern), 0);
  EXPECT_EQ(song.patternCount, 3);
  EXPECT_EQ(song.trackCount, 6);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(patternTrack(2, c), 2 + c);
  ASSERT_EQ(newPattern(state, kBlankPattern), 0);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(patternTrack(3, c), 0);
  // The pattern made last has taken over the current sequence position.
  EXPECT_EQ(song.sequence[0], 3);
}

TEST_F(TrackEditorTest, ANewPatternThatDoesNotFitChangesNothing) {
  while (song.trackCount < kMaxTracks - 2) ASSERT_EQ(createTrack(), kSongOk);
  // Cleared after the table is filled, so that only the refused call could set it.
  songModified = false;
  const uint16_t tracks = song.trackCount;
  EXPECT_EQ(newTrack(state, kWholePattern), kSongTableFull) << "four channels, room for two tracks";
  EXPECT_EQ(song.trackCount, tracks);
  EXPECT_EQ(song.patternCount, 1);
  EXPECT_EQ(song.sequence[0], 0);
  EXPECT_FALSE(songModified);
  // Two single tracks still fit and take the last numbers; the refusal after them leaves the
  // cursor on the second.
  ASSERT_EQ(newTrack(state, kBlankTrack), 0);
  ASSERT_EQ(newTrack(state, kBlankTrack), 0);
  EXPECT_EQ(newTrack(state, kDuplicateTrack), kSongTableFull);
  EXPECT_EQ(state.track, kMaxTracks - 1);
}

TEST_F(TrackEditorTest, RealtimeIgnoresAllButWindowAndNoteKeys) {
  state.realtime = true;
  state.row = 5;
  // Down would have left row 5; of these three keys only Tab shows an effect.
  press({kIns, kDown, kTab});
  EXPECT_EQ(state.row, 5);
  EXPECT_EQ(state.window, 1);
}

}  // namespace
