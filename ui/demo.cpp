/*
 * Paints a test screen, then runs a settings dialog until it is cancelled or a quit request is
 * found. Each accepted round opens a second box that repeats the chosen settings, after which the
 * same focus loop runs again. One button opens an event viewer in place of ending the dialog. Each
 * box has its own modal CEventContext, so the hot keys and regions of the dialog below are out of
 * reach while it is open.
 */
#include "ui/demo.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/front_end.h"
#include "platform/text_screen.h"
#include "platform/window_requests.h"
#include "ui/colors.h"
#include "ui/dialog.h"
#include "ui/screen.h"
#include "ui/video_io.h"
#include "ui/window.h"

namespace {

void drawDesktop() {
  int cols = platform::screenColumns(), rows = platform::screenRows();
  mouseHide();
  fillArea(0, 1, cols - 1, rows - 2, 0x87, 0xB1);
  writeText(0, 0, 0x70, " korvan \xB3 window environment demonstration", cols);
  writeLabel(0, rows - 1, 0x70, 0x74,
             " ~Tab~/~Shift-Tab~ focus  ~Alt+letter~ jump  ~Space~ toggle  ~Enter~ accept  "
             "~Esc~ quit  ~F11~ full screen  ~F12~ Scroll Lock",
             cols);
  // Every character of the code page and the sixteen colours, to check fonts and mappings.
  CWindow chars(1);
  chars.setTitle(" Code page 437 ");
  fillArea(2, 2, 37, 21, 0x87, 0xB1);
  drawFrame(2, 2, 37, 21, 0x1F, 1);
  fillArea(3, 3, 36, 20, 0x17, ' ');
  writeText(12, 2, 0x1F, " Code page 437 ", -1);
  // The cells are stored directly, attribute 0x17 in the high byte and the code in the low byte,
  // so code 0, which would end a string, gets its cell too. Code 65 lands at column 5, row 6.
  for (int c = 0; c < 256; ++c) platform::screenCellAt(4 + (c % 32), 4 + c / 32) = uint16_t(0x1700 | c);
  for (int i = 0; i < 16; ++i) {
    // The colour goes into the high nibble of the attribute: i = 3 gives 0x30 in columns 10 and
    // 11, with its hex digit below column 10.
    fillArea(4 + i * 2, 14, 5 + i * 2, 14, uint8_t(i << 4 | (i == 0 ? 7 : 0)), ' ');
    char hex[2] = {"0123456789ABCDEF"[i], 0};
    writeText(4 + i * 2, 15, 0x17, hex, -1);
  }
  writeText(4, 17, 0x1E, "\xC9\xCD\xCB\xCD\xBB \xDA\xC4\xC2\xC4\xBF \xB0\xB1\xB2\xDB \xDC\xDF\xDD\xDE", -1);
  writeText(4, 18, 0x1E, "\xC8\xCD\xCA\xCD\xBC \xC0\xC4\xC1\xC4\xD9 \x10\x11\x1E\x1F \x18\x19\x1A\x1B", -1);
  mouseShow();
}

// The mask keeps the result at exactly four digits, which fit the buffer: 27 gives "001B".
std::string hex4(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", v & 0xFFFF);
  return b;
}

// Shows the code of every key and the kind of every mouse event until Esc comes twice in a row.
void keyTest() {
  // Being modal, it stops the hot-key search here, so Tab and the Alt+letter keys arrive as plain
  // evKey events and can be shown.
  CEventContext context(CEventContext::kModal);
  CWindow w(0);
  w.setTitle(" Key Test ");
  const int x1 = 50, y1 = 8, x2 = 100, y2 = 26;
  mouseHide();
  w.open(x1, y1, x2, y2, 0x1F, 0x1F);
  writeText(x1 + 2, y1 + 1, 0x1E, "Press keys, click and drag; Esc twice ends.", -1);
  // Events inside a region count from its corner: a press at column 55, row 24 is logged as target
  // 1 at 3,1.
  context.addRegion(1, x1 + 2, y2 - 3, x1 + 21, y2 - 2);
  fillArea(x1 + 2, y2 - 3, x1 + 21, y2 - 2, 0x2F, ' ');
  writeText(x1 + 4, y2 - 3, 0x2F, "mouse region 1", -1);
  mouseShow();
  // Gives 26 - 8 - 7 = 11 rows, 11 to 21, which end above the mouse region. It must not exceed the
  // size of log.
  const int lines = y2 - y1 - 7;
  std::string log[32];
  int count = 0;
  bool escOnce = false;
  int start, end;
  getCursorShape(start, end);
  setCursorShape(6, 7);
  showCursor();
  for (;;) {
    Event e;
    context.getEvent(e);
    std::string line;
    if (e.kind == evKey) {
      uint16_t k = e.x;
      line = "key " + hex4(k);
      if (k >= 32 && k < 256) line += std::string("  '") + char(k) + "'";
      // One Esc is enough when a quit request came with it. Any other key between two Escs clears
      // escOnce, but mouse events leave it alone.
      if (k == 27 && (escOnce || platform::takeQuitRequest())) break;
      escOnce = k == 27;
    } else {
      // Indexed by the EventKind values 1 to 10, so the order must follow that enum. A larger
      // kind, such as evMidiNote, is shown as "?".
      static const char* names[] = {"",         "move",      "drag",    "down",      "up outside",
                                    "click",    "double",    "reenter", "leave",     "up moved",
                                    "drag out"};
      line = std::string("mouse ") + (e.kind <= 10 ? names[e.kind] : "?") + "  target " +
             std::to_string(e.target) + "  at " + std::to_string(e.x) + "," + std::to_string(e.y) +
             "  buttons " + std::to_string(e.buttons);
      if (e.kind == evMouseMove) continue;  // too many to read
    }
    // When the rows are full the oldest line is shifted out, so the newest stands at the bottom
    // and count never passes lines.
    if (count == lines) {
      for (int i = 1; i < lines; ++i) log[i - 1] = log[i];
      --count;
    }
    log[count++] = line;
    mouseHide();
    for (int i = 0; i < lines; ++i)
      writeText(x1 + 2, y1 + 3 + i, 0x1F, i < count ? log[i] : "", x2 - x1 - 3);
    writeText(x1 + 24, y2 - 3, 0x1B,
              std::string("Scroll Lock ") + (platform::scrollLockOn() ? "on " : "off"), -1);
    // Puts the cursor just behind the newest line; count already includes it. A first event "key
    // 001B" gives column 60, row 11.
    setCursorPos(x1 + 2 + int(log[count - 1].size()), y1 + 2 + count);
    mouseShow();
  }
  hideCursor();
  setCursorShape(start, end);
  mouseHide();
  w.close();
  mouseShow();
}

// device indexes the names below, so it must be under 4, and their order has to match the addItem
// calls in uiDemo. A negative value prints "-".
void showChoices(bool loop, bool autoSave, int device) {
  static const char* devices[] = {"Speaker", "WAVE file", "Silent", "No sound"};
  CEventContext context(CEventContext::kModal);
  CWindow w(0);
  w.setTitle(" Your Choice ");
  mouseHide();
  w.open(44, 12, 87, 20);
  writeText(47, 14, 0x70,
            std::string("Loop song: ") + (loop ? "yes" : "no") + "   Auto save: " + (autoSave ? "yes" : "no") +
                "\nOutput:    " + (device >= 0 ? devices[device] : "-"),
            -1);
  CButton ok(10010, 61, 18, "~O~k", 8);
  ok.setDefault(true);
  ok.draw();
  mouseShow();
  CFocusLoop focus(context);
  focus.addButton(ok);
  // The result is ignored, as accepting and cancelling both just close the box.
  focus.run();
  ok.hide();
  mouseHide();
  w.close();
  mouseShow();
}

}  // namespace

