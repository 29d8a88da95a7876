// The window front end on SDL's dummy video driver: no display is needed, events are pushed into
// SDL's queue as the desktop would deliver them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/async_events.h"
#include "platform/front_end.h"
#include "platform/key_layouts.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/text_screen.h"
#include "platform/window_requests.h"
#include "mouse_calls.h"

namespace platform {
namespace {

using testing_mouse::gCalls;
using testing_mouse::record;

class WindowFrontEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    screenSetMode(132, 34);
    std::string error;
    if (frontEndOpen(FrontEndChoice::window, "korvan test", error) != 0)
      GTEST_SKIP() << "no dummy video: " << error;
    keyQueueClear();
    mouseDriverReset();
    gCalls.clear();
    mouseDriverSetHandler({record, nullptr, 0x7F});
  }
  void TearDown() override {
    mouseDriverSetHandler({});
    frontEndClose();
    unsetenv("SDL_VIDEODRIVER");
  }
  static void key(SDL_Keycode sym, uint16_t mod, const char* text = nullptr) {
    keyEvent(SDL_KEYDOWN, SDL_SCANCODE_UNKNOWN, sym, mod, text);
  }
  // A key going down (with the text it types) or up, at its position.
  static void keyEvent(uint32_t type, SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod, const char* text) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
    if (text) {
      SDL_Event t{};
      t.type = SDL_TEXTINPUT;
      SDL_strlcpy(t.text.text, text, sizeof t.text.text);
      SDL_PushEvent(&t);
    }
  }
  static void button(bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
  static std::vector<uint16_t> keys() {
    std::vector<uint16_t> out;
    while (!keyQueueEmpty()) out.push_back(keyQueuePop());
    return out;
  }
};

TEST_F(WindowFrontEnd, KeysAndTextBecomeBiosCodesOnce) {
  key(SDLK_a, 0, "a");                 // a plain letter comes once, from the text
  key(SDLK_z, KMOD_LALT, "z");         // Alt: the key's code, the text is dropped
  key(SDLK_RETURN, 0, "\r");
  key(SDLK_UNKNOWN, 0, "\xc3\xa4");   // ä typed on a layout that has it
  key(SDLK_F5, KMOD_LCTRL);
  pollInput();
  EXPECT_EQ(keys(), (std::vector<uint16_t>{'a', 0x1500, 13, 0x84, 0x6200}));
}

TEST_F(WindowFrontEnd, KeysWaitInSdlWhileTheQueueIsFull) {
  for (int i = 0; i < 20; ++i) key(SDLK_UNKNOWN, 0, "x");
  pollInput();
  EXPECT_TRUE(keyQueueFull());
  int n = 0;
  for (int round = 0; round < 3; ++round) {
    n += int(keys().size());
    pollInput();
  }
  n += int(keys().size());
  EXPECT_EQ(n, 20);
}

TEST_F(WindowFrontEnd, ScrollLockAndQuit) {
  bool before = scrollLockOn();
  key(SDLK_SCROLLLOCK, 0);
  pollInput();
  EXPECT_NE(scrollLockOn(), before);
  key(SDLK_F12, 0);
  pollInput();
  EXPECT_EQ(scrollLockOn(), before);
  EXPECT_TRUE(keys().empty());
  SDL_Event q{};
  q.type = SDL_QUIT;
  SDL_PushEvent(&q);
  pollInput();
  EXPECT_TRUE(takeQuitRequest());
  EXPECT_FALSE(takeQuitRequest());
  setQuitKey(27);  // a program waiting for a key hears of the close
  SDL_PushEvent(&q);
  pollInput();
  setQuitKey(0);
  EXPECT_TRUE(takeQuitRequest());
  EXPECT_EQ(keys(), std::vector<uint16_t>{27});
}

