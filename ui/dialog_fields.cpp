/*
 * Reads numbers from field text and puts input lines, lists and buttons into a CFocusLoop. The
 * loop ends when an item's run gives rcAccept or rcCancel, so the run functions set here decide
 * whether the dialog closes. The loop keeps the addresses of labels and buttons, which must
 * outlive its use.
 */
#include "ui/dialog_fields.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "ui/message_box.h"
#include "ui/screen.h"

bool parseNumber(const char* text, NumberText form, long& value) {
  if (!text) return false;
  if (form == NumberText::wholeDecimal) {
    // strtol would take a sign, tabs and a tail; here only digits with spaces around them stand.
    while (*text == ' ') ++text;
    const char* end = text;
    while (std::isdigit(static_cast<unsigned char>(*end))) ++end;
    const char* digitsEnd = end;
    while (*end == ' ') ++end;
    // Ten digits are enough for 4294967295; an eleventh is refused even when it is a leading zero.
    if (digitsEnd == text || digitsEnd - text > 10 || *end != 0) return false;
  }
  char* end = nullptr;
  // strtol does not clear errno on success, so an old ERANGE would look like an overflow.
  errno = 0;
  long v = std::strtol(text, &end, form == NumberText::leadingInteger ? 0 : 10);
  if (end == text || errno == ERANGE) return false;
  if (form == NumberText::wholeDecimal && v > 0xFFFFFFFFL) return false;
  value = v;
  return true;
}

bool parseNumber(const char* text, NumberText form, uint32_t& value) {
  long v = 0;
  // The range is checked before the cast, which would turn -1 into 4294967295.
  if (!parseNumber(text, form, v) || v < 0 || v > 0xFFFFFFFFL) return false;
  value = uint32_t(v);
  return true;
}

void placeInputLine(CInputLine& line, int x, int y, int width, int maxLength, char* buffer) {
  line.x = x;
  line.y = y;
  line.width = width;
  line.maxLength = maxLength;
  line.text = buffer;
}

void illegalInput(const char* text) { msgBox(text, " Illegal Input ", mbOk, 20, 5); }

int addInputField(CFocusLoop& loop, CInputLine& line, CLabel& label, std::function<int()> run) {
  const int index = loop.addInputLine(line, &label);
  // The caller's function replaces the one addInputLine made, so it must run the line itself.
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
  // The reference points into the loop's vector and holds only until the next add.
  FocusItem& item = loop.item(loop.addButton(button));
  item.run = [&button, action = std::move(action)] {
    int r = button.run();
    if (r != rcAccept) return r;
    action();
    // rcRunning keeps the loop going after the action; Escape still comes through as rcCancel.
    return int(rcRunning);
  };
}
