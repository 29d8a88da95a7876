#include "ui/list_box.h"

#include <algorithm>

#include "platform/keyboard.h"
#include "ui/colors.h"
#include "ui/event.h"
#include "ui/file_path.h"
#include "ui/screen.h"

namespace key = platform::key;

CListBox::CListBox(int id, int x, int y, int width, int height)
    : bar(x, y),
      id(id),
      normalAttr(colorTable[13]),
      runningAttr(colorTable[14]),
      idleAttr(colorTable[15]),
      x(x),
      y(y),
      width(width),
      height(height) {
  barX = x + width;
  barY = y;
  length = height;
  bar.width = width;
}

void CListBox::drawBar() {
  writeText(barX, barY, colorTable[7], "\x1E", 1);
  for (int r = 1; r < length - 1; ++r) writeText(barX, barY + r, colorTable[8], "\xB1", 1);
  writeText(barX, barY + length - 1, colorTable[7], "\x1F", 1);
  if (length > 2) writeText(barX, barY + 1 + thumb, colorTable[9], "\xFE", 1);
}

void CListBox::drawLines() {
  fillArea(x, y, x + width - 1, y + height - 1, normalAttr, ' ');
  for (int i = 0; i < height; ++i) {
    CString* line = lines.stringAt(top + i);
    if (!line) break;
    if (fileNames) writeText(x + 1, y + i, normalAttr, fileNameGlyphs(line->str()), width - 1);
    else writeText(x + 1, y + i, normalAttr, line->str(), width - 1);
  }
}

void CListBox::colourRow(uint8_t attr) {
  changeCells(x, y + row, width, 0x00FF, static_cast<uint16_t>(attr << 8));
}

void CListBox::redrawLines() {
  bool shown = bar.flags & kCtlDrawn;
  bar.hide();
  drawLines();
  if (shown) bar.show();
  else colourRow(idleAttr);
}

void CListBox::draw() {
  mouseHide();
  drawLines();
  barFlags |= kCtlDrawn;
  setRange(lines.count());
  colourRow(idleAttr);
  mouseShow();
  markDrawn();
}

void CListBox::drawAgain() {
  CControl::drawAgain();
  barFlags &= ~kCtlDrawn;
  bar.flags &= ~kCtlDrawn;
}

void CListBox::addLine(const char* text) {
  lines.append(text);
  setRange(lines.count());
}

void CListBox::insertLine(const char* text) {
  lines.insertSorted(new CString(text));
  setRange(lines.count());
}

const char* CListBox::currentLine() {
  CString* line = lines.stringAt(top + row);
  return line ? line->str() : nullptr;
}

void CListBox::place(int index) {
  int n = lines.count();
  if (n - index >= height) {
    top = index;
    row = 0;
  } else {
    top = std::max(0, n - height);
    row = index - top;
  }
  lines.goTo(index);
  if (drawn()) redrawLines();
}

int CListBox::goToLine(int i) {
  if (i < 0) i = 0;
  if (i >= lines.count()) return 0;
  place(i);
  return 1;
}

int CListBox::showLine(const char* text) {
  CString key(text);
  for (int i = 0; i < lines.count(); ++i) {
    if (lines.stringAt(i)->equals(key)) {
      place(i);
      return 1;
    }
  }
  return 0;
}

void CListBox::removeLine(int i) {
  int cursor = top + row;
  if (i < 0) i = cursor;
  if (i >= lines.count()) return;
  bool shown = bar.flags & kCtlDrawn;
  bar.hide();
  lines.remove(i);
  int n = lines.count();
  if (i == cursor) {
    int current = std::min(cursor, n - 1);
    top = current - row;
    if (top < 0) {
      top = 0;
      row = std::max(current, 0);
    }
  } else if (i < cursor) {
    if (top > 0) --top;
    else --row;
  }
  if (n > 0) lines.goTo(top + row);
  setRange(n);
  if (drawn()) {
    drawLines();
    colourRow(idleAttr);
  }
  if (shown) bar.show();
}

void CListBox::removeText(const char* text) {
  CString key(text);
  CString* current = lines.stringAt(top + row);
  if (current && current->equals(key)) {
    removeLine(-1);
    return;
  }
  for (int i = 0; i < lines.count(); ++i) {
    if (lines.stringAt(i)->equals(key)) {
      removeLine(i);
      return;
    }
  }
}

int CListBox::replaceLine(int i, const char* text) {
  if (!lines.goTo(i)) return 0;
  lines.replaceCurrent(new CString(text));
  lines.goTo(top + row);
  return 1;
}

void CListBox::clearLines() {
  lines.clear();
  top = 0;
  row = 0;
  value = 0;
  thumb = 0;
  setRange(1);
}

