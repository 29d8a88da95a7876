/*
 * Builds a pull-down under a disabled title and a separator, so the items start at index 2, and
 * returns 0 unless menu.result is 0.
 */
#include "editors/popup_menu.h"

#include "ui/menu.h"

int popupMenu(const char* title, std::initializer_list<PopupItem> items, int x, int y) {
  CPullDown menu(1900);
  menu.addItem(0, title, miDisabled);
  menu.addItem(0, "", miSeparator);
  for (const PopupItem& item : items) menu.addItem(item.id, item.label, item.id == 0 ? miSeparator : item.flags);
  menu.lastIndex = 2;
  menu.x = x;
  menu.y = y;
  const int chosen = menu.run();
  menu.hide();
  return menu.result == 0 ? chosen : 0;
}