TEST_F(WindowFrontEnd, ADroppedFileIsAnOpenRequest) {
  std::string path;
  EXPECT_FALSE(takeOpenRequest(path));
  const char* name = "/tmp/M\xC3\xBCller \xE2\x80\x93 Intro.mod";
  SDL_Event d{};
  d.type = SDL_DROPFILE;
  d.drop.file = SDL_strdup(name);
  SDL_PushEvent(&d);
  pollInput();
  ASSERT_TRUE(takeOpenRequest(path));
  EXPECT_EQ(path, name);  // the bytes as the file system has them
  EXPECT_FALSE(takeOpenRequest(path));
}

TEST_F(WindowFrontEnd, PressAndReleaseInOneBatchAreBothSeen) {
  button(true, 8 * 10 + 3, 14 * 5 + 2);  // cell (10, 5)
  button(false, 8 * 10 + 3, 14 * 5 + 2);
  pollInput();
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_TRUE(gCalls[0].condition & kLeftPressed);
  EXPECT_EQ(gCalls[0].buttons, kLeftButton);
  EXPECT_EQ(gCalls[0].px, 80);
  EXPECT_EQ(gCalls[0].py, 40);
  EXPECT_EQ(gCalls[1].condition, kLeftReleased);
  EXPECT_EQ(gCalls[1].buttons, 0u);
}

TEST_F(WindowFrontEnd, WheelNotchesAtThePointerWithShiftFromTheKeyboard) {
  mouseDriverSetHandler({record, nullptr, 0x7F | kWheelUp | kWheelDown | kWheelShift});
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 8 * 10 + 3;  // cell (10, 5)
  move.motion.y = 14 * 5 + 2;
  SDL_PushEvent(&move);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -2;  // two notches towards the user: down
  SDL_PushEvent(&wheel);
  pollInput();
  ASSERT_EQ(gCalls.size(), 3u);
  EXPECT_EQ(gCalls[0].condition, kMouseMoved);
  for (int i : {1, 2}) {
    EXPECT_EQ(gCalls[i].condition, kWheelDown) << i;
    EXPECT_EQ(gCalls[i].px, 80) << i;
    EXPECT_EQ(gCalls[i].py, 40) << i;
  }
  gCalls.clear();
  SDL_SetModState(KMOD_LSHIFT);
  wheel.wheel.y = 1;
  SDL_PushEvent(&wheel);
  pollInput();
  SDL_SetModState(KMOD_NONE);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].condition, kWheelUp | kWheelShift);
  // A handler that does not ask for the wheel never hears of it.
  gCalls.clear();
  mouseDriverSetHandler({record, nullptr, 0x7F});
  SDL_PushEvent(&wheel);
  pollInput();
  EXPECT_TRUE(gCalls.empty());
}

// The front end's window is the only one this process has open.
SDL_Window* openWindow() {
  for (Uint32 id = 1; id < 1000; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  return nullptr;
}

TEST_F(WindowFrontEnd, PresentsChangesAndModeSwitches) {
  screenCellAt(0, 0) = 0x1F41;
  uint8_t rows[14] = {0xFF};
  fontSetGlyph(1, 65, rows);
  paletteSet(1, 10, 20, 30);
  presentScreen();
  SDL_Window* window = openWindow();
  ASSERT_NE(window, nullptr);
  int w132 = 0, h132 = 0, w80 = 0, h80 = 0;
  SDL_GetWindowSize(window, &w132, &h132);
  screenSetMode(80, 25);  // the window follows a mode change
  presentScreen();
  SDL_GetWindowSize(window, &w80, &h80);
  EXPECT_NE(w80, w132);
  // Whole cells of one shape in both modes, whatever scale fits the desktop.
  EXPECT_EQ(w132 % 132, 0);
  EXPECT_EQ(h132 % 34, 0);
  EXPECT_EQ(w80 % 80, 0);
  EXPECT_EQ(h80 % 25, 0);
  EXPECT_EQ((w80 / 80) * (h132 / 34), (w132 / 132) * (h80 / 25));
  screenSetMode(132, 34);
  presentScreen();
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, w132);  // and back
  EXPECT_EQ(h, h132);
  fontReset();
  paletteReset();
}

