#pragma once
// A scroll bar's arithmetic (the thumb follows the value and the value the thumb) with the
// drawing left to the control that owns it, and the highlight bar that marks a list's cursor row
// by recolouring one row without touching its characters.
#include <cstdint>
#include <vector>

#include "ui/control.h"

class CScrollBar {
 public:
  virtual ~CScrollBar() = default;
  // Draws the bar; a list box draws it vertically in the column right of its lines.
  virtual void drawBar() = 0;

  void setRange(int n);
  void setValue(int v);
  void setThumb(int t);

  int range = 1;   // > 0
  int value = 0;   // 0 .. range - 1
  int barFlags = 0;  // kCtlDrawn: on the screen, so changes draw it
  int barX = 0, barY = 0;
  int length = 3;  // cells, the two arrows included
  int thumb = 0;   // 0 .. length - 3
};

class CHighlightBar {
 public:
  CHighlightBar(int x = 0, int y = 0);
  void show();
  void hide();
  void setRow(int r);

  std::vector<uint16_t> saved;
  int flags = 0;  // kCtlDrawn: shown, the cells under it saved
  int row = 0;
  uint8_t attribute;
  int x, y;
  int width = 1;
};
