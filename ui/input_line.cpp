#include "ui/input_line.h"

#include <algorithm>
#include <cstring>

#include "platform/keyboard.h"
#include "ui/colors.h"
#include "ui/event.h"
#include "ui/screen.h"

namespace key = platform::key;

struct CInputLine::Edit {
  std::string buffer;
  int cursor = 0;
  int view = 0;     // index of the first character shown
  int selStart = 0;
  int selEnd = 0;   // selection is [selStart, selEnd)
  int anchor = 0;   // where a mouse selection began
  bool insert = true;
};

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
  int from = std::max(e.selStart, e.view), to = std::min(e.selEnd, e.view + inner);
  if (to > from)
    changeCells(x + 1 + from - e.view, y, to - from, 0x00FF,
                static_cast<uint16_t>(selectionAttr << 8));
  setCursorPos(x + 1 + e.cursor - e.view, y);
  mouseShow();
}

const char* CInputLine::run() {
  Edit e;
  int capacity = std::max(1, maxLength) - 1;  // characters the buffer holds
  if (text) e.buffer.assign(text, strnlen(text, static_cast<size_t>(capacity)));
  int inner = std::max(1, width - 2);
  int size = static_cast<int>(e.buffer.size());
  e.cursor = size;
  e.selStart = 0;
  e.selEnd = size;
  auto keepCursorVisible = [&]() {
    if (e.cursor < e.view) e.view = e.cursor;
    if (e.cursor > e.view + inner - 1) e.view = e.cursor - (inner - 1);
    if (e.view < 0) e.view = 0;
  };
  keepCursorVisible();

  int oldStart, oldEnd;
  getCursorShape(oldStart, oldEnd);
  setCursorShape(6, 7);
  showCursor();
  CEventContext context(0);
  context.addRegion(id + 1, x, y, x, y);
  context.addRegion(id + 2, x + width - 1, y, x + width - 1, y);
  if (!drawn()) draw();

  bool held = false;
  auto indexAt = [&](int column) {  // column relative to the field's first text cell
    return std::clamp(e.view + column, 0, static_cast<int>(e.buffer.size()));
  };
  auto clearSelection = [&]() { e.selStart = e.selEnd = e.cursor; };
  result = rcRunning;
  while (result == rcRunning) {
    drawEdit(e);
    Event ev;
    context.getEvent(ev);
    if (ev.kind == evMouseMove) continue;
    if (held && (ev.kind == evKey || ev.kind == evHotKey)) continue;
    if (ev.target != -1 && ev.target != id && ev.target != id + 1 && ev.target != id + 2) {
      context.putEvent(ev);
      result = rcLeave;
      break;
    }
    size = static_cast<int>(e.buffer.size());
    if (ev.target == id + 1 || ev.target == id + 2) {
      if (ev.kind == evMouseDown) context.postKey(ev.target == id + 1 ? key::kLeft : key::kRight);
      continue;
    }
    if (ev.target == id) {
      int column = ev.x - 1;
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
          if (ev.y == y) mouseSetPos((ev.x <= x ? x + 1 : x + width - 2) * 8, y * 8);
          break;
        case evMouseUpOutside:
          held = false;
          break;
        default:
          break;
      }
      continue;
    }
    if (ev.kind != evKey) continue;
    int k = ev.x;
    if (k >= 32 && k <= 255) {
      if (e.selEnd > e.selStart) {
        e.buffer.erase(static_cast<size_t>(e.selStart), static_cast<size_t>(e.selEnd - e.selStart));
        e.cursor = e.selStart;
        clearSelection();
        keepCursorVisible();
        context.postKey(static_cast<uint16_t>(k));
        continue;
      }
      bool lengthens = e.insert || e.cursor >= size;
      if (lengthens && size >= capacity) continue;
      if (lengthens) e.buffer.insert(e.buffer.begin() + e.cursor, static_cast<char>(k));
      else e.buffer[static_cast<size_t>(e.cursor)] = static_cast<char>(k);
      context.postKey(key::kRight);
      continue;
    }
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
        e.view = std::max(0, size - (width - 3));
        break;
      case key::kIns:
        e.insert = !e.insert;
        setCursorShape(e.insert ? 6 : 1, 7);
        break;
      case key::kEnter:
        result = rcAccept;
        break;
      case key::kEscape:
        result = rcCancel;
        break;
      default:
        break;
    }
    clearSelection();
    keepCursorVisible();
  }
  mouseHide();
  writeText(x, y, normalAttr, " ", 1);
  writeText(x + width - 1, y, normalAttr, " ", 1);
  mouseShow();
  setCursorShape(oldStart, oldEnd);
  hideCursor();
  if (result != 2 && text && maxLength > 0) {
    size_t n = std::min(e.buffer.size(), static_cast<size_t>(capacity));
    std::memcpy(text, e.buffer.data(), n);
    text[n] = 0;
  }
  draw();
  return text;
}
