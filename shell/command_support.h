#pragma once
// Helpers shared by the command-line modes.
#include <string>

// Sets up the flat heap once (messages on standard error); false when it cannot be had.
bool commandHeapReady();
// loadModuleFile with Open's message on standard error for a failure; returns its code.
int commandLoad(const std::string& path);

// While it lives, SIGINT and SIGTERM remove the temporary file `path` before the program ends
// as the signal would end it, so a render or a save that is broken off leaves no half-written
// file behind. A path written in place (a device, a pipe) or empty is left alone.
class TemporaryFileGuard {
 public:
  TemporaryFileGuard(const std::string& temporary, const std::string& target);
  ~TemporaryFileGuard();
  TemporaryFileGuard(const TemporaryFileGuard&) = delete;
  TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;
};
