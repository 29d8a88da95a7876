/*
 * Draws text-mode controls and runs the interactive ones one at a time. A run draws its control if
 * needed, moves the focus to it and passes events to a handler until `result` is no longer
 * rcRunning. An event for another target is put back and ends the run with rcLeave, so that the
 * focus loop can act on it.
 */
#include "ui/controls.h"

#include <algorithm>
#include <new>

#include "platform/keyboard.h"
#include "ui/colors.h"
#include "ui/screen.h"

namespace key = platform::key;

// --- CControl -------------------------------------------------------------------------------

void CControl::changeFlags(uint16_t set, uint16_t clear) {
  uint16_t before = flags;
  // Clearing comes last, so a bit named in both masks ends up clear.
  flags = uint16_t((flags | set) & ~clear);
  if (drawn() && flags != before) draw();
}

void CControl::runOwnEvents(CEventContext& context, int16_t id, int& result,
                            const std::function<void(const Event&)>& handle) {
  result = rcRunning;
  bool holding = false;
  while (result == rcRunning) {
    Event e;
    context.getEvent(e);
    // Target -1 belongs to no control, as with a plain key, and stays with the running one. Hot
    // keys carry target 0 and so end the run of a control with another id.
    if (e.target != -1 && e.target != id && e.kind != evMouseMove) {
      context.putEvent(e);
      result = rcLeave;
      break;
    }
    // Keys typed between press and release are dropped, so Enter cannot end the run while the
    // mouse button is down.
    if (holding && (e.kind == evKey || e.kind == evHotKey)) continue;
    switch (e.kind) {
      case evMouseDown: holding = true; break;
      case evMouseClick:
      case evMouseDoubleClick:
      case evMouseUpMoved:
      case evMouseUpOutside: holding = false; break;
      default: break;
    }
    handle(e);
  }
}

// --- CLabel ----------------------------------------------------------------------------------

CLabel::CLabel(int x, int y, std::string_view text) : x(x), y(y), text(text) {}

void CLabel::draw() {
  uint8_t attr = colorTable[clLabelText], hot = colorTable[clLabelHotKey];
  if (flags & kCtlDisabled)
    attr = hot = colorTable[clLabelDisabled];
  else if (flags & kCtlFocused)
    attr = colorTable[clLabelFocused];
  mouseHide();
  writeLabel(x, y, attr, hot, text, -1);
  mouseShow();
  markDrawn();
}

// --- CButton ---------------------------------------------------------------------------------

CButton::CButton(int16_t id, int x, int y, std::string_view label, int width)
    : id(id), x(x), y(y), width(width ? width : labelLength(label) + 2), label(label) {}

void CButton::draw() {
  mouseHide();
  // The first draw saves the cells under face and shadow; later ones put them back first, so that
  // a shifted face leaves no remains. Without memory for the copy the button is drawn all the
  // same.
  if (!saved_) {
    saved_.reset(new (std::nothrow) uint16_t[saveAreaBytes(x, y, x + width, y + 1) / 2]);
    if (saved_) saveArea(x, y, x + width, y + 1, saved_.get());
  } else {
    restoreArea(saved_.get());
  }
  int face = (flags & kCtlFocused) ? clButtonFocused : (flags & kCtlDefault) ? clButtonDefault : clButtonFace;
  int hot = clButtonHotKey;
  if (flags & kCtlDisabled) face = hot = clButtonDisabled;
  // With x 10 and width 8 the raised face covers columns 10 to 17 and its shadow reaches column
  // 18; pressed, the face covers 11 to 18 and no shadow is drawn.
  int left = (flags & kCtlPressed) ? x + 1 : x;
  fillArea(left, y, left + width - 1, y, colorTable[face], ' ');
  writeLabel(left + (width - labelLength(label)) / 2, y, colorTable[face], colorTable[hot], label, -1);
  if (!(flags & kCtlPressed)) {
    changeCells(x + 1, y + 1, width, 0xF000, 223);
    changeCells(x + width, y, 1, 0xF000, 220);
  }
  mouseShow();
  markDrawn();
}

void CButton::hide() {
  if (saved_) {
    mouseHide();
    restoreArea(saved_.get());
    mouseShow();
    // Dropping the copy makes the next draw save whatever lies there by then.
    saved_.reset();
  }
  drawAgain();
}

