/*
 * Edits one line of text in place on the screen. A run copies the caller's buffer into a working
 * Edit, then loops: redraw, wait for an event, sort it with decode, and let editKey or editMouse
 * change the Edit. Some steps finish by posting another key to the run's context, so one keystroke
 * can take several passes. The caller's buffer stays untouched until the loop ends, and a
 * cancelled run leaves it as it was.
 */
#include "ui/input_line.h"

#include <algorithm>
#include <cstring>

#include "platform/keyboard.h"
#include "ui/colors.h"
#include "ui/event.h"
#include "ui/screen.h"

namespace key = platform::key;

CInputLine::CInputLine(int id)
    : id(id), normalAttr(colorTable[20]), selectionAttr(colorTable[21]) {}

void CInputLine::draw() {
  mouseHide();
  int inner = std::max(0, width - 2);
  writeText(x, y, normalAttr, " ", 1);
  writeText(x + 1, y, normalAttr, text ? text : "", inner);
  writeText(x + width - 1, y, normalAttr, " ", 1);
  mouseShow();
  markDrawn();
}

void CInputLine::drawEdit(const Edit& e) {
  int inner = std::max(0, width - 2);
  int size = static_cast<int>(e.buffer.size());
  mouseHide();
  writeText(x, y, normalAttr, e.view > 0 ? "\x11" : " ", 1);
  writeText(x + width - 1, y, normalAttr, size > e.view + inner ? "\x10" : " ", 1);
  writeText(x + 1, y, normalAttr, e.buffer.c_str() + std::min(e.view, size), inner);
  // Clips the selection to the visible cells. With view 10, inner 41 and a selection from 5 to 60,
  // from is 10 and to is 51, so 41 cells change colour.
  int from = std::max(e.selStart, e.view), to = std::min(e.selEnd, e.view + inner);
  if (to > from)
    changeCells(x + 1 + from - e.view, y, to - from, 0x00FF,
                static_cast<uint16_t>(selectionAttr << 8));
  setCursorPos(x + 1 + e.cursor - e.view, y);
  mouseShow();
}

// One byte of maxLength is kept for the closing zero.
int CInputLine::capacity() const { return std::max(1, maxLength) - 1; }

int CInputLine::innerWidth() const { return std::max(1, width - 2); }

// Scrolls by the least that shows the cursor. With 41 inner cells and the cursor at 50, view 0
// becomes 10 and the cursor sits in the last inner cell.
void CInputLine::keepCursorVisible(Edit& e) const {
  int inner = innerWidth();
  if (e.cursor < e.view) e.view = e.cursor;
  if (e.cursor > e.view + inner - 1) e.view = e.cursor - (inner - 1);
  if (e.view < 0) e.view = 0;
}

// Starts with the whole text selected, so the first typed character replaces it. The strnlen limit
// keeps the read inside maxLength even without a closing zero.
CInputLine::Edit CInputLine::startEdit() const {
  Edit e;
  if (text) e.buffer.assign(text, strnlen(text, static_cast<size_t>(capacity())));
  int size = static_cast<int>(e.buffer.size());
  e.cursor = size;
  e.selStart = 0;
  e.selEnd = size;
  keepCursorVisible(e);
  return e;
}

// A typed character replaces the selection first (and comes again for the emptied one); then it
// goes in at the cursor and a Right, posted, moves past it, so that the view follows as for the
// key itself.
CInputLine::EditStep CInputLine::editKey(Edit& e, int k) const {
  EditStep step;
  int size = static_cast<int>(e.buffer.size());
  auto clearSelection = [&]() { e.selStart = e.selEnd = e.cursor; };
  if (k >= 32 && k <= 255) {
    if (e.selEnd > e.selStart) {
      e.buffer.erase(static_cast<size_t>(e.selStart), static_cast<size_t>(e.selEnd - e.selStart));
      e.cursor = e.selStart;
      clearSelection();
      keepCursorVisible(e);
      step.post = static_cast<uint16_t>(k);
      return step;
    }
    bool lengthens = e.insert || e.cursor >= size;
    // A full line refuses characters that would lengthen it, but overwriting inside the text still
    // works.
    if (lengthens && size >= capacity()) return step;
    if (lengthens) e.buffer.insert(e.buffer.begin() + e.cursor, static_cast<char>(k));
    else e.buffer[static_cast<size_t>(e.cursor)] = static_cast<char>(k);
    step.post = key::kRight;
    return step;
  }
  // Dropped before the key acts: Backspace and Del remove one character at the cursor, not the
  // selected range. The second call, after the switch, moves the empty selection to the new
  // cursor.
  clearSelection();
  switch (k) {
    case key::kBackspace:
      if (e.cursor > 0) {
        e.buffer.erase(static_cast<size_t>(e.cursor - 1), 1);
        --e.cursor;
      }
      break;
    case key::kDel:
      if (e.cursor < size) e.buffer.erase(static_cast<size_t>(e.cursor), 1);
      break;
    case key::kLeft:
      if (e.cursor > 0) --e.cursor;
      break;
    case key::kRight:
      if (e.cursor < size) ++e.cursor;
      break;
    case key::kHome:
      e.cursor = 0;
      break;
    case key::kEnd:
      e.cursor = size;
      // Shows the end of the text even if the cursor was already visible: size 60 and width 43
      // give view 20, leaving one free cell for the cursor.
      e.view = std::max(0, size - (width - 3));
      break;
    case key::kIns:
      e.insert = !e.insert;
      break;
    case key::kEnter:
      step.result = rcAccept;
      break;
    case key::kEscape:
      step.result = rcCancel;
      break;
    default:
      break;
  }
  clearSelection();
  keepCursorVisible(e);
  return step;
}

