#pragma once
// The colour table shared by all controls: one attribute byte per use. It is writable; a dialog
// may change entries while it runs and put them back afterwards.
#include <cstdint>

inline constexpr int kColorCount = 46;
extern uint8_t colorTable[kColorCount];
// Puts every entry back to its value at start.
void resetColorTable();

// Indices (see colors.cpp for the values).
enum ColorIndex : int {
  clButtonFace = 2, clButtonHotKey = 3, clButtonFocused = 4, clButtonDisabled = 5,
  clButtonDefault = 6,
  clScrollArrows = 7, clScrollTrack = 8, clScrollThumb = 9,
  clHighlightBar = 12, clListLines = 13, clListCursorRunning = 14, clListCursorIdle = 15,
  clLabelText = 16, clLabelHotKey = 17, clLabelFocused = 18, clLabelDisabled = 19,
  clInputText = 20, clInputSelection = 21,
  clCheckText = 22, clCheckHotKey = 23, clCheckFocused = 24, clCheckDisabled = 25,
  clRadioText = 26, clRadioHotKey = 27, clRadioFocused = 28, clRadioDisabled = 29,
  clPullDown = 30,  // 30..37
  clMenuBar = 38,   // 38..43
  clWindowFrame = 44, clWindowBody = 45,
};
