#pragma once
// Events and event contexts. Every dialog, control run, menu and message box has a context; they
// form a stack with the newest on top. The mouse handler appends to the top context's ring of 16
// events; keys are read when a context asks for its next event and turned into hot-key events when
// a context of the stack (down to the first modal one) binds them.
#include <cstdint>
#include <vector>

#include "platform/mouse.h"

struct Event {
  int16_t target = -1;  // region or hot-key id; -1 none; 0 for a hot-key event
  uint16_t kind = 0;
  uint16_t x = 0;       // key code (evKey), bound id (evHotKey), column (mouse)
  uint16_t y = 0;       // mouse row
  uint32_t buttons = 0; // mouse button bits after swapping
  bool operator==(const Event&) const = default;
};

enum EventKind : uint16_t {
  evMouseMove = 1,         // moved with the left button up
  evMouseDrag = 2,         // moved inside the pressed region with the button down
  evMouseDown = 3,
  evMouseUpOutside = 4,    // released away from the pressed region (target: pressed region)
  evMouseClick = 5,        // released at the cell of the press
  evMouseDoubleClick = 6,  // as 5, within the double-click limit of the previous release
  evMouseReenter = 7,      // came back into the pressed region with the button down
  evMouseLeave = 8,        // left the pressed region with the button down (target: pressed region)
  evMouseUpMoved = 9,      // released in the pressed region at another cell
  evMouseDragOutside = 10, // moved outside the pressed region with the button down
  evMouseWheel = 11,       // one wheel notch, for contexts made with kWheel: buttons holds
                           // platform::kWheelUp or kWheelDown, with kWheelShift while Shift is held
  evKey = 50,
  evHotKey = 51,
  evMidiNote = 1000,       // target 0, x = note - 12, y = velocity, buttons = 0x90
  evMidiNoteOff = 1001,    // target 0, x = note - 12, buttons = 0x80 (only while recording asks)
};

enum RunResult : int {
  rcAccept = 0,
  rcEmpty = 1,
  rcCancel = 2,
  rcLeave = 5,
  rcChanged = 90,
  rcDisabled = 91,
  rcRunning = 99,
};

// Drag states of the mouse handler.
inline constexpr int kDragIdle = 97, kDragInside = 98, kDragOutside = 99;

class CEventContext {
 public:
  static constexpr uint16_t kModal = 1;  // never look at older contexts
  static constexpr uint16_t kTrack = 2;  // menus: the pressed region follows the pointer
  static constexpr uint16_t kWheel = 4;  // also give wheel notches (evMouseWheel)
  static constexpr int kQueueSize = 16;
  static constexpr int kMaxRegions = 32;

  explicit CEventContext(uint16_t flags = 0);
  ~CEventContext();
  CEventContext(const CEventContext&) = delete;
  CEventContext& operator=(const CEventContext&) = delete;

  // Returns the new region count, 0 when 32 regions exist.
  int addRegion(int16_t id, int x1, int y1, int x2, int y2);
  void removeRegion(int16_t id);
  void setPressedRegion(int16_t id);
  // Returns the number of hot keys added so far.
  int addHotKey(int16_t id, uint16_t key);
  void removeHotKey(int16_t id);

  // Returns the new count, 0 when 16 are queued (the event is dropped).
  int putEvent(const Event& event);
  // Puts an event back in front of those queued (the event that ended a screen, for the next one
  // to read first). Returns the new count, 0 when 16 are queued.
  int putEventFirst(const Event& event);
  int postKey(uint16_t key);
  int eventPending();
  // Waits for and removes the next event. Returns its kind.
  int getEvent(Event& event);

  static CEventContext* top();
  CEventContext* parent() const { return parent_; }
  uint16_t flags() const { return flags_; }
  int queued() const { return count_; }
  int16_t pressedId() const { return pressedId_; }
  int dragState() const { return dragState_; }
  uint32_t doubleClickLimit() const { return doubleClickLimit_; }
  void setDoubleClickLimit(uint32_t ticks) { doubleClickLimit_ = ticks; }

 private:
  struct Region {
    int16_t id, x1, y1, x2, y2;
  };
  struct HotKey {
    int16_t id;
    uint16_t key;
  };

  static void mouseEntry(void* self, unsigned condition, unsigned buttons, int px, int py);
  void onMouse(unsigned condition, unsigned buttons, int px, int py);
  const Region* regionAt(int x, int y) const;
  bool takeQueued(Event& event);
  bool lookUpHotKey(uint16_t key, int16_t& id) const;

  Event queue_[kQueueSize];
  int16_t head_ = 0;
  int16_t count_ = 0;
  uint16_t flags_;
  bool checkParent_ = true;
  CEventContext* parent_;
  platform::MouseHandler previousHandler_;
  std::vector<Region> regions_;
  std::vector<HotKey> hotKeys_;
  int16_t pressedId_ = -1;
  int16_t pressX_ = -1, pressY_ = -1;
  uint32_t lastRelease_ = 0;
  uint32_t doubleClickLimit_ = 6;
  int dragState_ = kDragIdle;
};
