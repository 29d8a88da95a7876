#pragma once
// Operations the track editor's keys open that live in other rooms: the block and clipboard
// operations, the block and tools menus and the edit settings dialog. Whoever builds one sets its entry (the shell at start-up, or the module itself when it is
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
};

TrackEditorHooks& trackEditorHooks();
