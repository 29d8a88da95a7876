#pragma once
// A pop-up menu of the editors: a pull-down on its own with a title line, a separator and the
// items, the first item preselected.
#include <initializer_list>

struct PopupItem {
  int id;             // 0 with an empty label: a separator
  const char* label;
  int flags = 0;      // miDisabled
};

// Returns the chosen item's id, or 0 when the menu is left with Escape (or by another event,
// which stays queued).
int popupMenu(const char* title, std::initializer_list<PopupItem> items, int x = 52, int y = 6);
