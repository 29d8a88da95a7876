#pragma once
// Undo and redo on the editing screen: Ctrl-Z and Alt-Backspace undo the last change to the song,
// Ctrl-R redoes it, in all three editors. Every other key of an editor runs inside one undo step
// (editorKeyStep), so that whatever it changes can be taken back. A note in the status panel
// names what was undone.
#include <cstdint>
#include <string>

#include "editors/editor_state.h"

inline constexpr uint16_t kUndoKey = 26, kRedoKey = 18;  // Ctrl-Z, Ctrl-R (Alt-Backspace undoes too)
bool isUndoKey(int key);

// Undoes or redoes; the cursor, the block and the window map are brought back into the song.
// Returns the note for the status panel ("Undone: Paste insert", "Nothing to undo").
std::string undoKey(EditorState& state, int key);

// The merge key of one key of the active editor: a character typed on in one column of one row
// of the track editor joins the step before.
uint32_t editorMergeKey(const EditorState& state, int key);

// A name for the step of one key of the active editor ("Note in track 0003 row 12", "Insert
// row", "Sequence entry 4"); a block operation or a tool under the key names itself instead.
std::string editorStepName(const EditorState& state, int key);

// The note shown in the status panel (line 28 of the left panel) until the next key.
void showUndoNote(const std::string& note);
void clearUndoNote();
