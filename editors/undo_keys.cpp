#include "editors/undo_keys.h"

#include "editors/block.h"
#include "engine/undo_journal.h"
#include "platform/keyboard.h"
#include "ui/screen.h"

namespace {

constexpr int kNoteX = 34, kNoteY = 28, kNoteWidth = 46;
constexpr uint8_t kNoteAttr = 0x13;
bool gNoteShown = false;

// What an undone step may have changed under the editing state: the channel count, the
// sequence, the pattern table.
void bringStateBack(EditorState& s) {
  const int channels = std::max<int>(song.channelCount, 1);
  bool seen[MAX_CHANNELS] = {}, valid = true;
  for (int w = 0; w < channels; ++w) {
    const int c = windowChannelMap[w];
    if (c >= channels || seen[c]) valid = false;
    if (c < channels) seen[c] = true;
  }
  if (!valid)
    for (int w = 0; w < MAX_CHANNELS; ++w) windowChannelMap[w] = uint8_t(w);
  if (s.blockStartWindow >= channels || s.blockEndWindow >= channels) unmarkBlock(s);
  s.clipTracks = std::min(s.clipTracks, channels);
  refreshCursor(s);
  readCursorCell(s);
}

}  // namespace

bool isUndoKey(int key) { return key == kUndoKey || key == kRedoKey || key == platform::key::kAltBackspace; }

std::string undoKey(EditorState& s, int key) {
  const bool redo = key == kRedoKey;
  std::string what;
  const int rc = redo ? redoLastStep(what) : undoLastStep(what);
  if (rc == kUndoNothing) return redo ? "Nothing to redo" : "Nothing to undo";
  if (rc != kUndoDone) return "Not enough memory to undo";
  bringStateBack(s);
  return (redo ? "Redone: " : "Undone: ") + what;
}

uint32_t editorMergeKey(const EditorState& s) {
  if (s.activeEditor != kTrackEditor || s.realtime) return 0;
  return undoCellKey(s.track, s.row, s.column);
}

void showUndoNote(const std::string& note) {
  writeText(kNoteX, kNoteY, kNoteAttr, note, kNoteWidth);
  gNoteShown = true;
}

void clearUndoNote() {
  if (!gNoteShown) return;
  writeText(kNoteX, kNoteY, kNoteAttr, "", kNoteWidth);
  gNoteShown = false;
}