int CButton::run() {
  CEventContext context;
  if (!drawn()) draw();
  setFocus();
  runOwnEvents(context, id, result, [this](const Event& e) {
    switch (e.kind) {
      case evMouseDown:
        // The pressed face lies one column to the right; keep the pointer on it.
        if (e.target == id && e.x == 0) {
          // Event x counts from the region's left edge, so 0 is the column the pressed face
          // uncovers. Pointer positions are in pixels, 8 to a cell.
          int px, py;
          mouseButtons(px, py);
          mouseSetPos(px + 8, py);
        }
        press();
        break;
      case evMouseReenter:
        press();
        break;
      case evMouseLeave:
        release();
        break;
      case evMouseClick:
      case evMouseDoubleClick:  // the second click of a quick pair is still a click
      // A release in another cell of the button. The pointer shift above leads here too: pressed
      // in column 10, moved to 11, released there.
      case evMouseUpMoved:
        release();
        result = rcAccept;
        break;
      case evMouseUpOutside:
        release();
        break;
      case evKey:
        if (e.x == key::kEnter || e.x == ' ') result = rcAccept;
        else if (e.x == key::kEscape) result = rcCancel;
        break;
      default:
        break;
    }
  });
  clearFocus();
  // Only pressing a disabled button is refused; leaving it or cancelling still works.
  if (!enabled() && result == rcAccept) result = rcDisabled;
  // CFocusLoop ends on rcAccept or rcCancel only, so rcDisabled leaves the dialog open.
  return result;
}

// --- CCheckBox -------------------------------------------------------------------------------

CCheckBox::CCheckBox(int16_t id, int x, int y, std::string_view label, int width)
    : id(id), x(x), y(y), width(width ? width : labelLength(label) + 6), label(label) {}

void CCheckBox::draw() {
  int text = (flags & kCtlFocused) ? clCheckFocused : clCheckText;
  int hot = clCheckHotKey;
  if (flags & kCtlDisabled) text = hot = clCheckDisabled;
  mouseHide();
  writeText(x, y, colorTable[text], (flags & kCtlChecked) ? " [X] " : " [ ] ", -1);
  // The mark fills five cells. A 4-cell label gets width 10 by default and so a field of 5; a
  // width below 5 gives 0 instead of a negative length.
  writeLabel(x + 5, y, colorTable[text], colorTable[hot], label, std::max(0, width - 5));
  mouseShow();
  markDrawn();
}

int CCheckBox::run() {
  CEventContext context;
  if (!drawn()) draw();
  setFocus();
  runOwnEvents(context, id, result, [this](const Event& e) {
    switch (e.kind) {
      case evMouseClick:
      // Each click of a quick pair toggles, so a double click ends in the state it began with.
      case evMouseDoubleClick:
      case evMouseUpMoved:
        setChecked(!checked());
        break;
      case evKey:
        if (e.x == ' ') setChecked(!checked());
        else if (e.x == key::kEnter) result = rcAccept;
        else if (e.x == key::kEscape) result = rcCancel;
        break;
      default:
        break;
    }
  });
  clearFocus();
  return result;
}

// --- CRadioGroup -----------------------------------------------------------------------------

CRadioGroup::CRadioGroup(int16_t id, int x, int y, int width) : id(id), x(x), y(y), width(width) {}

// Worked out at each call, so a longer item added later widens the group. A longest label of 7
// gives 13.
int CRadioGroup::effectiveWidth() const {
  if (width) return width;
  int longest = 0;
  for (int i = 0; i < count_; ++i) longest = std::max(longest, labelLength(items_[i].label));
  return longest + 6;
}

int CRadioGroup::addItem(int16_t itemId, std::string_view label, uint16_t itemFlags) {
  if (count_ >= kMaxItems) return 0;
  Item& item = items_[count_];
  item.id = itemId;
  item.label = std::string(label);
  // Only the disabled bit is taken over, so a caller cannot set a second focus or selection mark.
  item.flags = uint16_t(itemFlags & kItemDisabled);
  ++count_;
  // The first item is selected unasked, even a disabled one. The count has already grown, so
  // count_ - 1 is the new item.
  if ((itemFlags & kItemSelect) || selected_ < 0) setSelected(count_ - 1);
  if (drawn()) drawItem(count_ - 1);
  return count_;
}

int CRadioGroup::indexOf(int16_t itemId) const {
  for (int i = 0; i < count_; ++i)
    if (items_[i].id == itemId) return i;
  return -1;
}

// Unmarks the old item before marking the new, so that choosing the same index again keeps its
// mark. -1 leaves nothing selected; any other index must be below count_.
void CRadioGroup::setSelected(int index) {
  int old = selected_;
  if (old >= 0) items_[old].flags &= uint16_t(~kItemSelected);
  selected_ = index;
  if (index >= 0) items_[index].flags |= kItemSelected;
  if (drawn()) {
    if (old >= 0 && old != index) drawItem(old);
    if (index >= 0) drawItem(index);
  }
}

