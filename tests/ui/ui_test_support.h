#pragma once
// Headless test support: a fresh 132 x 34 screen, an empty key queue, a clock that moves only when
// the test moves it, and a script of input steps that runs whenever the program waits for input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/front_end.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/text_screen.h"
#include "ui/colors.h"
#include "ui/screen.h"

namespace uitest {

inline uint32_t gTicks = 1000;
inline uint32_t ticks() { return gTicks; }
inline std::deque<std::function<void()>> gScript;

inline void idle(void*) {
  if (gScript.empty()) {
    std::fprintf(stderr, "test: the program waits for input the test did not give\n");
    std::abort();
  }
  auto step = std::move(gScript.front());
  gScript.pop_front();
  step();
}

// What every headless test starts and ends with; Headless runs them, and a fixture that has a
// base of its own calls them.
inline void headlessSetUp() {
  platform::frontEndClose();
  setTextMode(34);
  platform::keyQueueClear();
  resetColorTable();
  gTicks = 1000;
  platform::setTickSource(&ticks);
  gScript.clear();
  platform::headlessSetIdleHandler(&idle, nullptr);
  mouseSwapButtons = false;
  mouseReset();
  platform::mouseInput(0, 0, 0);
}
inline void headlessTearDown() {
  platform::setTickSource(nullptr);
  platform::headlessSetIdleHandler(nullptr, nullptr);
  EXPECT_TRUE(gScript.empty()) << "input steps left unused: " << gScript.size();
}

class Headless : public ::testing::Test {
 protected:
  void SetUp() override { headlessSetUp(); }
  void TearDown() override { headlessTearDown(); }
};

inline void key(uint16_t code) { platform::keyQueuePush(code); }
// Types the characters of `text` as keys (the keyboard holds 15 at a time).
inline void typeText(std::string_view text) {
  for (char c : text) key(uint8_t(c));
}
inline void mouse(int x, int y, unsigned buttons) { platform::mouseInput(x, y, buttons); }
// Press and release the left button on a cell.
inline void click(int x, int y) {
  mouse(x, y, 0);
  mouse(x, y, 1);
  mouse(x, y, 0);
}
// Adds a step that runs when the program next waits.
inline void then(std::function<void()> step) { gScript.push_back(std::move(step)); }

inline uint8_t charAt(int x, int y) { return uint8_t(platform::screenCellAt(x, y) & 0xFF); }
inline uint8_t attrAt(int x, int y) { return uint8_t(platform::screenCellAt(x, y) >> 8); }
inline std::string textAt(int x, int y, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += char(charAt(x + i, y));
  return s;
}

}  // namespace uitest
