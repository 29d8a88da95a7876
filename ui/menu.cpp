/*
 * Runs pull-down menus and the title bar that opens them. Each run() is an event loop that draws
 * the highlight when its index changes, saving the cells under it first and putting them back when
 * it moves on. CMenuBar::run() calls CPullDown::run() for the open title and goes by its result:
 * accept ends both, cancel returns to the bar, and leave means that the pull-down has put an event
 * back for the bar to read. Items have to be added to a pull-down before addPullDown(), which uses
 * its width to place it.
 */
#include "ui/menu.h"

#include "platform/keyboard.h"
#include "platform/text_screen.h"
#include "ui/colors.h"
#include "ui/event.h"
#include "ui/screen.h"

namespace key = platform::key;

namespace {

// Folds ASCII letters only, for comparison with what hotKeyOf() gives.
int upperKey(int k) { return k >= 'a' && k <= 'z' ? k - 32 : k; }

// One saved strip of cells that goes back to where it was taken.
struct SavedRow {
  std::vector<uint16_t> cells;
  bool valid = false;
  void save(int x1, int y, int x2) {
    // restore() passes on no coordinates, only this buffer, which is 3 elements longer than the
    // strip: columns 1 to 10 take 13.
    cells.assign(static_cast<size_t>(x2 - x1 + 1) + 3, 0);
    saveArea(x1, y, x2, y, cells.data());
    valid = true;
  }
  void restore() {
    // Does nothing when no strip is held, as on the first pass of a run, and a second call in a
    // row has no effect.
    if (valid) restoreArea(cells.data());
    valid = false;
  }
};

}  // namespace

// ---- CPullDown ----------------------------------------------------------------------------

CPullDown::CPullDown(int menuId)
    : menuId(menuId),
      textAttr(colorTable[32]),
      hotAttr(colorTable[33]),
      barTextAttr(colorTable[35]),
      barHotAttr(colorTable[36]),
      disabledAttr(colorTable[34]),
      barDisabledAttr(colorTable[37]) {}

int CPullDown::addItem(int commandId, const char* label, int itemFlags) {
  if (count >= kMaxItems) return 0;
  Item& item = items[count++];
  item.label = label ? label : "";
  item.id = commandId;
  item.flags = itemFlags;
  // The two extra columns are for the check mark before the label and a blank after it. The widest
  // item sets the width of the menu.
  int need = labelLength(item.label.c_str()) + 2;
  if (need > width) width = need;
  return count;
}

CPullDown::Item* CPullDown::find(int commandId) {
  for (int i = 0; i < count; ++i)
    if (items[i].id == commandId) return &items[i];
  return nullptr;
}

int CPullDown::itemFlags(int commandId) const {
  for (int i = 0; i < count; ++i)
    if (items[i].id == commandId) return items[i].flags;
  return -1;
}

void CPullDown::changeFlags(int commandId, int set, int clear) {
  Item* item = find(commandId);
  if (!item) return;
  // Clears before it sets, so a bit given in both masks ends up set.
  item->flags = (item->flags & ~clear) | set;
  if (drawn()) drawItem(static_cast<int>(item - items), false);
}

void CPullDown::enableItem(int commandId) { changeFlags(commandId, 0, miDisabled); }
void CPullDown::disableItem(int commandId) { changeFlags(commandId, miDisabled, 0); }
void CPullDown::checkItem(int commandId) { changeFlags(commandId, miChecked, 0); }
void CPullDown::uncheckItem(int commandId) { changeFlags(commandId, 0, miChecked); }

void CPullDown::drawItem(int i, bool highlighted) {
  const Item& item = items[i];
  int row = y + 1 + i;
  mouseHide();
  if (item.flags & miSeparator) {
    // A separator runs across both frame columns, x to x + width + 1, whereas the other items stay
    // inside the frame.
    drawSeparator(x, row, width + 2, colorTable[30]);
  } else {
    bool disabled = item.flags & miDisabled;
    uint8_t attr = highlighted ? (disabled ? barDisabledAttr : barTextAttr)
                               : (disabled ? disabledAttr : textAttr);
    uint8_t hot = disabled ? attr : highlighted ? barHotAttr : hotAttr;
    writeText(x + 1, row, attr, (item.flags & miChecked) ? "\xFB" : " ", 1);
    writeLabel(x + 2, row, attr, hot, item.label.c_str(), width - 1);
  }
  mouseShow();
}

