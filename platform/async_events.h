#pragma once
// Events that arrive on other threads (the MIDI back end's callback is the MIDI interrupt). They
// wait here, behind a lock, until the main thread's event layer moves them into the top event
// context. Posting never blocks for long and never allocates.
#include <cstdint>

namespace platform {

struct AsyncEvent {
  uint16_t kind = 0;
  uint16_t x = 0;
  uint16_t y = 0;
  uint32_t buttons = 0;
};

bool postAsyncEvent(const AsyncEvent& event);  // false when 64 are already waiting
bool takeAsyncEvent(AsyncEvent& event);        // main thread
bool asyncEventPending();

}  // namespace platform