int uiDemo(int argc, char** argv) {
  platform::FrontEndChoice choice = takeFrontEndOption(argc, argv);
  if (choice == platform::FrontEndChoice::headless) {
    std::fprintf(stderr, "korvan: the demonstration needs a window or a terminal\n");
    return 1;
  }
  std::string error;
  if (videoIoInit(choice, 34, "korvan", error) != 0) {
    std::fprintf(stderr, "korvan: %s\n", error.c_str());
    return 1;
  }
  platform::setQuitKey(27);  // closing the window leaves the key test and then the dialog
  drawDesktop();
  CEventContext context(CEventContext::kModal);
  CWindow window(0);
  window.setTitle(" Demo Settings ");
  CCheckBox loop(10010, 46, 9, "~L~oop song", 24);
  CCheckBox autoSave(10020, 46, 10, "~A~uto save", 24);
  CCheckBox swap(10030, 46, 11, "~M~ouse buttons swapped", 28);
  CLabel deviceLabel(46, 13, "~D~evice");
  CRadioGroup device(10040, 46, 14, 24);
  device.addItem(1, "~S~peaker", CRadioGroup::kItemSelect);
  device.addItem(2, "~W~AVE file");
  device.addItem(3, "S~i~lent (disabled)", CRadioGroup::kItemDisabled);
  device.addItem(4, "~N~o sound");
  CButton ok(10050, 46, 20, "~O~k", 10);
  CButton keys(10060, 59, 20, "~K~ey test", 12);
  CButton cancel(10070, 74, 20, "~C~ancel", 10);
  ok.setDefault(true);

  // The loop keeps references to the controls, so they must outlive it. The order of the add calls
  // is the Tab order.
  CFocusLoop focus(context);
  focus.addCheckBox(loop);
  focus.addCheckBox(autoSave);
  focus.addCheckBox(swap);
  focus.addRadioGroup(device, &deviceLabel);
  focus.addButton(ok);
  // Filled in by hand because run has to wrap the button: addButton would pass its rcAccept on and
  // end the loop.
  FocusItem keyItem;
  keyItem.id = keys.id;
  keyItem.x1 = keys.x;
  keyItem.x2 = keys.x + keys.width - 1;
  keyItem.y1 = keyItem.y2 = keys.y;
  keyItem.hotKey = altKeyOf('K');
  keyItem.postSpaceOnHotKey = true;  // Alt+K opens the key test at once
  keyItem.run = [&keys] {
    int r = keys.run();
    if (r == rcAccept) {
      keyTest();
      return int(rcRunning);  // back to the dialog, the focus stays on the button
    }
    return r;
  };
  focus.add(keyItem);
  // With true, accepting this button counts as rcCancel, which ends the while loop below.
  focus.addButton(cancel, true);
  // Called after every run of a control, so a changed swap setting applies before the next control
  // runs.
  focus.afterRun = [&](int, int) { mouseSwapButtons = swap.checked(); };

  mouseHide();
  window.open(42, 6, 89, 23);
  writeText(46, 8, 0x70, "Options", -1);
  loop.draw();
  autoSave.draw();
  swap.draw();
  deviceLabel.draw();
  device.draw();
  ok.draw();
  keys.draw();
  cancel.draw();
  mouseShow();
  // The loop object keeps its focus index between runs, so the user returns to the control that
  // was accepted.
  while (focus.run() == rcAccept && !platform::takeQuitRequest())
    showChoices(loop.checked(), autoSave.checked(), device.selectedIndex());
  platform::setQuitKey(0);
  platform::frontEndClose();
  return 0;
}
