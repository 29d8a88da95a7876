/*
 * Turns undo and redo key presses into journal calls and note texts, and supplies the merge key
 * and name that describe an editing step. undoKey only returns its note; showing and clearing it
 * are separate calls that write to the same panel position. Nothing is stored here: results come
 * from the editor state, the key and the undo journal.
 */
#include "editors/undo_keys.h"

#include <algorithm>
#include <cstdio>

#include "editors/block.h"
#include "editors/editor_keys.h"
#include "editors/tools.h"
#include "engine/model/undo_journal.h"
#include "platform/keyboard.h"
#include "ui/screen.h"

namespace {

constexpr int kNoteX = 34, kNoteY = 28, kNoteWidth = 46;
constexpr uint8_t kNoteAttr = 0x13;  // the panel's highlight

}  // namespace

bool isUndoKey(int key) { return key == kUndoKey || key == kRedoKey || key == platform::key::kAltBackspace; }

std::string undoKey(EditorState& s, int key) {
  const bool redo = key == kRedoKey;
  std::string what;
  const int rc = redo ? redoLastStep(what) : undoLastStep(what);
  if (rc == kUndoNothing) return redo ? "Nothing to redo" : "Nothing to undo";
  if (rc != kUndoDone) return "Not enough memory to undo";
  // Reached only when a step was really taken back or redone, since the song may then no longer
  // contain the place the cursor was on.
  keepStateInSong(s);
  return (redo ? "Redone: " : "Undone: ") + what;
}

uint32_t editorMergeKey(const EditorState& s, int key) {
  // Only characters typed into a field; a command key is a step of its own.
  if (s.activeEditor != kTrackEditor || s.realtime || key < 32 || key > 126) return 0;
  // Built from the position, not the character: typing 4 then 0 with the cursor unmoved gives the
  // same key twice.
  return undoCellKey(s.track, s.row, s.column);
}

std::string editorStepName(const EditorState& s, int key) {
  switch (s.activeEditor) {
    case kSequenceEditor: return "Sequence entry " + std::to_string(s.sequencePos);
    case kPatternEditor: return "Pattern " + std::to_string(s.pattern);
    default: break;
  }
  // Tested before the key switch, so Ins pressed while recording is named as recording, not
  // "Insert row".
  if (s.realtime || key == editkey::kF6) return "Realtime recording";
  switch (key) {
    case editkey::kIns: return "Insert row";
    case editkey::kDel: return "Delete row";
    case editkey::kCtrlIns: return "Insert row in every channel";
    case editkey::kCtrlDel: return "Delete row in every channel";
    case editkey::kCtrlJ: return "Assist data";
    case editkey::kCtrlN: return "New track";
    default: break;
  }
  static const char* const kColumns[] = {"Note", "Instrument", "Volume", "Effect", "Parameter"};
  char where[32];
  std::snprintf(where, sizeof where, " in track %04d row %02d", s.track, s.row);
  // The clamp keeps the index inside the five names: column 7 would read "Parameter", -1 "Note".
  return kColumns[std::clamp(s.column, 0, 4)] + std::string(where);
}

void showUndoNote(const std::string& note) { writeText(kNoteX, kNoteY, kNoteAttr, note, kNoteWidth); }

void clearUndoNote() { writeText(kNoteX, kNoteY, kNoteAttr, "", kNoteWidth); }
