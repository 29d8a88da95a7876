#pragma once
// Operations the track editor's keys open that live in other rooms: the block and clipboard
// operations, the block and tools menus, the edit settings dialog and the instrument selection
// list. Whoever builds one sets its entry (the shell at start-up, or the module itself when it is
// linked); an entry left empty makes its keys do nothing.
#include "editors/editor_state.h"

struct TrackEditorHooks {
  // Ctrl-B, Ctrl-E, Ctrl-Q, Ctrl-U (marks), Ctrl-C, Ctrl-Y, Ctrl-P, Ctrl-O, Ctrl-K, Ctrl-W,
  // Ctrl-X (clipboard) and Ctrl-S, Ctrl-L (block files), with the key that was pressed.
  void (*blockKey)(EditorState& state, int key) = nullptr;
  // F8: the block menu; returns the key of the chosen item (handled as a follow-up key) or 0.
  int (*blockMenu)(EditorState& state) = nullptr;
  // F7: the tools menu.
  void (*toolsMenu)(EditorState& state) = nullptr;
  // F9: the edit settings dialog.
  void (*editSettings)() = nullptr;
  // F5 and Alt-L in the instrument column: the instrument selection list; returns the chosen slot
  // (1 and up) or 0 for Escape. With `library` set, the list can open the instrument library.
  int (*selectInstrument)(bool library) = nullptr;
};

TrackEditorHooks& trackEditorHooks();
