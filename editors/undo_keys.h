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
void beginEditorStep(const std::string& name, uint32_t mergeKey);
void endEditorStep();

// A name for the step of one key of the active editor ("Note", "Insert row", "Sequence entry").
std::string editorStepName(const EditorState& state, int key);

// Runs one key of the editing screen's dispatcher: Ctrl-Z, Alt-Backspace and Ctrl-R undo and
// redo and set the note; every other key runs `send` inside one undo step and clears the note.
// Returns what `send` returned (true for the undo keys).
template <typename Send>
bool editorKeyInStep(EditorState& state, int key, Send send);

// The note of the status panel (line 28 of its left half), drawn with the panel until the next
// key.
void setUndoNote(const std::string& note);
void drawUndoNote();

template <typename Send>
bool editorKeyInStep(EditorState& state, int key, Send send) {
  if (isUndoKey(key)) {
    setUndoNote(undoKey(state, key));
    return true;
  }
  setUndoNote("");
  struct Step {
    Step(const std::string& name, uint32_t merge) { beginEditorStep(name, merge); }
    ~Step() { endEditorStep(); }
  } step(editorStepName(state, key), editorMergeKey(state, key));
  return send();
}
