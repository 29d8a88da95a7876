#pragma once
// The focus loop every dialog runs. A dialog creates a modal CEventContext, its window and its
// controls, adds the controls here in focus order (which registers each control's region under its
// id and its Alt+letter hot key, and Tab / Shift-Tab), opens the window, draws, and calls run.
// The focused control runs until it has a result; an event for another control moves the focus
// there (the event is put back so that the control gets it), Tab and Shift-Tab move it forwards
// and backwards, an Alt+letter to its control. The loop ends with rcAccept or rcCancel.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "ui/controls.h"
#include "ui/event.h"

class CInputLine;
class CListBox;

struct FocusItem {
  int16_t id = 0;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the region; none when x2 < x1
  uint16_t hotKey = 0;                 // Alt+letter code, 0 = none
  std::function<int()> run;            // runs the control once and returns its result
  CLabel* label = nullptr;             // highlighted while the control runs
  bool cancel = false;                 // a Cancel button: its rcAccept means rcCancel
  bool postSpaceOnHotKey = false;      // its hot key also toggles or presses it at once
};

class CFocusLoop {
 public:
  explicit CFocusLoop(CEventContext& context);

  // Appends a control in focus order and registers its region and hot key. Returns its index.
  int add(FocusItem item);
  int addButton(CButton& button, bool cancel = false);
  // The hot key comes from the check box's own label.
  int addCheckBox(CCheckBox& box, CLabel* label = nullptr);
  // A radio group takes its hot key from the label that names it.
  int addRadioGroup(CRadioGroup& group, CLabel* label, bool reportChanges = false);
  // An input line with the hot key of its label. `check` runs after each run that did not end
  // with Esc and says whether the text may stand; a text that may not keeps the focus in the line
  // (whatever was to move it is dropped). The item's result is the line's: 0 Enter, 2 Esc, 5 the
  // focus moves.
  int addInputLine(CInputLine& line, CLabel* label, std::function<bool()> check = nullptr);
  // A list with the hot key of its label and a region over its first `regionRows` rows.
  // `changed` runs for each change of the current line, after which the list runs again; an
  // empty list passes the focus on as Tab would.
  int addListBox(CListBox& list, CLabel* label, int regionRows, std::function<void()> changed = nullptr);

  // Runs until a control gives rcAccept or rcCancel; returns that.
  int run();
  // Called after every run of a control with its index and result (live updates).
  std::function<void(int index, int result)> afterRun;

  // Makes the hot key of an item also post a Space (toggling a check box, pressing a button).
  void setPostSpaceOnHotKey(int index, bool on = true) {
    if (index >= 0 && index < int(items_.size())) items_[index].postSpaceOnHotKey = on;
  }

  // Drops what ended the focused control's run (a Tab, a click elsewhere) so that the focus stays
  // on it, as a refused value does; keys typed ahead, still waiting, are kept for its next run.
  void keepFocus();

  int focusIndex() const { return focus_; }
  void setFocusIndex(int index);
  int indexOf(int16_t id) const;
  // The control at an index, for a dialog that wraps what a standard control's run does.
  FocusItem& item(int index) { return items_[size_t(index)]; }
  int itemCount() const { return int(items_.size()); }

 private:
  CEventContext& context_;
  std::vector<FocusItem> items_;
  int focus_ = 0;
  bool tabBound_ = false;
};