// Runs one waitForInput() and tells whether it ended by itself. A wait that nothing ends is ended
// by a watchdog after ten seconds (a safety limit, not a timing condition), so that the test
// fails instead of hanging.
bool waitEndsByItself() {
  std::mutex m;
  std::condition_variable done;
  bool returned = false, rescued = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(m);
    if (!done.wait_for(lock, std::chrono::seconds(10), [&] { return returned; })) {
      rescued = true;
      SDL_Event e{};
      e.type = SDL_USEREVENT;
      SDL_PushEvent(&e);
    }
  });
  waitForInput();
  {
    std::lock_guard<std::mutex> lock(m);
    returned = true;
  }
  done.notify_one();
  watchdog.join();
  return !rescued;
}

// With nothing playing the wait has no time limit: only the event from the other thread can end it.
TEST_F(WindowFrontEnd, AnEventPostedByAnotherThreadEndsTheWait) {
  setFrameDemand(nullptr);
  pollInput();  // what the window's opening queued would end the wait as well
  AsyncEvent taken;
  while (takeAsyncEvent(taken)) {
  }
  std::thread poster([] { postAsyncEvent(AsyncEvent{77, 1, 2, 0}); });
  poster.join();
  EXPECT_TRUE(waitEndsByItself()) << "the wait did not end when another thread posted an event";
  ASSERT_TRUE(takeAsyncEvent(taken));
  EXPECT_EQ(taken.kind, 77);
}

// What moves on the screen without input ends a wait with nothing typed: the play position while
// sound plays (a frame), and a cursor's blink.
TEST_F(WindowFrontEnd, AFrameWhileSoundPlaysAndACursorBlinkEndTheWait) {
  struct Case {
    const char* what;
    bool playing;
    bool cursor;
  };
  for (Case c : {Case{"sound plays", true, false}, Case{"a cursor is shown", false, true}}) {
    setFrameDemand(c.playing ? +[] { return true; } : nullptr);
    cursorSetPosition(3, 4);
    cursorSetLines(12, 13, c.cursor);
    pollInput();
    EXPECT_TRUE(waitEndsByItself()) << c.what;
  }
  setFrameDemand(nullptr);
  cursorSetLines(12, 13, false);
}

TEST(WindowFrontEndWithoutDisplay, FailsCleanly) {
  const char* display = std::getenv("DISPLAY");
  std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // Whether SDL fails at once or falls back to a driver that draws nowhere, there is no window.
  for (const char* driver : {"x11", ""}) {
    if (*driver) setenv("SDL_VIDEODRIVER", driver, 1);
    else unsetenv("SDL_VIDEODRIVER");
    std::string error;
    EXPECT_EQ(frontEndOpen(FrontEndChoice::window, "korvan", error), 1) << driver;
    EXPECT_NE(error.find("no display"), std::string::npos) << error;
    EXPECT_EQ(frontEndKind(), FrontEndKind::headless);
  }
  unsetenv("SDL_VIDEODRIVER");
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
}


