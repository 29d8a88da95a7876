#pragma once
// The editing screen's status panel: cursor, pattern and track, assist mask and data, active
// instrument, note shift and row distance in the left panel; the new-note modes, the song's sizes
// and the block marks in the right one. Drawn after every key of every editor.
#include "editors/editor_state.h"

inline constexpr uint8_t kPanelAttr = 0x15;
inline constexpr uint8_t kPanelHotAttr = 0x13;
inline constexpr uint8_t kDesktopAttr = 0x80;  // the desktop's empty background

// The two framed panels (columns 32-81 and 85-128, lines 22-31), empty.
void drawStatusFrames();
void drawStatusPanel(const EditorState& state);
