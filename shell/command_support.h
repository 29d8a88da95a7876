#pragma once
// Helpers shared by the command-line modes.
#include <string>

// Sets up the flat heap once (messages on standard error); false when it cannot be had.
bool commandHeapReady();
// loadModuleFile with Open's message on standard error for a failure; returns its code.
int commandLoad(const std::string& path);
