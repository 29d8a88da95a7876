/*
 * Shows a modal box and blocks until one of its buttons is chosen. The bit number of a flag ties
 * everything together: it indexes the label table, gives the control id as 101 plus the bit, and
 * is turned back into the flag on return. Layout is computed first, then the window is opened and
 * the buttons drawn, and a loop runs the focused button and handles the events left pending.
 */
#include "ui/message_box.h"

#include <algorithm>
#include <memory>

#include "platform/keyboard.h"
#include "ui/controls.h"
#include "ui/window.h"
#include "ui/event.h"
#include "ui/screen.h"

namespace key = platform::key;

namespace {

struct ButtonKind {
  const char* label;
  int width;
};
// Ordered by flag bit, so entry 2 belongs to mbYes (1 << 2); reordering either side mismatches
// labels and results.
constexpr ButtonKind kButtons[7] = {{"~O~k", 8},     {"~C~ancel", 8}, {"~Y~es", 5},
                                    {"~N~o", 4},     {"~R~etry", 7},  {"~A~bort", 7},
                                    {"~I~gnore", 8}};
constexpr uint16_t kAllButtons = mbOk | mbCancel | mbYes | mbNo | mbRetry | mbAbort | mbIgnore;

}  // namespace

int msgBox(const char* text, const char* title, uint16_t buttons, int x, int y) {
  if (!text) text = "";
  if (!title) title = "";
  // At least one known bit must remain, since the loop below reads chosenBits[0] and takes
  // remainders by chosenCount.
  buttons &= kAllButtons;
  if (buttons == 0) buttons = mbOk;  // a box nobody can leave helps no one
  CEventContext context(CEventContext::kModal);
  CWindow window(0);
  window.setTitle(title);

  int textWidth = 0, lines = 0;
  textExtent(text, textWidth, lines);
  // Starts at -2 because n buttons have only n - 1 gaps: Ok and Cancel give -2 + 10 + 10 = 18.
  int total = -2;
  for (int bit = 0; bit < 7; ++bit)
    if (buttons & (1 << bit)) total += kButtons[bit].width + 2;
  int inner = std::max({textWidth, total, labelLength(title)});

  int chosenBits[7];
  int chosenCount = 0;
  // Entries for flags not in the set stay null, so later access goes through chosenBits.
  std::unique_ptr<CButton> button[7];
  int row = y + lines + 3;
  int bx = x + (inner - total) / 2 + 2;
  for (int bit = 0; bit < 7; ++bit) {
    if (!(buttons & (1 << bit))) continue;
    button[bit] = std::make_unique<CButton>(101 + bit, bx, row, kButtons[bit].label,
                                            kButtons[bit].width);
    chosenBits[chosenCount++] = bit;
    bx += kButtons[bit].width + 2;
  }
  window.open(x, y, x + inner + 3, y + lines + 5, 0x45, 0x45);
  mouseHide();
  writeText(x + 2, y + 2, 0x45, text, -1);
  mouseShow();
  for (int i = 0; i < chosenCount; ++i) {
    CButton& b = *button[chosenBits[i]];
    b.draw();
    context.addRegion(b.id, b.x, b.y, b.x + b.width, b.y);
    // The hot key comes upper-cased; adding 32 gives the lower-case ASCII letter, 'O' 79 to 'o'
    // 111.
    int hot = hotKeyOf(kButtons[chosenBits[i]].label);
    // Both cases, so that the answer does not depend on Shift or Caps Lock.
    context.addHotKey(b.id, hot + 32);
    context.addHotKey(b.id, hot);
  }
  context.addHotKey(key::kTab, key::kTab);
  context.addHotKey(key::kShiftTab, key::kShiftTab);

  int focus = 0;
  int chosen = -1;
  while (chosen < 0) {
    CButton& b = *button[chosenBits[focus]];
    b.run();
    if (b.result == rcAccept) {
      chosen = chosenBits[focus];
      break;
    }
    // Posted as Escape so that one rule below decides whether the box may close.
    if (b.result == rcCancel) context.postKey(key::kEscape);
    if (!context.eventPending()) continue;
    Event ev;
    context.getEvent(ev);
    if (ev.kind == evKey && ev.target == -1) {
      if (ev.x == key::kEscape) {
        if (buttons & mbCancel) chosen = 1;
        else if (buttons == mbOk) chosen = 0;
      }
    } else if (ev.kind == evHotKey) {
      if (ev.x == key::kTab) {
        focus = (focus + 1) % chosenCount;
      } else if (ev.x == key::kShiftTab) {
        // Adding chosenCount - 1 steps back without going negative: from 0 of 3 to 2.
        focus = (focus + chosenCount - 1) % chosenCount;
      } else if (ev.x >= 101 && ev.x <= 107 && (buttons & (1 << (ev.x - 101)))) {
        chosen = ev.x - 101;
      }
    } else if (ev.target >= 101 && ev.target <= 107 && (buttons & (1 << (ev.target - 101)))) {
      // Put back so it is still queued when the newly focused button runs.
      context.putEvent(ev);
      for (int i = 0; i < chosenCount; ++i)
        if (chosenBits[i] == ev.target - 101) focus = i;
    }
  }
  for (auto& b : button) b.reset();
  window.close();
  return 1 << chosen;
}