void CPullDown::draw() {
  if (!window.shown()) {
    // The frame adds one cell on each side: x 1, y 1, width 10 and 3 items make a window from (1,
    // 1) to (12, 5). If it fails to open, the control is not marked as drawn.
    if (window.open(x, y, x + width + 1, y + count + 1, colorTable[30], colorTable[31]) != 1)
      return;
  }
  for (int i = 0; i < count; ++i) drawItem(i, false);
  markDrawn();
}

void CPullDown::hide() {
  if (window.shown()) window.close();
  drawAgain();
}

// Returns a command id, but only result tells whether it was chosen: Enter on a disabled item
// notes its id and goes on running.
int CPullDown::run() {
  CEventContext context(CEventContext::kTrack);
  if (count == 0) {
    result = rcEmpty;
    return 0;
  }
  bool wasDrawn = drawn();
  if (!wasDrawn) draw();
  // The region is the inside of the frame, so an event's y in it is the item index.
  context.addRegion(menuId, x + 1, y + 1, x + width, y + count);

  int cur = lastIndex >= 0 && lastIndex < count ? lastIndex : 0;
  int highlighted = -1;
  SavedRow saved;
  bool held = false;
  int command = 0;
  // Finds the next item that is not a separator, going round at the ends. With 5 items and a
  // separator at 2, Down from 1 gives 3 and Up from 0 gives 4. If there is nothing but separators,
  // it returns the index it started from.
  auto step = [&](int from, int direction) {
    int i = from;
    for (int n = 0; n < count; ++n) {
      i = (i + direction + count) % count;
      if (!(items[i].flags & miSeparator)) return i;
    }
    return from;
  };
  result = rcRunning;
  while (result == rcRunning) {
    if (cur != highlighted) {
      mouseHide();
      // The old row must go back before the next one is saved, because both use the same buffer.
      saved.restore();
      saved.save(x + 1, y + 1 + cur, x + width);
      drawItem(cur, true);
      mouseShow();
      highlighted = cur;
    }
    Event ev;
    context.getEvent(ev);
    if (ev.kind == evMouseMove) continue;
    if (ev.target != menuId && ev.kind != evKey && ev.target != -1) {
      context.putEvent(ev);
      result = rcLeave;
      break;
    }
    if (ev.kind == evKey) {
      if (held) continue;
      int k = ev.x;
      switch (k) {
        case key::kEnter:
          command = items[cur].id;
          if (!(items[cur].flags & (miDisabled | miSeparator))) result = rcAccept;
          break;
        case key::kEscape:
          command = 0;
          result = rcCancel;
          break;
        case key::kUp:
          cur = step(cur, -1);
          break;
        case key::kDown:
          cur = step(cur, 1);
          break;
        default:
          if (k == 0) break;
          for (int i = 0; i < count; ++i) {
            if (items[i].flags & miSeparator) continue;
            if (hotKeyOf(items[i].label.c_str()) == upperKey(k)) {
              cur = i;
              // The key is posted rather than accepted here, so the next pass highlights the item
              // before Enter is handled. A disabled item just gets the highlight.
              if (!(items[i].flags & miDisabled)) context.postKey(key::kEnter);
              break;
            }
          }
          break;
      }
      continue;
    }
    if (ev.target == -1) {
      // A press outside every region closes the menu, as Esc does.
      if (ev.kind == evMouseDown) {
        command = 0;
        result = rcCancel;
      }
      continue;
    }
    switch (ev.kind) {
      case evMouseDown:
      case evMouseDrag:
      case evMouseReenter:
        if (ev.kind == evMouseDown) held = true;
        if (ev.y < count && !(items[ev.y].flags & miSeparator)) cur = ev.y;
        break;
      case evMouseClick:
      case evMouseDoubleClick:
      case evMouseUpMoved:
        held = false;
        // Letting go over the highlighted item counts as Enter. Over a separator the highlight has
        // stayed on another row, so nothing is chosen.
        if (ev.y == highlighted) context.postKey(key::kEnter);
        break;
      case evMouseUpOutside:
        held = false;
        break;
      default:
        break;
    }
  }
  mouseHide();
  saved.restore();
  mouseShow();
  lastIndex = cur;
  // A menu that was on screen before the run stays there; one that the run opened is closed again.
  if (wasDrawn) draw();
  else hide();
  return command;
}

