#pragma once
// The undo journal: every change the editors, tools and dialogs make to the song becomes one step
// that can be undone and redone. It works at the song model's level by snapshot and compare: the
// caller opens a step before a key or a tool runs and closes it afterwards; the journal then
// compares the song with the snapshot and keeps only what changed (the rows of each changed
// track, keyed by track number, since tracks are shared; the bytes of the tables that changed:
// sequence, pattern table, channel count, counts, names, instrument headers). An edit that changes
// nothing makes no step. Steps live in ordinary memory, never the flat heap, so that undo can
// never make a load fail for memory; the journal is capped by bytes and drops its oldest steps.
//
// Changes to sample data (loading or cutting a sample) cannot be undone: a step that changes a
// sample empties the journal instead.
//
// Main program only, never from the audio callback. Undo and redo take the audio lock while they
// write, then let the voices re-read their tracks.
#include <cstddef>
#include <cstdint>
#include <string>

// Opens a step (nested calls are counted; the outermost pair makes the step). `description`
// names the step in the status line ("Paste insert"); a nested open with a description replaces
// the outer one, the innermost being the most specific, and makes the step one that is never
// merged. Steps opened with the same non-zero `mergeKey` directly one after the other become one
// step (typing into one column of one row).
void undoBeginStep(const char* description, uint32_t mergeKey = 0);
// Closes a step: compares and records. Sets songModified when something changed.
void undoEndStep();
// Gives the open step another description (a tool knows its name only once it has run).
void undoDescribeStep(const char* description);

// Opens a step for a scope.
class UndoStep {
 public:
  explicit UndoStep(const char* description, uint32_t mergeKey = 0) { undoBeginStep(description, mergeKey); }
  ~UndoStep() { undoEndStep(); }
  UndoStep(const UndoStep&) = delete;
  UndoStep& operator=(const UndoStep&) = delete;
};

// The merge key of typing into one column of one row of a track.
inline uint32_t undoCellKey(int track, int row, int column) {
  return 1u + (uint32_t(track) * 64u + uint32_t(row)) * 8u + uint32_t(column);
}

// Result codes of undo and redo.
inline constexpr int kUndoDone = 0;
inline constexpr int kUndoNothing = 1;  // no step to undo (or redo)
// kSongNoMemory (128): the tracks the step needs back could not be allocated; nothing changed.

// Undoes the last step; `description` receives its name. The undone step moves to the redo list.
int undoLastStep(std::string& description);
// Redoes the last undone step. A new step empties the redo list.
int redoLastStep(std::string& description);

// Forgets every step (New, Open). Inside an open step the step is dropped too.
void undoClear();

size_t undoStepCount();
size_t redoStepCount();
// Bytes the journal holds, both lists.
size_t undoJournalBytes();
// The cap in bytes (default 8 MB). Lowering it drops the oldest steps at once.
void setUndoJournalCap(size_t bytes);
inline constexpr size_t kUndoDefaultCap = size_t(8) << 20;
