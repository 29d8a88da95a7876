#pragma once
// Helpers shared by the command-line modes.
#include <string>

// Sets up the flat heap once (messages on standard error); false when it cannot be had.
bool commandHeapReady();
// loadModuleFile with Open's message on standard error for a failure; returns its code.
int commandLoad(const std::string& path);

// While it lives, SIGINT and SIGTERM delete the temporary files of the saves in progress before
// the program ends as the signal would end it, so a render or a save that is broken off leaves
// no half-written file behind.
class TemporaryFileGuard {
 public:
  TemporaryFileGuard();
  ~TemporaryFileGuard();
  TemporaryFileGuard(const TemporaryFileGuard&) = delete;
  TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;
};
