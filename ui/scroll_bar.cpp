#include "ui/scroll_bar.h"

#include "ui/screen.h"
#include "ui/colors.h"

void CScrollBar::setRange(int n) {
  // An emptied list would give a range of 0; it is held at 1, so the thumb stays at the top and
  // the arithmetic never divides by zero.
  range = n > 0 ? n : 1;
  if (value >= range) value = range - 1;
  if (barFlags & kCtlDrawn) drawBar();
}

void CScrollBar::setValue(int v) {
  value = v < 0 ? 0 : v >= range ? range - 1 : v;
  int span = length - 2;
  thumb = span > 0 ? static_cast<int>(static_cast<long>(span) * value / range) : 0;
  if (barFlags & kCtlDrawn) drawBar();
}

void CScrollBar::setThumb(int t) {
  int span = length - 2;
  if (span <= 0) return;
  thumb = t < 0 ? 0 : t > span - 1 ? span - 1 : t;
  value = static_cast<int>(static_cast<long>(thumb) * range / span);
  if (value >= range) value = range - 1;
  if (barFlags & kCtlDrawn) drawBar();
}

CHighlightBar::CHighlightBar(int x, int y) : attribute(colorTable[12]), x(x), y(y) {}

void CHighlightBar::show() {
  if (flags & kCtlDrawn) return;
  saved.assign(static_cast<size_t>(width) + 3, 0);  // three header words and the cells
  saveArea(x, y + row, x + width - 1, y + row, saved.data());
  changeCells(x, y + row, width, 0x00FF, static_cast<uint16_t>(attribute << 8));
  flags |= kCtlDrawn;
}

void CHighlightBar::hide() {
  if (!(flags & kCtlDrawn)) return;
  restoreArea(saved.data());
  flags &= ~kCtlDrawn;
}

void CHighlightBar::setRow(int r) {
  if (r == row) return;
  bool shown = flags & kCtlDrawn;
  hide();
  row = r;
  if (shown) show();
}
