#include "ui/dialog.h"

#include <algorithm>
#include <vector>

#include "platform/keyboard.h"
#include "ui/input_line.h"
#include "ui/list_box.h"
#include "ui/screen.h"

CFocusLoop::CFocusLoop(CEventContext& context) : context_(context) {}

int CFocusLoop::add(FocusItem item) {
  if (!tabBound_) {
    context_.addHotKey(platform::key::kTab, platform::key::kTab);
    context_.addHotKey(int16_t(platform::key::kShiftTab), platform::key::kShiftTab);
    tabBound_ = true;
  }
  if (item.x2 >= item.x1) context_.addRegion(item.id, item.x1, item.y1, item.x2, item.y2);
  if (item.hotKey) context_.addHotKey(int16_t(item.hotKey), item.hotKey);
  items_.push_back(std::move(item));
  return int(items_.size()) - 1;
}

int CFocusLoop::addButton(CButton& button, bool cancel) {
  FocusItem item;
  item.id = button.id;
  item.x1 = button.x;
  item.y1 = button.y;
  item.x2 = button.x + button.width - 1;
  item.y2 = button.y;
  item.hotKey = labelHotKey(button.label);
  item.run = [&button] { return button.run(); };
  item.cancel = cancel;
  return add(std::move(item));
}

int CFocusLoop::addCheckBox(CCheckBox& box, CLabel* label) {
  FocusItem item;
  item.id = box.id;
  item.x1 = box.x;
  item.y1 = box.y;
  item.x2 = box.x + box.width - 1;
  item.y2 = box.y;
  item.hotKey = labelHotKey(box.label);
  item.run = [&box] { return box.run(); };
  item.label = label;
  return add(std::move(item));
}

int CFocusLoop::addRadioGroup(CRadioGroup& group, CLabel* label, bool reportChanges) {
  FocusItem item;
  item.id = group.id;
  item.x1 = group.x;
  item.y1 = group.y;
  item.x2 = group.x + group.effectiveWidth() - 1;
  item.y2 = group.y + std::max(1, group.itemCount()) - 1;
  item.hotKey = label ? labelHotKey(label->text) : 0;
  item.run = [&group, reportChanges] { return group.run(reportChanges); };
  item.label = label;
  return add(std::move(item));
}

int CFocusLoop::addInputLine(CInputLine& line, CLabel* label, std::function<bool()> check) {
  FocusItem item;
  item.id = int16_t(line.id);
  item.x1 = line.x;
  item.y1 = line.y;
  item.x2 = line.x + line.width - 1;
  item.y2 = line.y;
  item.hotKey = label ? labelHotKey(label->text) : 0;
  item.label = label;
  item.run = [this, &line, check = std::move(check)] {
    line.run();
    int result = line.result;
    if (result == rcCancel || !check || check()) return result;
    // Refused: the line runs again.
    keepFocus();
    return int(rcLeave);
  };
  return add(std::move(item));
}

int CFocusLoop::addListBox(CListBox& list, CLabel* label, int regionRows, std::function<void()> changed) {
  FocusItem item;
  item.id = int16_t(list.id);
  item.x1 = list.x;
  item.y1 = list.y;
  item.x2 = list.x + list.width - 1;
  item.y2 = list.y + regionRows - 1;
  item.hotKey = label ? labelHotKey(label->text) : 0;
  item.label = label;
  item.run = [this, &list, changed = std::move(changed)] {
    for (;;) {
      list.run(changed ? rcChanged : 99);
      if (list.result == rcChanged) {
        changed();
        continue;
      }
      if (list.result == rcEmpty) {
        // Nothing to choose: what was meant for the list is dropped (handed back, it would come
        // straight back here for ever), and the focus moves on as Tab would move it.
        std::vector<Event> others;
        while (context_.queued() > 0) {
          Event e;
          context_.getEvent(e);
          if (e.target != list.id && e.target != list.id + 1) others.push_back(e);
        }
        for (const Event& e : others) context_.putEvent(e);
        Event tab;
        tab.target = 0;
        tab.kind = evHotKey;
        tab.x = platform::key::kTab;
        context_.putEvent(tab);
        return int(rcLeave);
      }
      return list.result;
    }
  };
  return add(std::move(item));
}

void CFocusLoop::keepFocus() {
  Event dropped;
  while (context_.queued() > 0) context_.getEvent(dropped);
}

int CFocusLoop::indexOf(int16_t id) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].id == id) return int(i);
  return -1;
}

void CFocusLoop::setFocusIndex(int index) {
  if (index >= 0 && index < int(items_.size())) focus_ = index;
}

int CFocusLoop::run() {
  if (items_.empty()) return rcCancel;
  int n = int(items_.size());
  // The event last handed to a control for it to take; -1: none.
  Event handed;
  int handedTo = -1;
  for (;;) {
    FocusItem& item = items_[focus_];
    if (item.label) item.label->setFocus();
    int result = item.run();
    if (item.label) item.label->clearFocus();
    if (item.cancel && result == rcAccept) result = rcCancel;
    if (afterRun) afterRun(focus_, result);
    if (result == rcAccept || result == rcCancel) return result;
    // Only an event a control handed back is the loop's: a key still waiting in the keyboard
    // queue belongs to the next run of a control (typed ahead after a list moved its cursor).
    if (context_.queued() == 0) continue;
    Event e;
    context_.getEvent(e);
    if (e.target > 0) {
      // The event is for another control: it gets the focus and then the event.
      // Events for regions that are no control of this loop are dropped, or they would come
      // back for ever.
      // An event that comes straight back from the control it was handed to (a list without
      // lines takes no click) is dropped too: handed over again it would circle for ever.
      int index = indexOf(e.target);
      bool cameBack = handedTo >= 0 && index == handedTo && e == handed;
      handedTo = -1;
      if (index >= 0 && !cameBack) {
        context_.putEvent(e);
        focus_ = index;
        handed = e;
        handedTo = index;
      }
    } else if (e.kind == evHotKey) {
      handedTo = -1;
      if (e.x == platform::key::kTab) {
        focus_ = (focus_ + 1) % n;
      } else if (e.x == platform::key::kShiftTab) {
        focus_ = (focus_ + n - 1) % n;
      } else {
        for (int i = 0; i < n; ++i)
          if (items_[i].hotKey == e.x) {
            focus_ = i;
            if (items_[i].postSpaceOnHotKey) context_.postKey(' ');
            break;
          }
      }
    }
  }
}
