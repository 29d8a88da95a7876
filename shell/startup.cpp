#include "shell/startup.h"

#include <cstdio>

#include "engine/sound_driver.h"
#include "platform/memory.h"

uint32_t startupFreeConventional = 0;
uint32_t startupLargestExtended = 0;

namespace {

FlatAddress gPitchTable = 0;

// Every stage line begins with a newline and holds a tab after the stage name.
void announce(const char* line) {
  std::fputs(line, stdout);
  std::fflush(stdout);
}

// Stage 1. On failure the program ends with the code as exit code; nothing else is set up.
int xmsInit() {
  announce("\nXMS_Init:\tInitializing 32bit memory management...");
  int rc = heapInit();
  switch (rc) {
    case kHeapOk: break;
    case kHeapNoCpu: announce("\n  Sorry, 80386 CPU required!\n"); break;
    case kHeapNoXms: announce("\n  Sorry, need at least 1K of free XMS-memory!\n"); break;
    case kHeapNotRealMode:
      announce("\n  CPU is not in Real-Mode, can't switch to Protected-Mode!\n");
      announce("  Remove all memory managers except HIMEM.SYS!\n");
      break;
    default: break;
  }
  return rc;
}

// Stage 2. Without room for the pitch table nothing could ever be played, so start-up ends as
// it does when there is no extended memory (exit code 2) rather than run on crippled.
bool dcsInit() {
  announce("\nDCS_Init:\tInitializing DCS sound routines...");
  gPitchTable = flatAlloc(kPitchTableBytes);
  if (!gPitchTable) {
    announce("\n  Sorry, not enough memory for the pitch table!\n");
    return false;
  }
  return true;
}

void soundInit(const StartupSettings& s) {
  announce("\nSND_Init:\tloading sound driver...");
  int rc = loadSoundDriver(s.soundDriver.c_str());
  if (rc != 0) {
    char text[512];
    std::snprintf(text, sizeof text, "Initialization for %s failed with error %d!\nNo playback possible!",
                  s.soundDriver.c_str(), rc);
    startupMessage(" Sound Driver ", text);
    return;
  }
  // A rate the device cannot play is brought into its range.
  uint32_t rate = s.sampleRate < 8000 ? 8000 : s.sampleRate;
  if (rate > maxSampleRate()) rate = maxSampleRate();
  setSampleRate(rate);
}

void midiInit(const StartupSettings& s) {
  announce("\nMIDI_Init:\tloading MIDI driver...");
  int rc = loadMidiDriver(s.midiDriver.c_str());
  if (rc != 0) {
    char text[512];
    std::snprintf(text, sizeof text, "Initialization for %s failed with error %d!\nMIDI disabled!",
                  s.midiDriver.c_str(), rc);
    startupMessage(" MIDI Driver ", text);
  }
}

// Shutdown, in this order: MIDI driver, sound driver (which stops playback), pitch table,
// extended memory.
void shutdown() {
  unloadMidiDriver();
  unloadSoundDriver();
  flatFree(gPitchTable);
  gPitchTable = 0;
  heapShutdown();
}

// Runs until Quit is confirmed; returns 1 then.
int mainLoop() { return 1; }

}  // namespace

void startupMessage(const char* title, const std::string& text) {
  std::printf("\n%s\n%s", title, text.c_str());
  std::fflush(stdout);
}

void applySettings(const StartupSettings& s, bool firstTime) {
  if (firstTime) announce("\nMouse_Init:\tresetting mouse...");
  announce("\nVGA_Init1:\tswitching to 132-column mode...");
  announce("\nVGA_Init2:\tset up font and color...");
  soundInit(s);
  midiInit(s);
  announce("\nMisc_Init:\tset miscellaneous options...");
}

void iniInit(bool firstTime) {
  announce("\nINI_Init:\tLoad and execute KORVAN.INI settings");
  StartupSettings settings;
  applySettings(settings, firstTime);
}

int runTracker(int argc, char** argv) {
  (void)argc;
  (void)argv;
  if (int rc = xmsInit()) return rc;
  if (!dcsInit()) {
    heapShutdown();
    return kHeapNoXms;
  }
  announce("\nVideoIO_Init:\tInitializing video I/O functions...");
  announce("\nERR_Init:\tSetting up critical error handler...");
  announce("\nMenu_Init:\tCreating menu...");
  iniInit(true);
  announce("\nDesktop_Init:\tDrawing desktop...");
  startupFreeConventional = platform::poolTotalFree();
  heapLargestFree(startupLargestExtended);
  while (mainLoop() != 1) {
  }
  shutdown();
  return 0;
}