// Each key as the layout types it, with the character its position types on the note string's
// layout (QWERTZ here) beside it while note keys go by position.
TEST_F(WindowFrontEnd, TypingKeysCarryTheirPositionsCharacter) {
  struct Press {
    const char* what;
    SDL_Scancode scancode;
    SDL_Keycode sym;
    uint16_t mod;
    const char* text;
    uint16_t code;       // what the queue gives
    uint16_t noteKey;    // what a note key lookup reads
  } presses[] = {
      {"US Z", SDL_SCANCODE_Z, SDLK_z, 0, "z", 'z', 'y'},
      {"US Shift+Z", SDL_SCANCODE_Z, SDLK_z, KMOD_LSHIFT, "Z", 'Z', 'Y'},
      {"US Z with Caps Lock", SDL_SCANCODE_Z, SDLK_z, KMOD_CAPS, "Z", 'Z', 'Y'},
      {"US Y", SDL_SCANCODE_Y, SDLK_y, 0, "y", 'y', 'z'},
      {"German Y", SDL_SCANCODE_Z, SDLK_y, 0, "y", 'y', 'y'},
      {"French W", SDL_SCANCODE_Z, SDLK_w, 0, "w", 'w', 'y'},
      {"US semicolon, the German Ö", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, 0, ";", ';', 0x94},
      {"Alt+Z follows the character", SDL_SCANCODE_Z, SDLK_z, KMOD_LALT, "z", 0x1500, 0x1500},
      {"German AltGr+Q types @, which follows the character", SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, "@", '@', '@'},
      {"e after a dead key types \xC3\xA9, which follows the character", SDL_SCANCODE_E, SDLK_e, 0, "\xC3\xA9", 0x82, 0x82},
      {"German \xC3\xB6 keeps its position", SDL_SCANCODE_SEMICOLON, 0xF6, 0, "\xC3\xB6", 0x94, 0x94},
      {"Enter is no typing key", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, "\r", 13, 13},
  };
  auto press = [](const Press& p) { keyEvent(SDL_KEYDOWN, p.scancode, p.sym, p.mod, p.text); };
  setNoteKeysByPosition(true, KeyboardLayout::qwertz);
  for (const Press& p : presses) {
    SCOPED_TRACE(p.what);
    press(p);
    pollInput();
    uint16_t code = keyQueuePop();
    EXPECT_EQ(code, p.code);
    EXPECT_EQ(noteKeyByPosition(code), p.noteKey);
    EXPECT_TRUE(keyQueueEmpty());
  }
  // By character the window gives what the terminal gives.
  setNoteKeysByPosition(false, KeyboardLayout::qwertz);
  press(presses[0]);
  pollInput();
  EXPECT_EQ(noteKeyByPosition(keyQueuePop()), 'z');
  // A key that was not read last has no position.
  setNoteKeysByPosition(true, KeyboardLayout::qwertz);
  press(presses[0]);
  pollInput();
  EXPECT_EQ(keyQueuePop(), 'z');
  EXPECT_EQ(noteKeyByPosition('x'), 'x');
  setNoteKeysByPosition(false, KeyboardLayout::qwertz);
}

// A release names what the key's press queued; keys that queued no character report none.
std::vector<std::pair<uint16_t, uint8_t>> gReleases;
void recordRelease(uint16_t code, uint8_t byPosition) { gReleases.push_back({code, byPosition}); }

TEST_F(WindowFrontEnd, ReleasesNameWhatTheKeyTyped) {
  auto event = &WindowFrontEnd::keyEvent;
  gReleases.clear();
  setKeyReleaseHandler(recordRelease);
  setNoteKeysByPosition(true, KeyboardLayout::qwertz);
  event(SDL_KEYDOWN, SDL_SCANCODE_Z, SDLK_z, KMOD_LSHIFT, "Z");
  event(SDL_KEYDOWN, SDL_SCANCODE_X, SDLK_x, 0, "x");
  event(SDL_KEYUP, SDL_SCANCODE_Z, SDLK_z, 0, nullptr);  // Shift let go first: still the press's 'Z'
  event(SDL_KEYDOWN, SDL_SCANCODE_C, SDLK_c, KMOD_LALT, "c");
  event(SDL_KEYUP, SDL_SCANCODE_C, SDLK_c, KMOD_LALT, nullptr);  // Alt+C typed no character
  event(SDL_KEYUP, SDL_SCANCODE_X, SDLK_x, 0, nullptr);
  event(SDL_KEYUP, SDL_SCANCODE_X, SDLK_x, 0, nullptr);  // a second release of it: nothing held
  pollInput();
  // Handed on only once the presses before them have been read.
  EXPECT_TRUE(gReleases.empty());
  EXPECT_EQ(keys(), (std::vector<uint16_t>{'Z', 'x', 0x2E00}));
  pollInput();
  EXPECT_EQ(gReleases, (std::vector<std::pair<uint16_t, uint8_t>>{{'Z', 'Y'}, {'x', 'x'}}));
  setKeyReleaseHandler(nullptr);
  setNoteKeysByPosition(false, KeyboardLayout::qwertz);
}

}  // namespace
}  // namespace platform
