/*
 * Gives the instrument dialogs strict number parsing, a shared error box and ways to register
 * controls with a focus loop. The add functions store a callback in the loop's item, and the loop
 * calls it when the control has the focus.
 */
#include "instruments/dialog_fields.h"

#include <cctype>

#include "ui/message_box.h"
#include "ui/screen.h"

bool parseDecimal(const char* text, uint32_t& value) {
  if (!text) return false;
  while (*text == ' ') ++text;
  uint64_t v = 0;
  int digits = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    // Ten digits reach 9999999999, which fits 64 bits, so the 32-bit limit can wait until after
    // the loop. Leading zeros count too.
    if (++digits > 10) return false;
    v = v * 10 + uint64_t(*text - '0');
  }
  while (*text == ' ') ++text;
  if (digits == 0 || *text != 0 || v > 0xFFFFFFFFu) return false;
  value = uint32_t(v);
  return true;
}

void illegalInput(const char* text) { msgBox(text, " Illegal Input ", mbOk, 20, 5); }

int addInputField(CFocusLoop& loop, CInputLine& line, CLabel& label, std::function<int()> run) {
  const int index = loop.addInputLine(line, &label);
  loop.item(index).run = std::move(run);
  return index;
}

int addListField(CFocusLoop& loop, CListBox& list, CLabel& label, std::function<int()> run) {
  FocusItem item;
  item.id = int16_t(list.id);
  item.x1 = list.x;
  item.y1 = list.y;
  item.x2 = list.x + list.width;
  item.y2 = list.y + list.height - 1;
  item.hotKey = labelHotKey(label.text);
  item.label = &label;
  item.run = std::move(run);
  return loop.add(std::move(item));
}

void addActionButton(CFocusLoop& loop, CButton& button, std::function<void()> action) {
  FocusItem& item = loop.item(loop.addButton(button));
  // The button is held by reference and must outlive the loop.
  item.run = [&button, action = std::move(action)] {
    int r = button.run();
    if (r != rcAccept) return r;
    action();
    return int(rcRunning);
  };
}
