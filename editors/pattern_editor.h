#pragma once
// The pattern editor: which track each channel of the current pattern plays, and New Pattern.
#include "editors/editor_state.h"
#include "editors/key_table.h"

KeyUse handlePatternKey(EditorState& state, int key);
std::vector<uint16_t> patternEditorKeys();

// The "New Pattern" pop-up menu (Ctrl-N) and its two choices.
void newPatternMenu(EditorState& state);
enum NewPatternChoice : int { kBlankPattern = 1, kDuplicatePattern = 2 };
// 0, or the song operation's result code when nothing could be changed.
int newPattern(EditorState& state, int choice);

// Draws the pattern editor's own list of channel tracks (while it is active).
void drawPatternEditorList(const EditorState& state);
