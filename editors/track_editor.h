#pragma once
// The track editor: edits the cells of up to eight channels of the current pattern field by
// field, with the note keys, the assist data, row insertion and deletion, the window map and
// realtime recording. Key handling changes the editing state and the song and draws nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "editors/editor_state.h"
#include "editors/key_table.h"

// Handles one key (or kEnterEditor / kLeaveEditor) with its follow-up keys. Also called by the
// embedded play screen while `realtime` is set, for every key the play screen does not use.
KeyUse handleTrackKey(EditorState& state, int key);

// Screen column of the text cursor in the track view (its line is 10).
int trackCursorColumn(const EditorState& state);

// The "New Track" pop-up menu (Ctrl-N) and its three choices.
void newTrackMenu(EditorState& state);
enum NewTrackChoice : int { kBlankTrack = 1, kWholePattern = 2, kDuplicateTrack = 3 };
// 0, or the song operation's result code when nothing could be changed.
int newTrack(EditorState& state, int choice);

// The keys of the track editor's key table and of each column's table (for the check that no key
// is bound twice in one table).
std::vector<std::vector<uint16_t>> trackEditorKeyTables();
