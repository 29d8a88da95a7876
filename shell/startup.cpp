#include "shell/startup.h"

#include <cstdio>
#include <optional>

#include "config/config_file.h"
#include "config/note_keys.h"
#include "engine/mixer.h"
#include "engine/player.h"
#include "engine/model/song.h"
#include "engine/sound_driver.h"
#include "platform/front_end.h"
#include "platform/memory.h"
#include "platform/midi.h"
#include "shell/desktop.h"
#include "shell/edit_commands.h"
#include "shell/file_commands.h"
#include "shell/info_commands.h"
#include "shell/instrument_commands.h"
#include "shell/settings_commands.h"
#include "shell/main_loop.h"
#include "shell/main_menu.h"
#include "shell/play_screen.h"
#include "ui/critical_error.h"
#include "ui/message_box.h"
#include "ui/screen.h"

uint32_t startupFreeConventional = 0;
uint32_t startupLargestExtended = 0;

namespace {

// Console lines written while the terminal is the screen (a start-up message box may have opened
// it early, "~R~estore" runs the stages again): kept, and printed once the screen is handed back.
std::string gHeldConsole;

// Every stage line begins with a newline and holds a tab after the stage name.
void announce(const char* line) {
  if (terminalIsScreen()) {
    gHeldConsole += line;
    return;
  }
  std::fputs(line, stdout);
  std::fflush(stdout);
}

// What the first load of KORVAN.INI could not use is told once, at start: the sample rate at
// SND_Init, with the rate the device then plays.
bool gTellRate = false;
std::optional<config::OptionsNote> gRateNote;

void tellRate(const config::Options& s, std::optional<uint32_t> played) {
  if (!gTellRate) return;
  gTellRate = false;
  std::optional<config::OptionsNote> note = gRateNote;
  if (played && note) note->used = int(*played);
  if (played && !note && int(*played) != s.Samplerate)
    note = config::OptionsNote{"Samplerate", std::to_string(s.Samplerate), int(*played)};
  if (note) announce(("\n  " + note->text()).c_str());
}

// The console log ends with a newline, so that the shell's prompt starts on a line of its own.
void finishConsole() {
  std::fputs(gHeldConsole.c_str(), stdout);
  gHeldConsole.clear();
  std::fputs("\n", stdout);
  std::fflush(stdout);
}

// Stage 1. On failure the program ends with the code as exit code; nothing else is set up.
int xmsInit() {
  announce("\nXMS_Init:\tInitializing 32bit memory management...");
  if (!platform::arenaSizeValid()) {
    announce(("\n  " + platform::arenaSizeError() + "\n").c_str());
    return kHeapNoXms;
  }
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

// Stage 2: the 49,152 bytes of the pitch table, computed for 22,050 Hz. Without room for it
// nothing could ever be played, so start-up ends as it does when there is no extended memory
// (exit code 2) rather than run on crippled.
bool dcsInit() {
  announce("\nDCS_Init:\tInitializing DCS sound routines...");
  if (pitchTableInit(22050) != kSongOk) {
    announce("\n  Sorry, not enough memory for the pitch table!\n");
    return false;
  }
  return true;
}

void soundInit(const config::Options& s) {
  announce("\nSND_Init:\tloading sound driver...");
  // Boost and mono output come from the configuration before the driver, in the order of the keys.
  setBoost(s.Boost);
  setOutputBufferFrames(uint32_t(s.BufferFrames));
  applyPanning(s.ForceMono);
  int rc = loadSoundDriver(s.SoundDriver.c_str());
  if (rc != 0) {
    char text[512];
    std::snprintf(text, sizeof text, "Initialization for %s failed with error %d!\nNo playback possible!",
                  s.SoundDriver.c_str(), rc);
    startupMessage(" Sound Driver ", text);
    tellRate(s, std::nullopt);
    return;
  }
  // A rate the device cannot play is brought into its range; the pitch table follows the rate.
  uint32_t rate = s.Samplerate < 8000 ? 8000u : uint32_t(s.Samplerate);
  if (rate > maxSampleRate()) rate = maxSampleRate();
  setSampleRate(rate);
  tellRate(s, soundSampleRate());
  buildPitchTable(uint16_t(soundSampleRate()));
  uint16_t flags = soundDriverFlags();
  setOutputFormat(flags & kDriverStereo, flags & kDriver16Bit);
}

void midiInit(const config::Options& s) {
  announce("\nMIDI_Init:\tloading MIDI driver...");
  platform::setMidiInputPort(s.MidiPort);
  int rc = loadMidiDriver(s.MidiDriver.c_str());
  if (rc != 0) {
    char text[512];
    std::snprintf(text, sizeof text, "Initialization for %s failed with error %d!\nMIDI disabled!",
                  s.MidiDriver.c_str(), rc);
    startupMessage(" MIDI Driver ", text);
  }
}

// Shutdown, in this order: MIDI driver, sound driver (which stops playback), pitch table,
// extended memory.
void shutdown() {
  unloadMidiDriver();
  unloadSoundDriver();
  pitchTableFree();
  heapShutdown();
}

void restoreOptions() { iniInit(false); }

// Without a KORVAN.INI of the user's own this is the first start on this machine: the note keys
// follow the keyboard the window's keymap or the system names, so that the bottom-left letter
// key plays C in the terminal too, and the output buffer is the shortest the device plays
// without running dry, so that a note is heard soon after its key. The auto save keeps both.
void firstStartChoices() {
  if (platform::frontEndKind() == platform::FrontEndKind::headless) return;
  const config::ConfigPlace place = config::locateConfigFile(config::kOptionsFile).place;
  if (place != config::ConfigPlace::installed && place != config::ConfigPlace::none) return;
  auto layout = platform::frontEndKeyboardLayout();
  if (!layout) layout = platform::systemKeyboardLayout();
  if (config::chooseNoteInputString(config::options, layout)) config::applyNoteKeys(config::options);
  constexpr int kProbeMilliseconds = 300;
  if (uint32_t frames = probeBufferFrames(kProbeMilliseconds)) {
    config::options.BufferFrames = int(frames);
    setOutputBufferFrames(frames);
  }
}

}  // namespace

void startupMessage(const char* title, const std::string& text) {
  std::string error;
  if (openScreen(error)) {
    msgBox(text.c_str(), title, mbOk, 10, 10);
    return;
  }
  std::printf("\n%s\n%s", title, text.c_str());
  std::fflush(stdout);
}

void applyOptions(const config::Options& s, bool firstTime) {
  if (firstTime) {
    announce("\nMouse_Init:\tresetting mouse...");
    mouseReset();
  }
  mouseSetRange(0, 0, 1048, 264);
  // The register values are kept as settings; here any mode but 25 lines is the 132 x 34 screen.
  announce("\nVGA_Init1:\tswitching to 132-column mode...");
  setTextMode(34);
  announce("\nVGA_Init2:\tset up font and color...");
  setupFontAndColors();
  mouseSwapButtons = s.MouseButtonSwap;
  mouseSetSensitivity(32, 32, 64);
  if (s.UseMouse) mouseShow();
  soundInit(s);
  midiInit(s);
  announce("\nMisc_Init:\tset miscellaneous options...");
  setRowHighlight(s.Measure);
  setAutoSaveCheck(s.SaveOptionsOnExit);
  config::applyNoteKeys(s);
}

void iniInit(bool firstTime) {
  announce("\nINI_Init:\tLoad and execute KORVAN.INI settings");
  // A missing KORVAN.INI gives the defaults without a word; one that is there but cannot be read,
  // or holds values out of range, is named.
  config::loadOptions(config::OptionsProgram::tracker);
  if (firstTime) {
    if (!config::optionsReadProblem().empty()) announce(("\n  " + config::optionsReadProblem()).c_str());
    gRateNote.reset();
    for (const config::OptionsNote& note : config::optionsRangeNotes()) {
      if (std::string(note.key) == "Samplerate") gRateNote = note;
      else announce(("\n  " + note.text()).c_str());
    }
    gTellRate = true;
  }
  applyOptions(config::options, firstTime);
}

int runTracker(int argc, char** argv) {
  const char* module = readCommandLine(argc, argv);
  setTextMode(25);
  announce(rescueFilesNotice(module).c_str());
  if (int rc = xmsInit()) return rc;
  if (!dcsInit()) {
    heapShutdown();
    return kHeapNoXms;
  }
  announce("\nVideoIO_Init:\tInitializing video I/O functions...");
  announce("\nERR_Init:\tSetting up critical error handler...");
  installCriticalErrorHandler();
  announce("\nMenu_Init:\tCreating menu...");
  buildMainMenu();
  registerFileCommands();
  registerInfoCommands();
  installPlayScreen();
  installInstrumentCommands();
  installEditCommands();
  installSettingsCommands();
  setRestoreHandler(restoreOptions);
  iniInit(true);
  setRestoreHandler([] { iniInit(false); });
  announce("\nDesktop_Init:\tDrawing desktop...");
  platform::frontEndSetTitleSource(songTitle);
  std::string error;
  if (!openScreen(error)) {
    // Nowhere to show the desktop: say why and leave as cleanly as a Quit would.
    std::printf("\nkorvan: %s\n", error.c_str());
    std::fflush(stdout);
    shutdown();
    return kNoScreenExitCode;
  }
  firstStartChoices();
  drawDesktop();
  startupFreeConventional = platform::poolLargestFree();
  heapLargestFree(startupLargestExtended);
  if (module) openModuleFromCommandLine(module);
  showBetaWarning();
  while (mainLoop() != 1) {
  }
  shutdown();
  closeScreen();
  finishConsole();
  return 0;
}
