/*
 * Keeps the one list box that shows the song's instruments, and turns cursor lines into slot
 * numbers and back. Its lines are copies of the song's names, so a changed slot count shows only
 * after refresh(), which place() and selectSlot() run themselves. selectInstrument() puts this
 * shared list in its own window and runs it until a slot is chosen or the list is left.
 */
#include "instruments/instrument_list.h"

#include <algorithm>
#include <cstdio>

#include "engine/model/song.h"
#include "instruments/instrument_library.h"
#include "ui/event.h"
#include "ui/screen.h"
#include "ui/window.h"

InstrumentList::InstrumentList() : box(10010, 0, 0, 36, 12) {}

std::string InstrumentList::lineText(int slot) {
  char line[48];
  const char* name = validSlot(slot) ? instrumentSlot(slot).name : "";
  std::snprintf(line, sizeof line, "%02d %.32s", slot, name);
  return line;
}

int InstrumentList::offeredSlots() const {
  return std::clamp<int>(song.instrumentSlots, 0, kInstrumentCount);
}

int InstrumentList::lineOf(int slot) const {
  if (slot == kScratchSlot) return scratchShown_ ? offeredSlots() : -1;
  return slot >= 1 && slot <= offeredSlots() ? slot - 1 : -1;
}

void InstrumentList::refresh() {
  // The position is read before the lines are cleared, then fitted to the new ones. With height
  // 12, top 10 and row 5, shrinking to 14 lines gives index 13, top 2 and row 11.
  int top = box.top, row = box.row;
  box.clearLines();
  for (int slot = 1; slot <= offeredSlots(); ++slot) box.addLine(lineText(slot).c_str());
  if (scratchShown_) box.addLine(lineText(kScratchSlot).c_str());
  int n = box.count();
  if (n == 0) return;
  int index = std::min(top + row, n - 1);
  // Keep the view where it was when that still shows the line; otherwise bring the line in.
  top = std::clamp(top, 0, std::max(0, n - box.height));
  if (index < top || index >= top + box.height) top = std::clamp(index - row, 0, std::max(0, n - box.height));
  box.top = top;
  box.row = index - top;
  box.lines.goTo(index);
  box.setRange(n);
  box.setValue(index);
}

// The geometry is set before refresh(), which needs the new height to choose the top line.
void InstrumentList::place(int id, int x, int y, int width, int height) {
  box.id = id;
  box.x = box.bar.x = x;
  box.y = box.bar.y = box.barY = y;
  box.width = box.bar.width = width;
  box.height = box.length = height;
  box.barX = x + width;
  box.drawAgain();
  refresh();
}

int InstrumentList::selectedSlot() const {
  int index = box.currentIndex();
  if (index < 0 || index >= box.count()) return 0;
  if (index < offeredSlots()) return index + 1;
  return scratchShown_ ? kScratchSlot : 0;
}

bool InstrumentList::selectSlot(int slot) {
  refresh();
  int line = lineOf(slot);
  if (line < 0 || line >= box.count()) return false;
  return box.goToLine(line) != 0;
}

void InstrumentList::updateLine(int slot) {
  int line = lineOf(slot);
  if (line >= 0 && line < box.count()) box.replaceLine(line, lineText(slot).c_str());
}

void InstrumentList::showScratchLine(bool on) {
  if (scratchShown_ == on) return;
  scratchShown_ = on;
  refresh();
}

InstrumentList& instrumentList() {
  static InstrumentList list;
  return list;
}

namespace {

constexpr uint16_t kCtrlL = 12, kCtrlS = 19;
constexpr int16_t kLibraryKeyId = 10100;

}  // namespace

int selectInstrument(bool libraryKeys) {
  InstrumentList& list = instrumentList();
  CEventContext context(CEventContext::kModal);
  if (libraryKeys) {
    // Both keys share one id, so a single test in the loop catches either.
    context.addHotKey(kLibraryKeyId, kCtrlL);
    context.addHotKey(kLibraryKeyId, kCtrlS);
  }
  CWindow window(0);
  window.setTitle(" Select Instrument ");
  window.open(22, 10, 60, 23);
  list.place(10010, 23, 11, 36, 12);
  context.addRegion(10010, 23, 11, 23 + 36 - 1, 11 + 12 - 1);
  list.box.draw();
  int slot = 0;
  for (;;) {
    list.box.run();
    if (list.box.result == rcAccept) {
      slot = list.selectedSlot();
      break;
    }
    if (list.box.result == rcCancel || list.box.result == rcEmpty) break;
    // The run ended for an event of this window: the library keys, or a click elsewhere.
    Event e;
    if (!context.eventPending()) continue;
    context.getEvent(e);
    if (e.kind == evHotKey && e.x == uint16_t(kLibraryKeyId)) {
      instrumentLibraryDialog();
      // The library may have used the list in its own windows.
      list.place(10010, 23, 11, 36, 12);
      list.box.draw();
    }
  }
  window.close();
  // The box outlives this window, so its next user must draw it afresh.
  list.box.drawAgain();
  return slot;
}
