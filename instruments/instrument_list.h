#pragma once
// The song's instrument list: one line per slot offered to the editors, "%02d %s" (slot number,
// name). One list lives for the whole run and keeps its position between uses, so every screen
// that shows it (the instrument settings, the instrument library, the play screen's instrument
// window, the track editor's selection list) opens where the user left it. A screen places the
// list in its own window and refreshes it from the song before it draws.
#include <string>

#include "ui/list_box.h"

class InstrumentList {
 public:
  InstrumentList();

  // Rebuilds the lines from the song's names (the slots the song offers, and the scratch slot's
  // line while it is shown), keeping the position as far as the new lines allow.
  void refresh();
  // Moves the list into a window (the list's lines and, right of them, its scroll bar), sets its
  // control id, refreshes it and marks it not yet drawn there.
  void place(int id, int x, int y, int width, int height);

  // The slot of the cursor line: top + cursor line + 1, the scratch slot for its own line, and
  // 0 when the list is empty.
  int selectedSlot() const;
  // Moves the cursor to the slot's line; false when the list has no such line.
  bool selectSlot(int slot);
  // Rewrites the slot's line from the song's name of that slot.
  void updateLine(int slot);
  // The scratch slot's line after the song's slots, while the instrument library uses it.
  void showScratchLine(bool on);
  bool scratchLineShown() const { return scratchShown_; }

  // "%02d %s" for the slot and its name.
  static std::string lineText(int slot);

  CListBox box;

 private:
  int lineOf(int slot) const;
  int offeredSlots() const;
  bool scratchShown_ = false;
};

// The one instrument list of the run.
InstrumentList& instrumentList();

// The instrument selection list: " Select Instrument " with the song's instrument list. Returns
// the chosen slot (1 and up), or 0 when left with Escape. With libraryKeys, Ctrl-L and Ctrl-S open
// the instrument library and the list runs on afterwards.
int selectInstrument(bool libraryKeys);
