#pragma once
// The editing screen's play keys: Ctrl-F5 plays the cursor's pattern from the cursor row and
// loops it, Ctrl-F6 plays the song from there, Ctrl-F7 plays the cursor row alone. The cursor
// stays and every editor keeps working meanwhile; the same key again, or Esc, stops.
#include "editors/editor_state.h"
#include "platform/keyboard.h"

namespace editkey {
inline constexpr uint16_t kPlayPatternKey = platform::key::kCtrlF1 + 4 * 0x100;  // Ctrl-F5
inline constexpr uint16_t kPlaySongKey = platform::key::kCtrlF1 + 5 * 0x100;     // Ctrl-F6
inline constexpr uint16_t kPlayRowKey = platform::key::kCtrlF1 + 6 * 0x100;      // Ctrl-F7
}  // namespace editkey

// True when the key was one of the play keys, or Esc while they play; it has then been acted on.
bool editorPlayKey(EditorState& state, int key);
// Stops what the play keys started (nothing else) and gives the player the song back.
void stopEditorPlay(EditorState& state);
// Called while they play: a row that has played to its end stops the output.
void checkEditorPlay(EditorState& state);
// The status panel's line for what plays; empty while nothing does.
std::string editorPlayText(const EditorState& state);