// Searches for the next line that starts with the key's letter, moving the view the way the
// original list did: forwards it scrolls while lines remain below the view, then moves the row;
// after wrapping it moves the row back to where it was before it scrolls.
bool CListBox::letterSearch(int keyCode) {
  auto upper = [](int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
  int wanted = upper(keyCode);
  int n = lines.count();
  auto matches = [&](int index) {
    const char* text = lines.stringAt(index)->str();
    return upper(static_cast<unsigned char>(text[0])) == wanted;
  };
  int oldTop = top, oldRow = row, start = top + row;
  int t = top, r = row;
  for (int index = start + 1; index < n; ++index) {
    if (t + height < n) ++t;
    else ++r;
    if (matches(index)) {
      top = t;
      row = r;
      return true;
    }
  }
  t = 0;
  r = 0;
  for (int index = 0; index <= start; ++index) {
    if (index > 0) {
      if (r < oldRow) ++r;
      else ++t;
    }
    if (matches(index)) {
      top = t;
      row = r;
      return true;
    }
  }
  top = oldTop;
  row = oldRow;
  return false;
}

const char* CListBox::run(int reportChanges) {
  int n = lines.count();
  if (n == 0) {
    result = rcEmpty;
    return nullptr;
  }
  CEventContext context(0);
  context.addRegion(id + 1, x + width, y, x + width, y + height - 1);
  if (!drawn()) draw();
  mouseHide();
  colourRow(normalAttr);
  bar.attribute = runningAttr;
  bar.row = row;
  bar.show();
  mouseShow();

  bool held = false;      // button down on the lines
  bool dragging = false;  // thumb dragged
  int ownKeys = 0;        // keys this run posted itself, let through while the mouse is held
  auto post = [&](uint16_t k) {
    context.postKey(k);
    ++ownKeys;
  };
  result = rcRunning;
  while (result == rcRunning) {
    mouseHide();
    setValue(top + row);
    bar.setRow(row);
    mouseShow();
    Event ev;
    context.getEvent(ev);
    if (ev.kind == evMouseMove) continue;
    if (ev.kind == evKey && ev.target == -1) {
      if (held && ownKeys == 0) continue;
      if (ownKeys > 0) --ownKeys;
    }
    if (ev.target != -1 && ev.target != id && ev.target != id + 1) {
      context.putEvent(ev);
      result = rcLeave;
      break;
    }
    int oldTop = top, oldIndex = top + row;
    n = lines.count();
    if (ev.target == id && ev.kind != evKey && ev.x == width) {
      // A press on the scroll bar column that reached the dialog before this run started.
      ev.target = id + 1;
      ev.x = 0;
      context.putEvent(ev);
      context.setPressedRegion(id + 1);
      continue;
    }
    if (ev.target == id + 1) {
      switch (ev.kind) {
        case evMouseDown:
          if (ev.y == 0) post(key::kUp);
          else if (ev.y >= height - 1) post(key::kDown);
          else if (ev.y - 1 < thumb) post(key::kPgUp);
          else if (ev.y - 1 > thumb) post(key::kPgDn);
          else dragging = true;
          break;
        case evMouseDrag:
          if (dragging && n >= height && ev.y > 0 && ev.y < height - 1 && ev.y != thumb + 1) {
            setThumb(ev.y - 1);
            top = std::max(0, std::min(value, n - height));
            row = 0;
          }
          break;
        case evMouseClick:
        case evMouseDoubleClick:
        case evMouseUpMoved:
        case evMouseUpOutside:
          dragging = false;
          break;
        default:
          break;
      }
    } else if (ev.target == id) {
      switch (ev.kind) {
        case evMouseDown:
        case evMouseDrag:
          if (ev.kind == evMouseDown) held = true;
          if (ev.y < height && top + ev.y < n) row = ev.y;
          break;
        case evMouseDoubleClick:
          held = false;
          if (ev.y == row) post(key::kEnter);
          break;
        case evMouseLeave:
        case evMouseDragOutside:
          // Coordinates are absolute once the pointer has left the list.
          if (ev.x >= x && ev.x < x + width) {
            if (ev.y < y) {
              post(key::kUp);
              mouseSetPos(ev.x * 8, y * 8);
            } else if (ev.y >= y + height) {
              post(key::kDown);
              mouseSetPos(ev.x * 8, (y + height - 1) * 8);
            }
          }
          break;
        case evMouseClick:
        case evMouseUpMoved:
        case evMouseUpOutside:
          held = false;
          break;
        default:
          break;
      }
    } else if (ev.kind == evKey) {
      int k = ev.x;
      switch (k) {
        case key::kEnter: result = rcAccept; break;
        case key::kEscape: result = rcCancel; break;
        case key::kHome:
          if (top > 0) top = 0;
          else row = 0;
          break;
        case key::kUp:
          if (row > 0) --row;
          else if (top > 0) --top;
          break;
        case key::kDown:
          if (top + row + 1 < n) {
            if (row < height - 1) ++row;
            else ++top;
          }
          break;
        case key::kPgUp:
          if (top < height) {
            if (top > 0) top = 0;
            else row = 0;
          } else {
            top -= height;
          }
          break;
        case key::kPgDn:
          if (top + 2 * height - 1 < n) {
            top += height;
          } else if (top < n - height) {
            top = n - height;
          } else {
            row = n - 1 - top;
          }
          break;
        case key::kEnd:
          if (top < n - height) top = n - height;
          else row = n - 1 - top;
          break;
        default:
          if (k < 256 && letterSearch(k)) oldTop = -1;  // redraw even when top stayed
          break;
      }
    }
    lines.goTo(top + row);
    if (top != oldTop) {
      mouseHide();
      bar.hide();
      drawLines();
      bar.row = row;
      bar.show();
      mouseShow();
    }
    if (result == rcRunning && reportChanges == rcChanged && top + row != oldIndex) result = rcChanged;
  }
  mouseHide();
  bar.hide();
  colourRow(idleAttr);
  mouseShow();
  return currentLine();
}
