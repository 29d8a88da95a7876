#pragma once
// The track editor's block keys and the block menu (F8): the thin screen side of block.h and
// block_file.h, with their message boxes and the file dialog.
#include "editors/editor_state.h"

// Ctrl-B, Ctrl-E, Ctrl-Q, Ctrl-U, Ctrl-C, Ctrl-Y, Ctrl-P, Ctrl-O, Ctrl-K, Ctrl-W, Ctrl-X, Ctrl-S
// and Ctrl-L. Other keys do nothing.
void blockKey(EditorState& state, int key);
// F8: the block menu; the key of the chosen item, or 0 for Escape.
int blockMenu(EditorState& state);
// Ctrl-S and Ctrl-L with the file dialog.
void saveBlockCommand(EditorState& state);
void loadBlockCommand(EditorState& state);
