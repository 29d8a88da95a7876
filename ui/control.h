#pragma once
// What every control shares: its flag bits and the rule that ties them to the screen. A control
// on the screen (kCtlDrawn) is drawn again at once when its state changes; one that is not only
// keeps the new state for the draw that puts it there.
#include <cstdint>
#include <functional>

#include "ui/event.h"

// Flag bits of the controls. kCtlPressed and kCtlChecked share a bit: a control is one or the
// other. Scroll bars and highlight bars mark themselves drawn or shown with kCtlDrawn as well.
inline constexpr uint16_t kCtlDrawn = 0x100, kCtlFocused = 0x10, kCtlPressed = 4,
                          kCtlChecked = 4, kCtlDisabled = 2, kCtlDefault = 0x20;

class CControl {
 public:
  virtual ~CControl() = default;
  virtual void draw() = 0;

  bool drawn() const { return flags & kCtlDrawn; }
  bool focused() const { return flags & kCtlFocused; }
  bool enabled() const { return !(flags & kCtlDisabled); }

  void setFocus() { changeFlags(kCtlFocused, 0); }
  void clearFocus() { changeFlags(0, kCtlFocused); }
  void enable() { changeFlags(0, kCtlDisabled); }
  void disable() { changeFlags(kCtlDisabled, 0); }
  // Forgets that the control is on the screen, for a dialog whose window has closed over it: state
  // changes until then draw nothing, and the next run (or draw) paints it whole.
  virtual void drawAgain() { flags = uint16_t(flags & ~kCtlDrawn); }

  uint16_t flags = 0;

 protected:
  // Sets and clears bits; draws the control again when it is on the screen and they changed.
  void changeFlags(uint16_t set, uint16_t clear);
  void markDrawn() { flags |= kCtlDrawn; }

  // The event loop of a control that runs on its own region: each event for it (or for no region)
  // goes to `handle` until `result` is no longer rcRunning. An event for another region, or a hot
  // key, is put back (the context's destruction hands it to the dialog) and ends the run with
  // rcLeave. While the mouse button is held on the control, keys wait.
  static void runOwnEvents(CEventContext& context, int16_t id, int& result,
                           const std::function<void(const Event&)>& handle);
};