// ---- CMenuBar -----------------------------------------------------------------------------

CMenuBar::CMenuBar(int baseId)
    : baseId(baseId),
      textAttr(colorTable[38]),
      hotAttr(colorTable[39]),
      disabledAttr(colorTable[40]),
      selectedAttr(colorTable[41]),
      selectedHotAttr(colorTable[42]),
      selectedDisabledAttr(colorTable[43]) {}

int CMenuBar::addPullDown(int titleId, const char* label, CPullDown* pullDown, int titleFlags) {
  if (count >= kMaxTitles) return 0;
  Title& t = titles[count++];
  t.id = titleId;
  t.label = label ? label : "";
  t.pullDown = pullDown;
  t.x = nextX;
  // Titles follow each other from column 2: a label of length 4 with gap 2 takes 6 columns, and
  // the next title starts at column 8.
  t.width = labelLength(t.label.c_str()) + gap;
  t.flags = titleFlags;
  if (pullDown) {
    int columns = platform::screenColumns();
    pullDown->y = 1;
    // A menu too wide for its place moves left. On 80 columns, a title at 70 with a menu of width
    // 20 gives x = 56, and the frame ends at column 77. Otherwise it starts one column left of the
    // title.
    pullDown->x = t.x + pullDown->width + 3 > columns ? columns - 4 - pullDown->width : t.x - 1;
  }
  nextX += t.width;
  return count;
}

int CMenuBar::titleFlags(int titleId) const {
  for (int i = 0; i < count; ++i)
    if (titles[i].id == titleId) return titles[i].flags;
  return -1;
}

void CMenuBar::drawTitle(int i) {
  const Title& t = titles[i];
  bool disabled = t.flags & miDisabled;
  mouseHide();
  writeLabel(t.x, 0, disabled ? disabledAttr : textAttr, disabled ? disabledAttr : hotAttr,
             t.label.c_str(), -1);
  mouseShow();
}

void CMenuBar::enableTitle(int titleId) {
  for (int i = 0; i < count; ++i) {
    if (titles[i].id != titleId) continue;
    titles[i].flags &= ~miDisabled;
    if (drawn()) drawTitle(i);
    return;
  }
}

void CMenuBar::disableTitle(int titleId) {
  for (int i = 0; i < count; ++i) {
    if (titles[i].id != titleId) continue;
    titles[i].flags |= miDisabled;
    if (drawn()) drawTitle(i);
    return;
  }
}

int CMenuBar::titleOfKey(uint16_t k) const {
  for (int i = 0; i < count; ++i)
    if (k != 0 && k == altKeyOf(hotKeyOf(titles[i].label.c_str()))) return i;
  return -1;
}

bool CMenuBar::aimAtTitle(Event& e) const {
  if (e.target > baseId && e.target <= baseId + count) return true;  // aimed already
  if (e.target != -1 || e.y != 0) return false;
  for (int i = 0; i < count; ++i) {
    const Title& t = titles[i];
    if (e.x >= t.x && e.x < t.x + t.width) {
      // Region ids start at baseId + 1. With baseId 100, a press at column 10 on the second title,
      // which starts at column 8, becomes target 102 with x 2.
      e.target = int16_t(baseId + i + 1);
      e.x = uint16_t(e.x - t.x);
      return true;
    }
  }
  return false;
}

void CMenuBar::draw() {
  mouseHide();
  fillArea(0, 0, platform::screenColumns() - 1, 0, textAttr, ' ');
  mouseShow();
  for (int i = 0; i < count; ++i) drawTitle(i);
  markDrawn();
}

