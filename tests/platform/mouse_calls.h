#pragma once
// What a test's mouse handler was called with, call by call.
#include <vector>

namespace platform::testing_mouse {

struct Call {
  unsigned condition, buttons;
  int px, py;
};
inline std::vector<Call> gCalls;
inline void record(void*, unsigned condition, unsigned buttons, int px, int py) {
  gCalls.push_back({condition, buttons, px, py});
}

}  // namespace platform::testing_mouse
