#pragma once
// What each front end provides to front_end.cpp.
#include <memory>
#include <string>

namespace platform {

class FrontEndDriver {
 public:
  virtual ~FrontEndDriver() = default;
  // Takes input from the system into the key queue and the mouse driver.
  virtual void pump() = 0;
  // Draws what changed since the last call.
  virtual void present() = 0;
  // Blocks until input may be there, wakeMainThread() was called, a timer of the front end's own
  // falls due or `milliseconds` have passed (-1: no limit of the caller's).
  virtual void wait(int milliseconds) = 0;
  virtual void warpPointer(int, int) {}
  virtual void suspend() {}
  virtual void resume() {}
};

// Each returns nullptr with a message in `error` when it cannot start.
std::unique_ptr<FrontEndDriver> openWindowFrontEnd(const char* title, std::string& error);
std::unique_ptr<FrontEndDriver> openTerminalFrontEnd(std::string& error);

}  // namespace platform