int CMenuBar::run() {
  CEventContext context(CEventContext::kTrack);
  if (count == 0) {
    result = rcEmpty;
    return 0;
  }
  if (!drawn()) draw();
  for (int i = 0; i < count; ++i) {
    context.addHotKey(i + 1, altKeyOf(hotKeyOf(titles[i].label.c_str())));
    context.addRegion(baseId + i + 1, titles[i].x, 0, titles[i].x + titles[i].width - 1, 0);
  }
  // CPullDown::run() has no case for Left and Right. As hot keys of the bar they reach the
  // evHotKey branch below, which posts them again as plain keys.
  context.addHotKey(key::kLeft, key::kLeft);
  context.addHotKey(key::kRight, key::kRight);

  int cur = current >= 0 && current < count ? current : 0;
  int highlighted = -1;
  bool dropped = false;
  SavedRow saved;
  int command = 0;
  result = rcRunning;
  while (result == rcRunning) {
    if (cur != highlighted) {
      const Title& t = titles[cur];
      bool disabled = t.flags & miDisabled;
      uint8_t attr = disabled ? selectedDisabledAttr : selectedAttr;
      mouseHide();
      saved.restore();
      // The strip starts one column before the label, so with gap 2 there is one blank on each
      // side: a title at x 2 with width 6 is marked from column 1 to 6.
      saved.save(t.x - 1, 0, t.x + t.width - 2);
      fillArea(t.x - 1, 0, t.x + t.width - 2, 0, attr, ' ');
      writeLabel(t.x, 0, attr, disabled ? attr : selectedHotAttr, t.label.c_str(), -1);
      mouseShow();
      highlighted = cur;
      // Once a menu has been dropped, moving to another title opens that one too.
      if (dropped) context.postKey(key::kEnter);
    }
    Event ev;
    context.getEvent(ev);
    if (ev.kind == evMouseMove) continue;
    if (ev.kind == evMouseDown || ev.kind == evMouseDrag) {
      if (ev.target > baseId && ev.target <= baseId + count) {
        cur = ev.target - baseId - 1;
        // When a menu is dropped and the title changes, the highlight step posts Enter itself;
        // posting it here as well would send it twice.
        if (!dropped || cur == highlighted) context.postKey(key::kEnter);
      }
      continue;
    }
    if (ev.kind == evHotKey) {
      int hot = ev.x;
      if (hot == key::kLeft || hot == key::kRight) {
        context.postKey(static_cast<uint16_t>(hot));
      } else if (hot >= 1 && hot <= count) {
        cur = hot - 1;
        if (!dropped || cur == highlighted) context.postKey(key::kEnter);
      } else {
        context.putEvent(ev);
        command = 0;
        result = rcLeave;
      }
      continue;
    }
    if (ev.kind != evKey) {
      if (ev.target != -1 && (ev.target <= baseId || ev.target > baseId + count)) {
        context.putEvent(ev);
        command = 0;
        result = rcLeave;
      }
      continue;
    }
    int k = ev.x;
    switch (k) {
      case key::kEnter:
      case key::kDown: {
        Title& t = titles[cur];
        if ((t.flags & miDisabled) || !t.pullDown) break;
        dropped = true;
        int region = baseId + cur + 1;
        // Without its region, the open title no longer counts as a target, so a press on it closes
        // the menu like any press outside. The other titles keep theirs and can take over.
        context.removeRegion(region);
        // Hands a button still held on the title over to the menu, so one drag can go from title
        // to item.
        context.setPressedRegion(t.pullDown->menuId);
        int chosen = t.pullDown->run();
        context.addRegion(region, t.x, 0, t.x + t.width - 1, 0);
        // After rcLeave dropped stays true, so the title picked by the returned event opens at
        // once. After a cancel the bar goes on running with its menus closed.
        if (t.pullDown->result == rcAccept) {
          command = chosen;
          result = rcAccept;
        } else if (t.pullDown->result == rcCancel) {
          dropped = false;
        }
        break;
      }
      case key::kEscape:
        command = 0;
        result = rcCancel;
        break;
      case key::kLeft:
        cur = (cur + count - 1) % count;
        break;
      case key::kRight:
        cur = (cur + 1) % count;
        break;
      default:
        for (int i = 0; i < count; ++i) {
          if (hotKeyOf(titles[i].label.c_str()) == upperKey(k)) {
            cur = i;
            bool same = cur == highlighted;
            dropped = true;
            if (same) context.postKey(key::kEnter);
            break;
          }
        }
        break;
    }
  }
  // Kept for the next run, which starts on this title.
  current = cur;
  mouseHide();
  saved.restore();
  mouseShow();
  return command;
}
