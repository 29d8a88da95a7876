#pragma once
// The mouse in the editing screen: a press on a track cell puts the cursor there, a drag from it
// marks a block as Ctrl-B and Ctrl-E would, the wheel moves the cursor row (a page with Shift),
// and a press on the sequence or pattern list moves that editor's cursor there and makes it the
// active one. The events come in screen cells (the editing screen names no regions).
#include "editors/editor_state.h"
#include "ui/event.h"

// What lies under a screen cell of the editing screen.
struct EditorSpot {
  enum Area { none, track, sequenceList, patternList } area = none;
  int window = 0, row = 0, column = kNoteColumn, digit = 0;  // track
  int entry = 0;                                             // sequence list
  int line = 0;                                              // pattern list: line 0..7
};
EditorSpot editorSpotAt(const EditorState& state, int x, int y);

// Where a drag began: a track cell, or nowhere (a press elsewhere drags nothing). The press's
// screen cell is kept here, since a screen without regions cannot tell a click from a drag by
// its events alone.
struct EditorDrag {
  bool active = false;
  bool moved = false;  // the pointer has left the pressed cell
  int window = 0, row = 0;
  int x = 0, y = 0;
};

// Takes one mouse event of the editing screen; false when it is none of the editors' (the screen
// does with it what it did before).
bool editorMouseEvent(EditorState& state, const Event& event, EditorDrag& drag);
