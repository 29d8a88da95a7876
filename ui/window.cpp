/*
 * Draws a framed window over saved screen cells and puts them back on closing. Saving comes before
 * any drawing, and overlapping windows must close in reverse order of opening, or stale cells
 * reappear.
 */
#include "ui/window.h"

#include <new>

#include "ui/colors.h"
#include "ui/screen.h"

CWindow::CWindow(int16_t style) : style_(style) {}

CWindow::~CWindow() {
  if (shown_) close();
}

void CWindow::setTitle(std::string_view text) { title_ = std::string(text); }

int CWindow::open(int x1, int y1, int x2, int y2, int frameAttr, int bodyAttr) {
  if (shown_) return -1;
  // Two extra columns and one extra row take in the shadow; bytes are halved into 16-bit words.
  size_t words = saveAreaBytes(x1, y1, x2 + 2, y2 + 1) / 2;
  saved_.reset(new (std::nothrow) uint16_t[words]);
  if (!saved_) return 0;
  saveArea(x1, y1, x2 + 2, y2 + 1, saved_.get());
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
  uint8_t frame = uint8_t(frameAttr == -1 ? colorTable[clWindowFrame] : frameAttr);
  uint8_t body = uint8_t(bodyAttr == -1 ? colorTable[clWindowBody] : bodyAttr);
  int style = (style_ == 2 && !title_.empty()) ? 3 : style_;
  drawFrame(x1, y1, x2, y2, frame, style);
  fillArea(x1 + 1, y1 + 1, x2 - 1, y2 - 1, body, ' ');
  drawShadow(x1, y1, x2, y2);
  // Centres the title on the top border: with x1 40, x2 80 and six characters it starts at column
  // 57.
  if (!title_.empty())
    writeText(x1 + (x2 - x1 - int(title_.size()) + 1) / 2, y1, frame, title_, -1);
  shown_ = true;
  return 1;
}

void CWindow::close() {
  if (!shown_) return;
  restoreArea(saved_.get());
  saved_.reset();
  shown_ = false;
}
