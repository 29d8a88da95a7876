#pragma once
// korvan from start to end: the start-up stages (each announced on the console), the main
// loop, and the shutdown in reverse order.
#include <cstdint>
#include <string>

#include "engine/flat_heap.h"

// Bytes of the pitch table, computed at start for 22,050 Hz and again for every new rate.
inline constexpr uint32_t kPitchTableBytes = 49152;

// What start-up recorded for the memory report: free conventional memory and the largest free
// block of the extended heap when the desktop was first drawn.
extern uint32_t startupFreeConventional;
extern uint32_t startupLargestExtended;

// Settings the configuration stage applies (stages 6a to 6f).
struct StartupSettings {
  bool useMouse = true;
  bool mouseButtonSwap = false;
  std::string soundDriver = "speaker.drv";
  uint32_t sampleRate = 22050;
  int boost = 64;
  bool forceMono = false;
  std::string midiDriver = "nomidi.drv";
  int measure = 4;
  bool saveOptionsOnExit = true;
};

// Stage 6: reads KORVAN.INI and applies it; `firstTime` is true only at start-up (the mouse is
// reset once per run). Also what "~R~estore" runs.
void iniInit(bool firstTime);

// Applies stages 6a to 6f from the given settings, printing each stage line.
void applySettings(const StartupSettings& settings, bool firstTime);

// A failure the user must see during start-up ("Initialization for … failed"): shown on the
// console until the desktop can show message boxes.
void startupMessage(const char* title, const std::string& text);

// The whole run; returns the program's exit code.
int runTracker(int argc, char** argv);
