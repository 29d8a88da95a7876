/*
 * Runs the video settings dialog, the register picker it can open, and the directories dialog.
 * Register values are edited in a local Registers copy whose pointers lead back to the options,
 * and applyVideo writes through them once the dialog was accepted. The List button starts the
 * picker from within the running focus loop, copies the chosen chip's values into the fields and
 * moves the focus. The font loader is state shared with the rest of the program and has to be set
 * before a mode change if glyphs are to be loaded again.
 */
#include "config/video_dialog.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "ui/dialog.h"
#include "ui/dialog_fields.h"
#include "ui/list_box.h"
#include "config/options.h"
#include "platform/text_screen.h"
#include "ui/colors.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace config {

namespace {

FontLoader gFontLoader = nullptr;

// The longest register text, 0xFFFF, needs 7 bytes with its terminator. A directory can have 127
// characters.
constexpr int kRegisterBytes = 11, kDirectoryBytes = 128;

struct Registers {
  // Where each value goes on accepting; value is the working copy, and field is its text as the
  // input line edits it.
  int* setting[4];
  uint16_t value[4];
  char field[4][kRegisterBytes];
};

void showRegister(Registers& r, int i) { std::snprintf(r.field[i], kRegisterBytes, "0x%X", r.value[i]); }

// "%i" into the register's 16 bits; a text that is no number leaves the value as it was.
void readRegister(Registers& r, int i) {
  // Decimal input comes back as hexadecimal: 100 is shown as 0x64. Larger numbers keep their low
  // 16 bits, so 0x12345 becomes 0x2345.
  long v = 0;
  if (parseNumber(r.field[i], NumberText::leadingInteger, v)) r.value[i] = uint16_t(v);
  showRegister(r, i);
}

// "Setting the mode": the cell array is made afresh in the 132-column size, with what it showed
// put back (bit 7 of AX kept the video memory), the fonts and colours loaded again.
void setTrackerMode() {
  // The size is taken before the mode changes, because the saved area has to match the old screen.
  int columns = platform::screenColumns(), rows = platform::screenRows();
  // saveAreaBytes counts bytes and the vector holds 16-bit words; the extra word covers an odd
  // count.
  std::vector<uint16_t> saved(saveAreaBytes(0, 0, columns - 1, rows - 1) / 2 + 1);
  hideCursor();
  mouseHide();
  // Cursor and mouse are already hidden here, so the pointer does not end up in the saved cells.
  saveArea(0, 0, columns - 1, rows - 1, saved.data());
  setTextMode(34);
  restoreArea(saved.data());
  if (gFontLoader) gFontLoader();
  mouseSetRange(0, 0, 1048, 264);
  mouseShow();
  showCursor();
}

void applyVideo(int apply, const Registers& r, bool useMouse, bool swap) {
  for (int i = 0; i < 4; ++i) *r.setting[i] = r.value[i];
  if (apply) setTrackerMode();
  // Compares with the old option, so options.UseMouse may be overwritten only after this. It also
  // follows setTrackerMode, which shows the mouse itself and would undo a mouseHide done earlier.
  if (apply && useMouse != options.UseMouse) {
    if (useMouse) mouseShow();
    else mouseHide();
  }
  options.UseMouse = useMouse;
  if (apply && swap != options.MouseButtonSwap) mouseSwapButtons = swap;
  options.MouseButtonSwap = swap;
}

}  // namespace

void setFontLoader(FontLoader loader) { gFontLoader = loader; }

int videoSettingsDialog(int apply) {
  // The pointer order AX, BX, CX, DX has to match the labels and the values array of the picker.
  Registers r{{&options.AX, &options.BX, &options.CX, &options.DX}, {}, {}};
  for (int i = 0; i < 4; ++i) {
    r.value[i] = uint16_t(*r.setting[i]);
    showRegister(r, i);
  }
  CEventContext context(CEventContext::kModal);
  CWindow window(0);
  window.setTitle(" Video Settings ");
  CLabel labels[4] = {{18, 6, "~A~X"}, {28, 6, "~B~X"}, {38, 6, "~C~X"}, {48, 6, "~D~X"}};
  CInputLine fields[4] = {CInputLine(10010), CInputLine(10020), CInputLine(10030), CInputLine(10040)};
  CButton list(10050, 58, 7, "~L~ist", 6);
  CCheckBox useMouse(10060, 18, 9, "~U~se Mouse", 19), swap(10070, 18, 10, "~S~wap Buttons", 19);
  useMouse.setChecked(options.UseMouse);
  swap.setChecked(options.MouseButtonSwap);
  CButton ok(10080, 40, 9, "~O~k", 10), cancel(10090, 54, 9, "~C~ancel", 10);

  CFocusLoop loop(context);
  for (int i = 0; i < 4; ++i) {
    placeInputLine(fields[i], 18 + 10 * i, 7, 8, kRegisterBytes, r.field[i]);
    // Returning true accepts whatever was typed, since readRegister has already put a valid value
    // back into the text; the redraw makes that visible.
    loop.addInputLine(fields[i], &labels[i], [&r, &fields, i] {
      readRegister(r, i);
      fields[i].draw();
      return true;
    });
  }
  // Filled in after the lambda below is created. It captures them by reference and reads them
  // while the loop runs, when both are set.
  int okIndex = -1, cancelIndex = -1;
  const int pickIndex = loop.addButton(list);
  loop.setPostSpaceOnHotKey(pickIndex);
  loop.item(pickIndex).run = [&] {
    int result = list.run();
    // Results other than a press go to the loop unchanged, and the picker does not open.
    if (result != rcAccept) return result;
    int chip = 0;
    if (pickVideoRegisters(chip)) {
      const VideoChip& c = kVideoChips[chip];
      const uint16_t values[4] = {c.ax, c.bx, c.cx, c.dx};
      for (int i = 0; i < 4; ++i) {
        r.value[i] = values[i];
        showRegister(r, i);
        fields[i].draw();
      }
      // After a pick the focus goes to Ok, so the new values can be confirmed at once; a cancelled
      // picker sends it to Cancel.
      loop.setFocusIndex(okIndex);
    } else {
      loop.setFocusIndex(cancelIndex);
    }
    // rcAccept is what makes this dialog apply its settings, so the List button must not pass its
    // own rcAccept on.
    return int(rcLeave);
  };
  loop.setPostSpaceOnHotKey(loop.addCheckBox(useMouse));
  loop.setPostSpaceOnHotKey(loop.addCheckBox(swap));
  okIndex = loop.addButton(ok);
  // The right edge is inclusive: column 54 with width 10 ends at 63.
  cancelIndex = loop.add(FocusItem{cancel.id, cancel.x, cancel.y, cancel.x + cancel.width - 1, cancel.y, 0,
                                   [&cancel] { return cancel.run(); }, nullptr, true, false});

  window.open(15, 4, 66, 12);
  mouseHide();
  for (int i = 0; i < 4; ++i) {
    labels[i].draw();
    fields[i].draw();
  }
  list.draw();
  useMouse.draw();
  swap.draw();
  ok.draw();
  cancel.draw();
  mouseShow();
  int result = loop.run();
  window.close();
  // The window is closed first because setTrackerMode saves and restores the screen, and would
  // otherwise bring the dialog back with it.
  if (result == rcAccept) applyVideo(apply, r, useMouse.checked(), swap.checked());
  return 0;
}

