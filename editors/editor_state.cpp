/*
 * Holds the shared editing state and keeps its derived fields in step with the song. After
 * sequencePos, window or row changes, refreshCursor clamps them and looks up pattern, channel and
 * track; readCursorCell then copies the cell they lead to, so it relies on them being current. A
 * reset repairs the window map before it refreshes, because the channel is read from that map.
 */
#include "editors/editor_state.h"

#include <algorithm>

EditorState editorState;

uint8_t windowChannelMap[MAX_CHANNELS] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

void repairWindowMap() {
  const int channels = std::clamp<int>(song.channelCount, 1, MAX_CHANNELS);
  bool shown[MAX_CHANNELS] = {};
  bool valid = true;
  for (int w = 0; w < channels; ++w) {
    const int c = windowChannelMap[w];
    // A channel out of range or named twice spoils the map: with 4 channels, 0 1 1 3 fails at the
    // second 1.
    if (c >= channels || shown[c]) valid = false;
    if (c < channels) shown[c] = true;
  }
  if (valid) return;
  for (int w = 0; w < MAX_CHANNELS; ++w) windowChannelMap[w] = uint8_t(w);
}

void resetEditorState(EditorState& state) {
  EditorState fresh;
  fresh.clipboard = state.clipboard;
  fresh.clipSlots = state.clipSlots;
  fresh.clipTracks = state.clipTracks;
  fresh.clipRows = state.clipRows;
  fresh.toolInstrument = state.toolInstrument;
  fresh.transposeDelta = state.transposeDelta;
  fresh.multiplier = state.multiplier;
  fresh.divisor = state.divisor;
  state = fresh;
  repairWindowMap();
  refreshCursor(state);
}

void refreshCursor(EditorState& state) {
  const int lastEntry = std::max<int>(song.sequenceLength, 1) - 1;
  state.sequencePos = std::clamp(state.sequencePos, 0, lastEntry);
  const int windows = std::clamp<int>(song.channelCount, 1, 8);
  state.window = std::clamp(state.window, 0, windows - 1);
  state.row = std::clamp(state.row, 0, kRowsPerTrack - 1);
  state.pattern = song.sequence[state.sequencePos];
  state.channel = windowChannelMap[state.window];
  state.track = patternTrack(state.pattern, state.channel);
}

void readCursorCell(EditorState& state) {
  const TrackCell cell = getCell(state.track, state.row);
  state.cellNote = cell.note;
  state.cellInstrument = cell.instrument;
  // A stored 0 becomes kNoVolume and a stored 65 becomes 64.
  state.cellVolume = int(cell.volume) - 1;
  state.cellEffect = cell.effect;
  state.cellParam = cell.parameter();
}
