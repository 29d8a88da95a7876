/*
 * Routes screen, input and title calls to the one driver held in gDriver, and keeps quit and open
 * requests until they are taken. A null gDriver means headless: most calls then do nothing, while
 * titles are still remembered. Polling and waiting both handle a pending termination first, then
 * let the driver pump input and present frames. The state here has no lock of its own.
 */
#include "platform/front_end.h"

#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/front_end_impl.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/termination.h"

namespace platform {

namespace {

std::unique_ptr<FrontEndDriver> gDriver;
FrontEndKind gKind = FrontEndKind::headless;
uint64_t gLastPresent = 0;
IdleHandler gIdle = nullptr;
std::string gTitle;
TitleSource gTitleSource = nullptr;
void* gIdleUser = nullptr;
FrameDemand gFrameDemand = nullptr;

// A frame of a 60 Hz display, rounded up so that the screen is never presented more often.
constexpr int kFrameMilliseconds = 17;

}  // namespace

int frontEndOpen(FrontEndChoice choice, const char* title, std::string& error) {
  // Closing first means a failed open, or the headless choice, leaves no driver behind.
  frontEndClose();
  error.clear();
  if (choice == FrontEndChoice::headless) return 0;
  std::string windowError;
  if (choice == FrontEndChoice::window || choice == FrontEndChoice::automatic) {
    gDriver = openWindowFrontEnd(title, windowError);
    if (gDriver) {
      gKind = FrontEndKind::window;
      // A title set while headless or under an earlier driver is kept in gTitle and handed to the
      // new one.
      if (!gTitle.empty()) gDriver->setTitle(gTitle);
      return 0;
    }
    if (choice == FrontEndChoice::window) {
      error = windowError;
      return 1;
    }
  }
  gDriver = openTerminalFrontEnd(error);
  if (gDriver) {
    gKind = FrontEndKind::terminal;
    if (!gTitle.empty()) gDriver->setTitle(gTitle);
    return 0;
  }
  // Reached by the automatic choice after both attempts failed, so the message gives both reasons,
  // the window's first.
  if (!windowError.empty()) error = windowError + "; " + error;
  return 1;
}

void frontEndClose() {
  gDriver.reset();
  gKind = FrontEndKind::headless;
  // The terminal driver raises the count to 3 when it starts; this puts it back.
  setMouseButtonCount(2);
}

FrontEndKind frontEndKind() { return gKind; }

void frontEndSetTitle(const std::string& title) {
  // The title source is asked at every present, so an unchanged title must stop here or the driver
  // would resend it with each frame.
  if (title == gTitle) return;
  gTitle = title;
  if (gDriver) gDriver->setTitle(title);
}

std::string frontEndTitle() { return gTitle; }

void frontEndSetTitleSource(TitleSource source) {
  gTitleSource = source;
  if (source) frontEndSetTitle(source());
}

std::optional<KeyboardLayout> frontEndKeyboardLayout() {
  return gDriver ? gDriver->keyboardLayout() : std::nullopt;
}

void presentScreen() {
  if (gTitleSource) frontEndSetTitle(gTitleSource());
  if (!gDriver) return;
  gDriver->present();
  gLastPresent = monotonicMilliseconds();
}

void pollInput() {
  handlePendingTermination();
  deliverKeyReleases();
  if (!gDriver) return;
  gDriver->pump();
  // With the last present at 1000 ms, a poll at 1016 draws nothing and one at 1017 draws.
  if (monotonicMilliseconds() - gLastPresent >= kFrameMilliseconds) presentScreen();
}

void waitForInput() {
  handlePendingTermination();
  if (!gDriver) {
    if (!gIdle) {
      std::fprintf(stderr, "korvan: waiting for input headless with none queued\n");
      std::abort();
    }
    gIdle(gIdleUser);
    return;
  }
  presentScreen();
  // -1 sets no time limit; a frame demand that answers true cuts the wait to 17 ms so the next
  // call can redraw.
  gDriver->wait(gFrameDemand && gFrameDemand() ? kFrameMilliseconds : -1);
  // Pumped even after a timeout, since the terminal driver completes a pending key sequence here
  // once its time has run out.
  gDriver->pump();
}

void frontEndWarpPointer(int cellX, int cellY) {
  if (gDriver) gDriver->warpPointer(cellX, cellY);
}

void frontEndSuspend() {
  if (gDriver) gDriver->suspend();
}

void frontEndResume() {
  if (gDriver) gDriver->resume();
}

void setFrameDemand(FrameDemand demand) { gFrameDemand = demand; }

void headlessSetIdleHandler(IdleHandler handler, void* user) {
  gIdle = handler;
  gIdleUser = user;
}

}  // namespace platform

#include "platform/async_events.h"
#include "platform/window_requests.h"

namespace platform {

namespace {
bool gQuitRequested = false;
uint16_t gQuitKey = 0;
}  // namespace

void requestQuit() {
  // Wakes whatever is waiting for an event, so that the request is seen at once.
  if (!gQuitRequested) postAsyncEvent(AsyncEvent{kQuitRequestEvent, 0, 0, 0});
  gQuitRequested = true;
  // Pushed on every request, even while one is pending; a code of 0 means no quit key.
  if (gQuitKey) keyQueuePush(gQuitKey);
}

void setQuitKey(uint16_t code) { gQuitKey = code; }

namespace {
std::string gOpenRequest;
bool gOpenRequested = false;
}  // namespace

void requestOpen(const std::string& path) {
  if (!gOpenRequested) postAsyncEvent(AsyncEvent{kOpenRequestEvent, 0, 0, 0});
  // A second request before the first is taken replaces its path and posts no further event.
  gOpenRequest = path;
  gOpenRequested = true;
}

bool takeOpenRequest(std::string& path) {
  if (!gOpenRequested) return false;
  gOpenRequested = false;
  path = gOpenRequest;
  return true;
}

bool takeQuitRequest() {
  bool was = gQuitRequested;
  gQuitRequested = false;
  return was;
}

}  // namespace platform
