#include "ui/event.h"

#include "platform/async_events.h"
#include "platform/clock.h"
#include "platform/front_end.h"
#include "ui/screen.h"

namespace {

CEventContext* gTop = nullptr;

// Lets the front end deliver input (keys to the queue, mouse to the top context's handler) and
// moves events posted by other threads (MIDI notes) into the top context while it has room.
// Returns 1 when a key is waiting.
int gatherInput() {
  int key = keyPressed();
  if (gTop) {
    platform::AsyncEvent a;
    while (gTop->queued() < CEventContext::kQueueSize && platform::takeAsyncEvent(a)) {
      Event e;
      e.target = 0;
      e.kind = a.kind;
      e.x = a.x;
      e.y = a.y;
      e.buttons = a.buttons;
      gTop->putEvent(e);
    }
  }
  return key;
}

// True when a context from c down to the first modal one has an event queued.
bool chainHasQueued(const CEventContext* c) {
  for (; c; c = c->parent()) {
    if (c->queued() > 0) return true;
    if (c->flags() & CEventContext::kModal) break;
  }
  return false;
}

}  // namespace

CEventContext::CEventContext(uint16_t flags) : flags_(flags), parent_(gTop) {
  if (!parent_) {
    flags_ |= kModal;
    if (!mouseInitialised) {
      if (mouseReset() > 0) mouseShow();
    }
  } else {
    pressedId_ = parent_->pressedId_;
    pressX_ = parent_->pressX_;
    pressY_ = parent_->pressY_;
    dragState_ = parent_->dragState_;
  }
  regions_.reserve(kMaxRegions);
  gTop = this;
  const unsigned wheel = platform::kWheelUp | platform::kWheelDown | platform::kWheelShift;
  previousHandler_ = mouseInstallHandler(&CEventContext::mouseEntry, this, 0x7F | (flags_ & kWheel ? wheel : 0));
}

CEventContext::~CEventContext() {
  if (parent_) {
    if (!(flags_ & kModal)) {
      Event e;
      while (takeQueued(e)) parent_->putEvent(e);
    }
    parent_->pressedId_ = pressedId_;
    parent_->pressX_ = pressX_;
    parent_->pressY_ = pressY_;
    parent_->dragState_ = dragState_;
    parent_->lastRelease_ = 0;
  }
  mouseSetHandler(previousHandler_);
  // Contexts are destroyed in the reverse order of creation; should one not be, the stack still
  // must not keep a dangling top.
  if (gTop == this) {
    gTop = parent_;
  } else {
    for (CEventContext* c = gTop; c; c = c->parent_)
      if (c->parent_ == this) c->parent_ = parent_;
  }
}

CEventContext* CEventContext::top() { return gTop; }

int CEventContext::addRegion(int16_t id, int x1, int y1, int x2, int y2) {
  if (int(regions_.size()) >= kMaxRegions) return 0;
  regions_.push_back({id, int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)});
  return int(regions_.size());
}

void CEventContext::removeRegion(int16_t id) {
  for (auto it = regions_.begin(); it != regions_.end(); ++it)
    if (it->id == id) {
      regions_.erase(it);
      if (pressedId_ == id) {
        pressedId_ = -1;
        if (dragState_ == kDragInside) dragState_ = kDragOutside;
      }
      return;
    }
}

void CEventContext::setPressedRegion(int16_t id) {
  if (id != -1) pressedId_ = id;
}

int CEventContext::addHotKey(int16_t id, uint16_t key) {
  hotKeys_.push_back({id, key});
  return int(hotKeys_.size());
}

void CEventContext::removeHotKey(int16_t id) {
  for (auto it = hotKeys_.begin(); it != hotKeys_.end(); ++it)
    if (it->id == id) {
      hotKeys_.erase(it);
      return;
    }
}

int CEventContext::putEvent(const Event& event) {
  if (count_ >= kQueueSize) return 0;
  queue_[(head_ + count_) % kQueueSize] = event;
  return ++count_;
}

int CEventContext::putEventFirst(const Event& event) {
  if (count_ >= kQueueSize) return 0;
  head_ = int16_t((head_ + kQueueSize - 1) % kQueueSize);
  queue_[head_] = event;
  return ++count_;
}

int CEventContext::postKey(uint16_t key) {
  Event e;
  e.target = -1;
  e.kind = evKey;
  e.x = key;
  return putEvent(e);
}

int CEventContext::eventPending() {
  if (gatherInput() || count_ > 0) return 1;
  if (!(flags_ & kModal) && parent_) return parent_->eventPending();
  return 0;
}

bool CEventContext::takeQueued(Event& event) {
  if (count_ == 0) return false;
  event = queue_[head_];
  head_ = int16_t((head_ + 1) % kQueueSize);
  --count_;
  return true;
}

