#pragma once
// korvan from start to end: the start-up stages (each announced on the console), the main
// loop, and the shutdown in reverse order.
#include <cstdint>
#include <string>

#include "config/options.h"
#include "engine/model/flat_heap.h"

// What start-up recorded for the memory report: free conventional memory and the largest free
// block of the extended heap when the desktop was first drawn.
extern uint32_t startupFreeConventional;
extern uint32_t startupLargestExtended;

// Stage 6: reads KORVAN.INI and applies it; `firstTime` is true only at start-up (the mouse is
// reset once per run). Also what "~R~estore" runs.
void iniInit(bool firstTime);

// Applies stages 6a to 6f from the given options, printing each stage line.
void applyOptions(const config::Options& options, bool firstTime);

// A failure the user must see during start-up ("Initialization for … failed"): shown on the
// console until the desktop can show message boxes.
void startupMessage(const char* title, const std::string& text);

// Exit code when neither a window nor a terminal can show the screen.
inline constexpr int kNoScreenExitCode = 4;

// The whole run; returns the program's exit code.
int runTracker(int argc, char** argv);
