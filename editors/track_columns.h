#pragma once
// The track editor's five columns: each handles the keys the key table leaves to the column under
// the cursor. Internal to the track editor.
#include "editors/editor_state.h"
#include "editors/key_table.h"
#include "engine/model/effect_numbers.h"

// One step of the track editor: the key handed back to it (0 = none), and whether it knew the key.
struct TrackStep {
  int followUp = 0;
  KeyUse use = KeyUse::used;
};

// The highest effect number a cell may hold (the highest note is the song model's kHighestNote).
inline constexpr int kEffectCount = kFxTremor;

// A character of the note input string, or space: what enters notes in the note column.
bool isNoteKey(int key);
TrackStep noteColumnKey(EditorState& state, int key);
// Instrument and volume columns, which share their keys.
TrackStep numberColumnKey(EditorState& state, int key);
TrackStep effectColumnKey(EditorState& state, int key);
TrackStep parameterColumnKey(EditorState& state, int key);

// Writes the given fields (negative = unchanged) of the cursor cell and marks the song modified.
void writeCursorCell(EditorState& state, int note, int instrument, int volume, int effect, int32_t parameter);