// Works like setSelected on a separate bit, so the focus can pass over items without changing the
// selection.
void CRadioGroup::moveFocus(int index) {
  int old = focus_;
  if (old >= 0) items_[old].flags &= uint16_t(~kItemFocus);
  focus_ = index;
  if (index >= 0) items_[index].flags |= kItemFocus;
  if (drawn()) {
    if (old >= 0 && old != index) drawItem(old);
    if (index >= 0) drawItem(index);
  }
}

void CRadioGroup::select(int16_t itemId) {
  int i = indexOf(itemId);
  if (i >= 0) setSelected(i);
}

void CRadioGroup::enableItem(int16_t itemId) {
  int i = indexOf(itemId);
  if (i < 0) return;
  items_[i].flags &= uint16_t(~kItemDisabled);
  if (drawn()) drawItem(i);
}

void CRadioGroup::disableItem(int16_t itemId) {
  int i = indexOf(itemId);
  if (i < 0) return;
  items_[i].flags |= kItemDisabled;
  if (drawn()) drawItem(i);
}

void CRadioGroup::drawItem(int i) {
  const Item& item = items_[i];
  int text = (item.flags & kItemFocus) ? clRadioFocused : clRadioText;
  int hot = clRadioHotKey;
  if (item.flags & kItemDisabled) text = hot = clRadioDisabled;
  mouseHide();
  writeText(x, y + i, colorTable[text], (item.flags & kItemSelected) ? " (\x07) " : " ( ) ", -1);
  writeLabel(x + 5, y + i, colorTable[text], colorTable[hot], item.label,
             std::max(0, effectiveWidth() - 6));
  mouseShow();
}

void CRadioGroup::draw() {
  for (int i = 0; i < count_; ++i) drawItem(i);
  markDrawn();
}

// Up and Down skip disabled items by posting the arrow again; after one round (every other item
// disabled) the focus mark is back where it started and the skipping stops instead of circling
// for ever.
int CRadioGroup::run(bool reportChanges) {
  // The wrap-around below divides by count_, so an empty group must leave before it.
  if (count_ == 0) return result = rcEmpty;
  CEventContext context;
  if (!drawn()) draw();
  moveFocus(selected_ >= 0 ? selected_ : 0);
  auto usable = [this](int i) { return !(items_[i].flags & kItemDisabled); };
  auto choose = [&](int i) {
    setSelected(i);
    if (reportChanges) result = rcChanged;
  };
  // Lives outside the handler because each skipped item is a separate posted key event.
  int skipped = 0;
  runOwnEvents(context, id, result, [&](const Event& e) {
    int row = int(e.y);
    bool onItem = e.target == id && row >= 0 && row < count_ && usable(row);
    switch (e.kind) {
      case evMouseDown:
      case evMouseDrag:
        // Holding the button only moves the focus; the selection waits for the release.
        if (onItem) moveFocus(row);
        break;
      case evMouseClick:
      case evMouseDoubleClick:
      case evMouseUpMoved:
        if (onItem) {
          moveFocus(row);
          choose(row);
        }
        break;
      case evKey: {
        uint16_t k = e.x;
        if (k == ' ') {
          skipped = 0;
          if (usable(focus_)) choose(focus_);
        } else if (k == key::kUp || k == key::kDown) {
          // Adding count_ - 1 steps back without going negative: of 4 items, Up from 0 gives 3 and
          // Down from 3 gives 0.
          int next = (focus_ + (k == key::kUp ? count_ - 1 : 1)) % count_;
          moveFocus(next);
          if (usable(next)) {
            skipped = 0;
            // The posted Space selects the item through the branch above when it comes back as an
            // event.
            context.postKey(' ');
          } else if (++skipped < count_) {
            // With 3 items all disabled, Down from 0 visits 1, 2 and 0; `skipped` reaches 3 and no
            // more keys are posted.
            context.postKey(k);
          } else {
            skipped = 0;
          }
        } else if (k == key::kEnter) {
          result = rcAccept;
        } else if (k == key::kEscape) {
          result = rcCancel;
        } else if (k > ' ' && k < 256) {
          char wanted = char(k >= 'a' && k <= 'z' ? k - 32 : k);
          // Starts after the focused item and tries that one last, so repeating a letter steps
          // through items that share it: with 4 items and focus 2 the order is 3, 0, 1, 2.
          for (int step = 1; step <= count_; ++step) {
            int i = (focus_ + step) % count_;
            if (usable(i) && hotKeyOf(items_[i].label) == wanted) {
              moveFocus(i);
              choose(i);
              break;
            }
          }
        }
        break;
      }
      default:
        break;
    }
  });
  moveFocus(-1);
  return result;
}
