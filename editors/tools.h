#pragma once
// The editing tools of the track editor's tools menu: operations over many rows at once on an
// area (the marked block, the cursor track, the current pattern or the whole song), and the
// change of the channel count. Every area tool changes each affected track once, however many
// channels or patterns name it. Functions over the song and the editing state; each run is one
// undo step, which sets songModified when it changed the song. The menus and prompts around them are in tools_menu.h.
#include <vector>

#include "editors/editor_state.h"

enum class ToolArea : int { block = 1, track = 2, pattern = 3, song = 4 };

// Result codes besides 0 (done): kBlockNotMarked (block.h) for a block area without a block;
// kToolDivisorZero for the calculate tool; song result codes from setChannelCount.
inline constexpr int kToolDivisorZero = 3;

// The rows of a track that an area covers.
struct AreaRows {
  int first = 0;
  int count = 0;
};
AreaRows areaRows(const EditorState& state, ToolArea area);
// The area's tracks, each once, in the order the tools visit them (patterns in increasing order,
// the area's windows in order within each).
std::vector<int> areaTracks(const EditorState& state, ToolArea area);

// The row operations, over rows first .. first + count - 1 (cut at row 63). Notes whose result
// would leave 1..96, and key-offs, are left as they are.
void transposeRows(int track, int first, int count, int instrument, int delta);
// Every row whose instrument is `from` (every row when from is -1) gets instrument `to`.
void changeInstrumentRows(int track, int first, int count, int from, int to);

// Transposes by state.transposeDelta the notes of activeInstrument (all when it is 0).
int transposeArea(EditorState& state, ToolArea area);
// Instrument state.toolInstrument (-1 = every row) becomes activeInstrument.
int changeInstrumentArea(EditorState& state, ToolArea area);
int wipeArea(EditorState& state, ToolArea area);
// The assist data's fields selected by the assist mask into every row of the area.
int fillAssistArea(EditorState& state, ToolArea area);
// Volumes between the first and the last row of the block interpolated, for each block track.
int slideBlockVolumes(EditorState& state);
// Parameter x multiplier / divisor in every row of the block.
int calculateBlockParameters(EditorState& state);
// The song's channel count through setChannelCount; the cursor window, the block, the window map
// and the clipboard's track count follow the new count. 0 or the song's result code.
int changeChannelCount(EditorState& state, int channels);
// After the channel count, the sequence or the pattern table changed under the editing state (the
// channel tool, an undo): the window map, the block, the clipboard's track count and the cursor
// are brought back inside the song.
void keepStateInSong(EditorState& state);
