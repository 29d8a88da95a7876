#include "config/dialog_fields.h"

#include <cerrno>
#include <cstdlib>

#include "platform/keyboard.h"
#include "ui/event.h"
#include "ui/screen.h"

namespace config {

void placeInputLine(CInputLine& line, int x, int y, int width, int maxLength, char* buffer) {
  line.x = x;
  line.y = y;
  line.width = width;
  line.maxLength = maxLength;
  line.text = buffer;
}

int addInputLine(CFocusLoop& loop, CEventContext& context, CInputLine& line, CLabel& label,
                 std::function<bool()> check) {
  FocusItem item;
  item.id = int16_t(line.id);
  item.x1 = line.x;
  item.y1 = line.y;
  item.x2 = line.x + line.width - 1;
  item.y2 = line.y;
  item.hotKey = altKeyOf(hotKeyOf(label.text));
  item.label = &label;
  item.run = [&line, &context, check = std::move(check)] {
    line.run();
    int result = line.result;
    if (result == rcCancel || !check || check()) return result;
    // Refused: whatever was to take the focus away is dropped, and the line runs again.
    Event dropped;
    while (context.eventPending()) context.getEvent(dropped);
    return int(rcLeave);
  };
  return loop.add(std::move(item));
}

int addListBox(CFocusLoop& loop, CEventContext& context, CListBox& list, CLabel& label, int regionRows,
               std::function<void()> changed) {
  FocusItem item;
  item.id = int16_t(list.id);
  item.x1 = list.x;
  item.y1 = list.y;
  item.x2 = list.x + list.width - 1;
  item.y2 = list.y + regionRows - 1;
  item.hotKey = altKeyOf(hotKeyOf(label.text));
  item.label = &label;
  item.run = [&list, &context, changed = std::move(changed)] {
    for (;;) {
      list.run(changed ? 90 : 99);
      if (list.result == rcChanged) {
        changed();
        continue;
      }
      if (list.result == 1) {
        // Nothing to choose: the focus moves on as Tab would move it.
        Event tab;
        tab.target = 0;
        tab.kind = evHotKey;
        tab.x = platform::key::kTab;
        context.putEvent(tab);
        return int(rcLeave);
      }
      return list.result;
    }
  };
  return loop.add(std::move(item));
}

namespace {

bool readWith(const char* text, int base, long& value) {
  if (!text) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, base);
  if (end == text || errno == ERANGE) return false;
  value = v;
  return true;
}

}  // namespace

bool readDecimal(const char* text, long& value) { return readWith(text, 10, value); }

bool readCInteger(const char* text, long& value) { return readWith(text, 0, value); }

}  // namespace config