bool pickVideoRegisters(int& chip) {
  // The picker's own label colours on its blue body.
  const uint8_t oldColors[3] = {colorTable[clLabelText], colorTable[clLabelHotKey], colorTable[clLabelFocused]};
  // colorTable is shared by all labels, so these entries have to be put back before returning,
  // whichever button was used.
  colorTable[clLabelText] = 0x17;
  colorTable[clLabelHotKey] = 0x1E;
  colorTable[clLabelFocused] = 0x15;

  CEventContext context(CEventContext::kModal);
  CWindow window(0);
  window.setTitle(" Pick Videomode Register Values ");
  CLabel label(28, 11, "Select your ~V~GA:");
  CListBox list(10010, 28, 12, 40, 8);
  // Lines are added in table order, which lets the list index serve directly as the index into
  // kVideoChips.
  for (const VideoChip& c : kVideoChips) list.addLine(c.name);
  CButton ok(10020, 35, 21, "~O~k", 8), cancel(10030, 50, 21, "~C~ancel", 8);
  CFocusLoop loop(context);
  loop.addListBox(list, &label, 8, nullptr);
  loop.addButton(ok);
  loop.addButton(cancel, true);

  window.open(25, 9, 71, 23, 0x15, 0x10);
  mouseHide();
  label.draw();
  list.draw();
  ok.draw();
  cancel.draw();
  mouseShow();
  int result = loop.run();
  // Written on cancel as well, so callers have to go by the return value before using chip.
  chip = list.currentIndex();
  window.close();
  colorTable[clLabelText] = oldColors[0];
  colorTable[clLabelHotKey] = oldColors[1];
  colorTable[clLabelFocused] = oldColors[2];
  // The range test also turns down a negative index, so true means that kVideoChips[chip] exists.
  return result == rcAccept && chip >= 0 && chip < int(std::size(kVideoChips));
}

int directoriesDialog() {
  char song[kDirectoryBytes] = {}, instrument[kDirectoryBytes] = {};
  std::snprintf(song, sizeof song, "%s", options.SongDirectory.c_str());
  std::snprintf(instrument, sizeof instrument, "%s", options.InstrumentDirectory.c_str());

  CEventContext context(CEventContext::kModal);
  CWindow window(0);
  window.setTitle(" Directories ");
  CLabel songLabel(18, 8, "~S~ong:"), instrumentLabel(18, 11, "~I~nstruments:");
  CInputLine songLine(10010), instrumentLine(10020);
  placeInputLine(songLine, 18, 9, 40, kDirectoryBytes, song);
  placeInputLine(instrumentLine, 18, 12, 40, kDirectoryBytes, instrument);
  CButton ok(10030, 26, 14, "~O~k", 8), cancel(10040, 41, 14, "~C~ancel", 8);
  CFocusLoop loop(context);
  // No check is attached: the directory is taken as typed, whether it exists or not.
  loop.addInputLine(songLine, &songLabel, nullptr);
  loop.addInputLine(instrumentLine, &instrumentLabel, nullptr);
  loop.addButton(ok);
  loop.addButton(cancel, true);

  window.open(15, 6, 60, 16);
  mouseHide();
  songLabel.draw();
  instrumentLabel.draw();
  songLine.draw();
  instrumentLine.draw();
  ok.draw();
  cancel.draw();
  mouseShow();
  if (loop.run() == rcAccept) {
    options.SongDirectory = song;
    options.InstrumentDirectory = instrument;
  }
  window.close();
  return 0;
}

}  // namespace config