bool CEventContext::lookUpHotKey(uint16_t key, int16_t& id) const {
  for (const CEventContext* c = this; c; c = c->parent_) {
    for (const HotKey& h : c->hotKeys_)
      if (h.key == key) {
        id = h.id;
        return true;
      }
    if (c->flags_ & kModal) break;
  }
  return false;
}

// The record is the result; the kind is returned as well for callers that switch on it.
int CEventContext::getEvent(Event& event) {
  for (;;) {
    if (!(flags_ & kModal) && checkParent_ && parent_) {
      // Only what the older contexts have queued is theirs to hand out first. A key still in the
      // keyboard queue belongs to this context, whose hot keys must see it even when it was
      // typed ahead (Alt+F typed before the menu bar runs must still open the File menu).
      gatherInput();
      if (chainHasQueued(parent_)) return parent_->getEvent(event);
      checkParent_ = false;
    }
    gatherInput();
    if (takeQueued(event)) return event.kind;
    if (keyPressed()) {
      uint16_t key = readKey();
      event = Event();
      int16_t id;
      if (lookUpHotKey(key, id)) {
        event.target = 0;
        event.kind = evHotKey;
        event.x = uint16_t(id);
      } else {
        event.target = -1;
        event.kind = evKey;
        event.x = key;
      }
      return event.kind;
    }
    platform::waitForInput();
  }
}

void CEventContext::mouseEntry(void* self, unsigned condition, unsigned buttons, int px, int py) {
  static_cast<CEventContext*>(self)->onMouse(condition, buttons, px, py);
}

const CEventContext::Region* CEventContext::regionAt(int x, int y) const {
  for (const CEventContext* c = this; c; c = c->parent_) {
    for (const Region& r : c->regions_)
      if (x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2) return &r;
    if (c->flags_ & kModal) break;
  }
  return nullptr;
}

void CEventContext::onMouse(unsigned condition, unsigned buttons, int px, int py) {
  if (count_ >= kQueueSize) return;
  int cx = px / 8, cy = py / 8;
  if (mouseSwapButtons) {
    unsigned left = condition & (platform::kLeftPressed | platform::kLeftReleased);
    unsigned right = condition & (platform::kRightPressed | platform::kRightReleased);
    condition = (condition & ~0x1Eu) | left << 2 | right >> 2;
    if ((buttons & 3) == 1 || (buttons & 3) == 2) buttons ^= 3;
  }
  const Region* found = regionAt(cx, cy);
  int16_t id = found ? found->id : int16_t(-1);
  if ((flags_ & kTrack) && found) pressedId_ = id;

  Event e;
  e.target = id;
  e.buttons = buttons;
  if (condition & (platform::kWheelUp | platform::kWheelDown)) {
    // A notch changes no drag state: a wheel turned while a button is held scrolls under it.
    e.kind = evMouseWheel;
    e.buttons = condition & (platform::kWheelUp | platform::kWheelDown | platform::kWheelShift);
  } else if (condition & platform::kLeftReleased) {
    if (id == pressedId_) {
      uint32_t now = platform::clockTicks();
      bool samePlace = cx == pressX_ && cy == pressY_;
      // A release time of 0 means there was none to pair with (a new press cell, a context
      // handing back its state), however early in the run the clock is.
      bool inTime = lastRelease_ != 0 && now - lastRelease_ < doubleClickLimit_;
      e.kind = samePlace ? (inTime ? evMouseDoubleClick : evMouseClick) : evMouseUpMoved;
      lastRelease_ = now ? now : 1;
    } else {
      e.kind = evMouseUpOutside;
      e.target = pressedId_;
    }
    dragState_ = kDragIdle;
    if (pressedId_ == -1) e.target = -1;
  } else if (condition & platform::kLeftPressed) {
    e.kind = evMouseDown;
    pressedId_ = id;
    if (found && (cx != pressX_ || cy != pressY_)) {
      pressX_ = int16_t(cx);
      pressY_ = int16_t(cy);
      lastRelease_ = 0;
    }
    dragState_ = kDragInside;
  } else if (condition & platform::kMouseMoved) {
    if (dragState_ == kDragInside) {
      if (id == pressedId_) {
        e.kind = evMouseDrag;
      } else {
        e.kind = evMouseLeave;
        e.target = pressedId_;
        dragState_ = kDragOutside;
      }
    } else if (dragState_ == kDragOutside) {
      if (id == pressedId_ && pressedId_ != -1) {
        e.kind = evMouseReenter;
        dragState_ = kDragInside;
      } else {
        e.kind = evMouseDragOutside;
        e.target = pressedId_;
      }
    } else {
      e.kind = evMouseMove;
    }
  } else {
    return;
  }
  e.x = uint16_t(cx);
  e.y = uint16_t(cy);
  if (found && dragState_ != kDragOutside) {
    e.x = uint16_t(cx - found->x1);
    e.y = uint16_t(cy - found->y1);
  }
  queue_[(head_ + count_) % kQueueSize] = e;
  ++count_;
}
