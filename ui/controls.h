#pragma once
// Labels, push buttons, check boxes and radio groups. Each control is drawn once by its dialog and
// run many times; while it is drawn, a state change redraws it at once, otherwise only its fields
// change. `run` reads events from a context of its own until it has a result (event.h).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui/control.h"
#include "ui/event.h"

class CLabel : public CControl {
 public:
  CLabel(int x, int y, std::string_view text);
  void draw() override;

  int x, y;
  std::string text;
};

class CButton : public CControl {
 public:
  // width 0 = label length + 2.
  CButton(int16_t id, int x, int y, std::string_view label, int width = 0);
  void draw() override;
  // Puts back the cells under the button and its shadow.
  void hide();
  void press() { changeFlags(kCtlPressed, 0); }
  void release() { changeFlags(0, kCtlPressed); }
  void setDefault(bool on) { on ? changeFlags(kCtlDefault, 0) : changeFlags(0, kCtlDefault); }
  int run();

  int16_t id;
  int result = rcRunning;
  int x, y, width;
  std::string label;

 private:
  std::unique_ptr<uint16_t[]> saved_;
};

class CCheckBox : public CControl {
 public:
  // width 0 = label length + 6.
  CCheckBox(int16_t id, int x, int y, std::string_view label, int width = 0);
  void draw() override;
  void setChecked(bool on) { on ? changeFlags(kCtlChecked, 0) : changeFlags(0, kCtlChecked); }
  void check() { setChecked(true); }
  void uncheck() { setChecked(false); }
  bool checked() const { return flags & kCtlChecked; }
  int run();

  int16_t id;
  int result = rcRunning;
  int x, y, width;
  std::string label;
};

// The group's own flags tell whether it is drawn; each item carries its focus, selection and
// disabled bits.
class CRadioGroup : public CControl {
 public:
  static constexpr int kMaxItems = 16;
  static constexpr uint16_t kItemFocus = 0x10, kItemSelected = 4, kItemDisabled = 2,
                            kItemSelect = 0x20;  // addItem: make it the selected item

  // width 0 = the longest label + 6.
  CRadioGroup(int16_t id, int x, int y, int width = 0);
  // Returns the new count, 0 when 16 items exist.
  int addItem(int16_t itemId, std::string_view label, uint16_t flags = 0);
  void select(int16_t itemId);
  void enableItem(int16_t itemId);
  void disableItem(int16_t itemId);
  void draw() override;
  // With reportChanges a change of the selection ends the run with rcChanged.
  int run(bool reportChanges = false);

  int selectedIndex() const { return selected_; }
  int16_t selectedId() const { return selected_ >= 0 ? items_[selected_].id : int16_t(-1); }
  int itemCount() const { return count_; }
  uint16_t itemFlags(int index) const { return items_[index].flags; }
  int effectiveWidth() const;

  int16_t id;
  int result = rcRunning;
  int x, y, width;

 private:
  struct Item {
    int16_t id = 0;
    std::string label;
    uint16_t flags = 0;
  };
  int indexOf(int16_t itemId) const;
  void drawItem(int index);
  void setSelected(int index);
  void moveFocus(int index);

  Item items_[kMaxItems];
  int selected_ = -1;
  int focus_ = -1;
  int count_ = 0;
};
