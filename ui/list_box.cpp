/*
 * Lets the user pick a line from a scrolling list by keyboard or mouse. run() loops over events:
 * decode() sorts them, the mouse handlers move the view or post keys to the run itself, and
 * moveByKey() changes top and row without drawing. The loop then compares the view with what it
 * was before the event and redraws the lines only when needed. The list keeps a current position
 * of its own, so run() and the methods that place or remove lines call lines.goTo() to match it to
 * top + row.
 */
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
  // The scroll bar takes the column just right of the lines: x = 5 and width = 20 put the lines in
  // columns 5 to 24 and the bar in column 25.
  barX = x + width;
  barY = y;
  length = height;
  bar.width = width;
}

void CListBox::drawBar() {
  writeText(barX, barY, colorTable[7], "\x1E", 1);
  for (int r = 1; r < length - 1; ++r) writeText(barX, barY + r, colorTable[8], "\xB1", 1);
  writeText(barX, barY + length - 1, colorTable[7], "\x1F", 1);
  // Thumb position 0 is the row below the up arrow; a bar of two rows is all arrows and has no
  // room for a thumb.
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
  // Keeps the low byte of each cell, its character, and replaces the attribute in the high byte,
  // so a row changes colour without its text being written again.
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

// Puts the line at the top of the view unless that would leave blank rows below the last line.
// With 20 lines and height 5, index 15 gives top 15 and row 0, but index 17 gives top 15 and row
// 2. The index must be valid already; goToLine() and showLine() see to that.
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
  // The cursor stays at the same index, or moves to the new last line when the last one went. Row
  // is kept and top gives way: top 5, row 2 with 8 lines becomes top 4, row 2. Removing the only
  // line makes current -1, which ends as top 0, row 0.
  if (i == cursor) {
    int current = std::min(cursor, n - 1);
    top = current - row;
    if (top < 0) {
      top = 0;
      row = std::max(current, 0);
    }
  } else if (i < cursor) {
    // A line above the cursor is gone, so the index drops by one to stay on the same text. When
    // top is 0, row is above 0 here, because i < cursor.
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
  // With duplicates in the list, the one under the cursor goes first, and otherwise the first
  // match.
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
  // replaceCurrent() works at the list's own position, so that has to return to the cursor line
  // afterwards.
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
    // t + r equals index on each pass. With 10 lines, height 4, top 0 and row 1, the view scrolls
    // to top 6 for index 7, and only index 8 moves the row to 2.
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
  // The starting line is tried last, so a lone match still succeeds, though perhaps with a
  // different top and row.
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

// What an event means to a running list.
enum class CListBox::Input { skip, leave, scrollBar, lines, key, other };

CListBox::Input CListBox::decode(CEventContext& context, Event& ev, RunState& s) {
  if (ev.kind == evMouseMove) return Input::skip;
  if (ev.kind == evKey && ev.target == -1) {
    // While a button is held on the lines, keys are dropped unless this run posted them; ownKeys
    // counts those still to come.
    if (s.held && s.ownKeys == 0) return Input::skip;
    if (s.ownKeys > 0) --s.ownKeys;
  }
  if (ev.target != -1 && ev.target != id && ev.target != id + 1) {
    context.putEvent(ev);
    return Input::leave;
  }
  if (ev.target == id && ev.kind != evKey && ev.x == width) {
    // A press on the scroll bar column that reached the dialog before this run started.
    ev.target = id + 1;
    ev.x = 0;
    context.putEvent(ev);
    context.setPressedRegion(id + 1);
    return Input::skip;
  }
  if (ev.target == id + 1) return Input::scrollBar;
  if (ev.target == id) return Input::lines;
  return ev.kind == evKey ? Input::key : Input::other;
}

void CListBox::scrollBarMouse(const Event& ev, RunState& s) {
  int n = lines.count();
  switch (ev.kind) {
    case evMouseDown:
      // y counts from the up arrow, so the thumb lies at thumb + 1. With thumb 3, a press at y 2
      // pages up, at y 4 starts a drag and at y 5 pages down.
      if (ev.y == 0) s.post(key::kUp);
      else if (ev.y >= height - 1) s.post(key::kDown);
      else if (ev.y - 1 < thumb) s.post(key::kPgUp);
      else if (ev.y - 1 > thumb) s.post(key::kPgDn);
      else s.dragging = true;
      break;
    case evMouseDrag:
      if (s.dragging && n >= height && ev.y > 0 && ev.y < height - 1 && ev.y != thumb + 1) {
        setThumb(ev.y - 1);
        top = std::max(0, std::min(value, n - height));
        row = 0;
      }
      break;
    case evMouseClick:
    case evMouseDoubleClick:
    case evMouseUpMoved:
    case evMouseUpOutside:
      s.dragging = false;
      break;
    default:
      break;
  }
}

void CListBox::linesMouse(const Event& ev, RunState& s) {
  switch (ev.kind) {
    case evMouseDown:
    case evMouseDrag:
      if (ev.kind == evMouseDown) s.held = true;
      if (ev.y < height && top + ev.y < lines.count()) row = ev.y;
      break;
    case evMouseDoubleClick:
      s.held = false;
      // The press has already moved row if it hit a line, so a double click on the blank rows
      // below the text chooses nothing.
      if (ev.y == row) s.post(key::kEnter);
      break;
    case evMouseLeave:
    case evMouseDragOutside:
      // Coordinates are absolute once the pointer has left the list.
      if (ev.x >= x && ev.x < x + width) {
        if (ev.y < y) {
          s.post(key::kUp);
          // The pointer goes back to the edge row, at 8 mouse units to a cell, so that it can
          // leave again and move the cursor another line.
          mouseSetPos(ev.x * 8, y * 8);
        } else if (ev.y >= y + height) {
          s.post(key::kDown);
          mouseSetPos(ev.x * 8, (y + height - 1) * 8);
        }
      }
      break;
    case evMouseClick:
    case evMouseUpMoved:
    case evMouseUpOutside:
      s.held = false;
      break;
    default:
      break;
  }
}

bool CListBox::moveByKey(int k) {
  int n = lines.count();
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
      // Moves a whole page only if the next page is full. With 12 lines and height 5, top goes 0,
      // 5, 7, and the next press puts the row on the last line.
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
      return k < 256 && letterSearch(k);
  }
  return false;
}

void CListBox::showRunning() {
  mouseHide();
  colourRow(normalAttr);
  bar.attribute = runningAttr;
  bar.row = row;
  bar.show();
  mouseShow();
}

void CListBox::showPosition() {
  mouseHide();
  setValue(top + row);
  bar.setRow(row);
  mouseShow();
}

void CListBox::showScrolled() {
  mouseHide();
  bar.hide();
  drawLines();
  bar.row = row;
  bar.show();
  mouseShow();
}

void CListBox::showIdle() {
  mouseHide();
  bar.hide();
  colourRow(idleAttr);
  mouseShow();
}

const char* CListBox::run(int reportChanges) {
  if (lines.count() == 0) {
    result = rcEmpty;
    return nullptr;
  }
  CEventContext context(0);
  context.addRegion(id + 1, x + width, y, x + width, y + height - 1);
  if (!drawn()) draw();
  showRunning();
  RunState s{context};
  result = rcRunning;
  while (result == rcRunning) {
    showPosition();
    Event ev;
    context.getEvent(ev);
    int oldTop = top, oldIndex = top + row;
    bool scrolled = false;
    switch (decode(context, ev, s)) {
      case Input::skip: continue;
      case Input::leave: result = rcLeave; continue;
      case Input::scrollBar: scrollBarMouse(ev, s); break;
      case Input::lines: linesMouse(ev, s); break;
      case Input::key: scrolled = moveByKey(ev.x); break;
      case Input::other: break;
    }
    lines.goTo(top + row);
    if (top != oldTop || scrolled) showScrolled();
    // Enter and Esc have set result by now and take precedence over rcChanged.
    if (result == rcRunning && reportChanges == rcChanged && top + row != oldIndex) result = rcChanged;
  }
  showIdle();
  // The text comes back after Esc or a leave as well, so callers must look at result to learn
  // whether it was chosen.
  return currentLine();
}