void CInputLine::editMouse(Edit& e, const Event& ev, bool& held) const {
  int inner = innerWidth();
  int size = static_cast<int>(e.buffer.size());
  int column = ev.x - 1;  // relative to the field's first text cell
  // Clamping sends a click beyond the text to its end. The result is a text index, so the anchor
  // stays valid when the view scrolls.
  auto indexAt = [&](int c) { return std::clamp(e.view + c, 0, size); };
  switch (ev.kind) {
    case evMouseDown:
      held = true;
      e.anchor = indexAt(column);
      e.selStart = e.selEnd = e.anchor;
      break;
    case evMouseDrag: {
      int at = indexAt(column);
      e.selStart = std::min(e.anchor, at);
      e.selEnd = std::max(e.anchor, at);
      break;
    }
    case evMouseClick:
    case evMouseDoubleClick:
      held = false;
      e.cursor = indexAt(column);
      e.selStart = e.selEnd = e.cursor;
      break;
    // Unlike a click, this keeps the dragged selection, so the next typed character replaces it.
    case evMouseUpMoved:
      held = false;
      e.cursor = indexAt(column);
      break;
    case evMouseLeave:
      // Absolute coordinates: the pointer has left the field.
      if (ev.y == y) {
        if (ev.x <= x && e.view > 0) {
          --e.view;
          e.selStart = std::max(0, e.selStart - 1);
        } else if (ev.x >= x + width - 1 && e.view + inner < size) {
          ++e.view;
          e.selEnd = std::min(size, e.selEnd + 1);
        }
      }
      break;
    case evMouseDragOutside:
      // Puts the pointer back on the nearest text cell, so pulling outward again can leave the
      // field once more and scroll another step.
      if (ev.y == y) mouseSetPos((ev.x <= x ? x + 1 : x + width - 2) * 8, y * 8);
      break;
    case evMouseUpOutside:
      held = false;
      break;
    default:
      break;
  }
}

// What an event means to a running line.
enum class CInputLine::Input { skip, leave, marker, field, key };

CInputLine::Input CInputLine::decode(CEventContext& context, const Event& ev, bool held) const {
  if (ev.kind == evMouseMove) return Input::skip;
  // Keys are dropped while the button is held, so the text can't change under a drag.
  if (held && (ev.kind == evKey || ev.kind == evHotKey)) return Input::skip;
  if (ev.target != -1 && ev.target != id && ev.target != id + 1 && ev.target != id + 2) {
    // Queued again, not lost: the line can't act on another control's event, such as a Tab hot key
    // with target 0.
    context.putEvent(ev);
    return Input::leave;
  }
  if (ev.target == id + 1 || ev.target == id + 2) return Input::marker;
  if (ev.target == id) return Input::field;
  return ev.kind == evKey ? Input::key : Input::skip;
}

void CInputLine::endEdit(const Edit& e, int cursorStart, int cursorEnd) {
  mouseHide();
  writeText(x, y, normalAttr, " ", 1);
  writeText(x + width - 1, y, normalAttr, " ", 1);
  mouseShow();
  setCursorShape(cursorStart, cursorEnd);
  hideCursor();
  // Leaving for another control stores the text just as Enter does. The maxLength test keeps the
  // closing zero out of a buffer with no room.
  if (result != rcCancel && text && maxLength > 0) {
    size_t n = std::min(e.buffer.size(), static_cast<size_t>(capacity()));
    std::memcpy(text, e.buffer.data(), n);
    text[n] = 0;
  }
  draw();
}

const char* CInputLine::run() {
  Edit e = startEdit();
  int oldStart, oldEnd;
  getCursorShape(oldStart, oldEnd);
  setCursorShape(6, 7);
  showCursor();
  // Not modal, so older contexts are still searched. Only the edge cells are added here; the
  // region with the line's own id must come from the caller, as the file dialog's 100 does.
  CEventContext context(0);
  context.addRegion(id + 1, x, y, x, y);
  context.addRegion(id + 2, x + width - 1, y, x + width - 1, y);
  if (!drawn()) draw();

  bool held = false;
  result = rcRunning;
  while (result == rcRunning) {
    drawEdit(e);
    Event ev;
    context.getEvent(ev);
    switch (decode(context, ev, held)) {
      case Input::skip:
        break;
      case Input::leave:
        result = rcLeave;
        break;
      case Input::marker:
        if (ev.kind == evMouseDown) context.postKey(ev.target == id + 1 ? key::kLeft : key::kRight);
        break;
      case Input::field:
        editMouse(e, ev, held);
        break;
      case Input::key: {
        bool wasInsert = e.insert;
        EditStep step = editKey(e, ev.x);
        if (step.post) context.postKey(step.post);
        if (e.insert != wasInsert) setCursorShape(e.insert ? 6 : 1, 7);
        result = step.result;
        break;
      }
    }
  }
  endEdit(e, oldStart, oldEnd);
  return text;
}
