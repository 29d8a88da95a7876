// The editing screen driven by keys, MIDI messages and the mouse on the headless front end.
#include "editors/editing_screen.h"

#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "editors/editor_keys.h"
#include "editors/midi_notes.h"
#include "editors/status_panel.h"
#include "editors/undo_keys.h"
#include "engine/model/undo_journal.h"
#include "platform/keyboard.h"
#include "ui/menu.h"

using namespace uitest;
using namespace editkey;

namespace {

void noteOn(int note, int velocity = 100) {
  const uint8_t message[3] = {0x90, uint8_t(note), uint8_t(velocity)};
  midiNoteHandler(message);
}

class EditingScreenTest : public EditorTest {
 protected:
  void typeKeys(std::initializer_list<uint16_t> keys) {
    for (uint16_t k : keys) key(k);
  }
};

TEST_F(EditingScreenTest, KeysReachTheEditorsAndF4Leaves) {
  typeKeys({'y', 'x', kF3, '+', kF2, kCtrlN, kF4});
  runEditingScreen(state);
  EXPECT_EQ(cellOf(0, 0, 0).note, 37);
  EXPECT_EQ(cellOf(0, 0, 1).note, 39);
  EXPECT_EQ(song.sequenceLength, 2) << "Ctrl-N of the sequence editor";
  EXPECT_EQ(state.sequencePos, 1);
  EXPECT_EQ(state.activeEditor, kSequenceEditor) << "the active editor survives leaving";
  EXPECT_TRUE(platform::keyQueueEmpty());
  // Alt-Tab goes round: sequence, pattern, track.
  typeKeys({kAltTab, kAltTab, 'c', kF4});
  runEditingScreen(state);
  EXPECT_EQ(state.activeEditor, kTrackEditor);
  EXPECT_EQ(cellOf(0, 0, 2).note, 41);
}

TEST_F(EditingScreenTest, EveryKeyIsOneUndoStep) {
  undoClear();
  for (int k : {int('y'), int('x'), int(kF2), int('+'), int(kF1)}) dispatchEditorKey(state, k);
  EXPECT_EQ(cellOf(0, 0, 1).note, 39);
  dispatchEditorKey(state, kUndoKey);
  EXPECT_EQ(cellOf(0, 0, 1).note, 0);
  EXPECT_EQ(cellOf(0, 0, 0).note, 37) << "one key, one step";
  EXPECT_EQ(state.statusNote, "Undone: Note in track 0000 row 01");
  drawEditingScreen(state);
  EXPECT_EQ(textAt(34, 28, 33), "Undone: Note in track 0000 row 01");
  dispatchEditorKey(state, kRedoKey);
  EXPECT_EQ(cellOf(0, 0, 1).note, 39);
  dispatchEditorKey(state, kDown);
  EXPECT_EQ(state.statusNote, "");
  drawEditingScreen(state);
  EXPECT_EQ(textAt(34, 28, 20), std::string(20, ' '));
}

TEST_F(EditingScreenTest, MidiNotesEnterNotesOrCountValues) {
  then([] {
    noteOn(72);  // n = 60 in the note column: note shift 60, note 61
  });
  then([this] {
    EXPECT_EQ(cell(0).note, 61);
    EXPECT_EQ(textAt(34, 30, 14), "Note shift: 60");
    state.column = kInstrumentColumn;  // not the note column: white keys count up, black down
    noteOn(12 + 0);
    noteOn(12 + 4);
    noteOn(12 + 5);
    noteOn(12 + 6);  // F#: down
    noteOn(12 + 97);  // beyond 108: no note event
    noteOn(0x40, 0);  // velocity 0 is a note-off
  });
  then([] { key(kF4); });
  state.row = 0;
  runEditingScreen(state);
  EXPECT_EQ(cell(1).instrument, 2);
  EXPECT_EQ(state.noteShift, 60);
}

TEST_F(EditingScreenTest, StatusPanelShowsTheStateAtItsPlaces) {
  setCell(0, 0, 37, -1, -1, -1, -1);
  state.row = 5;
  state.assistNote = 37;
  state.assistVolume = 20;
  state.assistEffect = 4;
  state.assistParam = 0x0102;
  state.blockStartRow = 2;
  state.blockEndRow = 9;
  state.blockEndWindow = 1;
  state.noteShift = 24;
  state.rowDistance = 3;
  drawEditingScreen(state);
  struct Place {
    int x, y;
    std::string text;
  } places[] = {
      {34, 23, "Sequence: 000   Channel:   1   Row:   05"},
      {34, 24, "Pattern:  000   Track:  0000   Column: 1"},
      {34, 26, "Assist mask: Effect, Param                    |"},
      {34, 27, "Assist data: C-3 \x14\x14[20]T0102"},
      {34, 29, "Instrument: \x14\x14 no instrument    |"},
      {34, 30, "Note shift: 24        Row distance: 3"},
      {87, 23, "New note instrument: set if zero"},
      {87, 24, "New note effect: keep as it is"},
      {87, 26, "Sequence length:   1"},
      {87, 27, "Number of patterns:   1,  tracks:    1"},
      {87, 29, "Block start    Window 01, Row:    2"},
      {87, 30, "Block end      Window 02, Row:    9"},
  };
  for (const Place& p : places) {
    std::string expected = p.text;
    bool padded = !expected.empty() && expected.back() == '|';  // the width ends just before '|'
    if (padded) expected.pop_back();
    EXPECT_EQ(textAt(p.x, p.y, int(expected.size())), expected) << p.x << "," << p.y;
  }
  EXPECT_EQ(attrAt(34, 23), kPanelAttr);
  EXPECT_EQ(attrAt(44, 23), kPanelHotAttr) << "the numbers are highlighted";
  EXPECT_EQ(attrAt(47, 26), kPanelHotAttr);
  EXPECT_EQ(attrAt(53, 26), kPanelAttr) << "the comma between the fields is not";
  EXPECT_EQ(attrAt(108, 23), kPanelHotAttr) << "mode names are wholly highlighted";
  EXPECT_EQ(attrAt(115, 23), kPanelHotAttr);
  // A shorter text clears the rest of a longer one; "not set" without a block.
  state.blockStartRow = kNoBlock;
  assistMask() = kAssistNote;
  drawEditingScreen(state);
  EXPECT_EQ(textAt(34, 26, 46), "Assist mask: Note" + std::string(29, ' '));
  EXPECT_EQ(textAt(102, 29, 25), "not set" + std::string(18, ' '));
  EXPECT_EQ(attrAt(102, 29), kPanelHotAttr);
  EXPECT_EQ(platform::cursorState().x, 2) << "the text cursor stands on the note of window 0";
  EXPECT_EQ(platform::cursorState().y, 10);
}

TEST_F(EditingScreenTest, MenuLettersAndClicksLeaveForTheMenuBar) {
  CPullDown file(1100), info(1500);
  file.addItem(1, "~N~ew");
  info.addItem(2, "~A~bout");
  CMenuBar bar(1000);
  bar.addPullDown(1, "~F~ile", &file);
  bar.addPullDown(2, "I~n~fo", &info);
  // Alt-N is the track editor's; Alt-F is the File menu's. The screen ends and the main loop's
  // context holds what the bar takes: the File title's hot key.
  CEventContext root;
  typeKeys({kAltN, altKeyOf('F'), 'y'});
  runEditingScreen(state, &bar);
  EXPECT_EQ(assistMask(), 24 | kAssistNote);
  Event e;
  ASSERT_EQ(root.queued(), 1);
  root.getEvent(e);
  EXPECT_EQ(e.kind, evHotKey);
  EXPECT_EQ(e.x, 1);
  EXPECT_EQ(platform::keyQueuePop(), 'y') << "typed ahead, still waiting";
  // In the sequence editor Alt-N is nobody's but the Info menu's.
  state.activeEditor = kSequenceEditor;
  typeKeys({kAltN});
  runEditingScreen(state, &bar);
  ASSERT_EQ(root.queued(), 1);
  root.getEvent(e);
  EXPECT_EQ(e.x, 2);
  // A click on a title: the screen ends and the event waits for the bar, aimed at the title.
  then([] { click(3, 0); });
  runEditingScreen(state, &bar);
  ASSERT_GT(root.queued(), 0);
  root.getEvent(e);
  EXPECT_EQ(e.kind, evMouseDown);
  EXPECT_EQ(e.target, 1001);
  while (root.queued() > 0) root.getEvent(e);
}

}  // namespace
