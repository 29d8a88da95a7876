#pragma once
// Labels, push buttons, check boxes and radio groups. Each control is drawn once by its dialog and
// run many times; while it is drawn, a state change redraws it at once, otherwise only its fields
// change. `run` reads events from a context of its own until it has a result (event.h).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui/event.h"

// Flag bits shared by the controls.
inline constexpr uint16_t kCtlDrawn = 0x100, kCtlFocused = 0x10, kCtlPressed = 4,
                          kCtlChecked = 4, kCtlDisabled = 2, kCtlDefault = 0x20;

class CLabel {
 public:
  CLabel(int x, int y, std::string_view text);
  void draw();
  void setFocus();
  void clearFocus();
  void enable();
  void disable();

  uint16_t flags = 0;
  int x, y;
  std::string text;

 private:
  void changeFlags(uint16_t set, uint16_t clear);
};

class CButton {
 public:
  // width 0 = label length + 2.
  CButton(int16_t id, int x, int y, std::string_view label, int width = 0);
  void draw();
  // Puts back the cells under the button and its shadow.
  void hide();
  void press();
  void release();
  void enable();
  void disable();
  void setFocus();
  void clearFocus();
  void setDefault(bool on);
  int run();

  uint16_t flags = 0;
  int16_t id;
  int result = rcRunning;
  int x, y, width;
  std::string label;

 private:
  void changeFlags(uint16_t set, uint16_t clear);
  std::unique_ptr<uint16_t[]> saved_;
};

class CCheckBox {
 public:
  // width 0 = label length + 6.
  CCheckBox(int16_t id, int x, int y, std::string_view label, int width = 0);
  void draw();
  void setChecked(bool on);
  void check() { setChecked(true); }
  void uncheck() { setChecked(false); }
  bool checked() const { return flags & kCtlChecked; }
  void enable();
  void disable();
  void setFocus();
  void clearFocus();
  int run();

  uint16_t flags = 0;
  int16_t id;
  int result = rcRunning;
  int x, y, width;
  std::string label;

 private:
  void changeFlags(uint16_t set, uint16_t clear);
};

class CRadioGroup {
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
  void draw();
  // With reportChanges a change of the selection ends the run with rcChanged.
  int run(bool reportChanges = false);

  int selectedIndex() const { return selected_; }
  int16_t selectedId() const { return selected_ >= 0 ? items_[selected_].id : int16_t(-1); }
  int itemCount() const { return count_; }
  uint16_t itemFlags(int index) const { return items_[index].flags; }
  int effectiveWidth() const;

  uint16_t flags = 0;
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
