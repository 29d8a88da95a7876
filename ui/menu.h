#pragma once
// Pull-down menus and the menu bar on row 0. A run returns the command id of the chosen item, or
// 0; both remember where the user left them, so reopening starts there.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/event.h"
#include "ui/window.h"

// Item flags.
enum { miDisabled = 2, miChecked = 4, miSeparator = 8 };

class CPullDown : public CControl {
 public:
  static constexpr int kMaxItems = 16;
  explicit CPullDown(int menuId);

  int addItem(int commandId, const char* label, int itemFlags = 0);
  void enableItem(int commandId);
  void disableItem(int commandId);
  void checkItem(int commandId);
  void uncheckItem(int commandId);
  // The flags of the first item with that id, -1 when there is none.
  int itemFlags(int commandId) const;
  void draw() override;
  void hide();
  int run();

  struct Item {
    std::string label;
    int id = 0;
    int flags = 0;
  };
  Item items[kMaxItems];
  int count = 0;
  int lastIndex = 0;
  int menuId;
  CWindow window{1};
  int width = 0;
  int result = 0;
  int x = -1, y = -1;
  uint8_t textAttr, hotAttr, barTextAttr, barHotAttr, disabledAttr, barDisabledAttr;

 private:
  Item* find(int commandId);
  void changeFlags(int commandId, int set, int clear);
  void drawItem(int i, bool highlighted);
};

class CMenuBar : public CControl {
 public:
  static constexpr int kMaxTitles = 16;
  explicit CMenuBar(int baseId);

  int addPullDown(int titleId, const char* label, CPullDown* pullDown, int titleFlags = 0);
  void enableTitle(int titleId);
  void disableTitle(int titleId);
  // The flags of the title, -1 when there is none.
  int titleFlags(int titleId) const;
  void draw() override;
  int run();
  // The title whose Alt+letter hot key is `key`; -1 for none. Screens that run without the bar
  // leave for it when such a key reaches them.
  int titleOfKey(uint16_t key) const;
  // A mouse event on row 0 that no region took gets the region of the title under it, as the
  // bar's own context would have named it; false when it lies on no title. An event aimed at a
  // title already (by a screen that ran on top) stays as it is, and gives true.
  bool aimAtTitle(Event& event) const;

  struct Title {
    int id = 0;
    std::string label;
    CPullDown* pullDown = nullptr;
    int x = 0;
    int width = 0;
    int flags = 0;
  };
  Title titles[kMaxTitles];
  int count = 0;
  int baseId;
  int current = 0;
  int nextX = 2;
  int result = 0;
  uint8_t textAttr, hotAttr, disabledAttr, selectedAttr, selectedHotAttr, selectedDisabledAttr;
  int gap = 2;

 private:
  void drawTitle(int i);
};
