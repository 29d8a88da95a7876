#pragma once
// The sound and MIDI driver interface. A driver file names one of the program's built-in back
// ends; the operations below behave as they did with the DOS driver files: result 0 is success,
// 1 = file cannot be opened (or no driver loaded), 2 = no memory, 3 = signature wrong, otherwise
// the back end's own error code.
#include <cstdint>

#include "engine/model/flat_heap.h"

// Result codes of the load operations beyond 1 (cannot open), 2 (no memory), 3 (signature):
// the built-in drivers' own error codes.
inline constexpr int kDriverDamaged = 4;     // header offsets outside the file, strings unterminated
inline constexpr int kDriverUnknown = 5;     // names a back end this program does not have
inline constexpr int kDriverNoDevice = 6;    // the device cannot be opened (no sound card, no sequencer)
inline constexpr int kDriverFileError = 7;   // the WAVE driver cannot create its recording file

// Frames in the output buffers: 8-bit samples unsigned (128 = silence), 16-bit samples signed
// native words; stereo frames hold left, then right.

// The buffer-fill routine: called by the driver once per finished buffer, from the audio thread,
// under the audio lock. It fills outputBuffers.buffer[...] (it flips outputBuffers.current itself).
using BufferFillRoutine = void (*)();

// The two output buffers shared with the driver; placed by startOutput.
struct OutputBuffers {
  FlatAddress buffer[2] = {0, 0};
  uint32_t frames = 1024;
  uint32_t current = 1;  // index of the buffer filled last; the first callback fills buffer 0
};
extern OutputBuffers outputBuffers;

// Format flags of the driver header.
inline constexpr uint16_t kDriverStereo = 1;
inline constexpr uint16_t kDriver16Bit = 2;

int loadSoundDriver(const char* path);
uint16_t soundDriverFlags();  // 0xFFFF when no driver is loaded
uint32_t maxSampleRate();     // 1 when no driver
int setSampleRate(uint32_t hz);
int setSoundCallback(BufferFillRoutine routine);
int startOutput();
// Frames per output buffer from the next startOutput on: 1,024 as the drivers always had, or
// 512, 256 or 128 for playing live; any other count becomes the nearest of these below it.
void setOutputBufferFrames(uint32_t frames);
uint32_t outputBufferFrames();
int stopOutput();
FlatAddress playbackPosition();  // 0 without a driver
const char* soundDeviceName();   // nullptr when none
void unloadSoundDriver();
int setPlayback(bool on);        // on: setSoundCallback(mixCallback), then startOutput
// Beyond the driver functions: whether output runs, and the rate it runs at (0 without driver).
bool soundOutputRunning();
uint32_t soundSampleRate();
// Whether the driver plays on a sound device of its own (the SDL back end), which may run dry
// when a buffer comes late; the paced back ends never do.
bool soundOutputOnDevice();
// Times the running output's device ran dry since it started (platform::AudioOutput::underruns).
uint64_t soundUnderruns();

// The MIDI handler receives the three bytes of each message (status, data 1, data 2) on the MIDI
// back end's thread.
using MidiHandler = void (*)(const uint8_t* message);
int loadMidiDriver(const char* path);
int setMidiHandler(MidiHandler handler);
void unloadMidiDriver();
const char* midiDeviceName();  // nullptr when none

// What the program's MIDI handler takes from a message: a note-on (status 0x90 to 0x9F) with
// velocity above 0 and note number 12 to 108 becomes a note event with value note − 12 (0 to
// 96), the velocity and the status nibble (the MIDI channel). Everything else gives false.
// Safe on the MIDI back end's thread.
struct MidiNote {
  int value = 0;
  int velocity = 0;
  int channel = 0;
};
bool midiNoteOf(const uint8_t* message, MidiNote& note);

// The audio lock: what "interrupts disabled" was on DOS. The main program holds it for the few
// instructions of a play-position change; the buffer-fill routine always runs under it.
class AudioLock {
 public:
  AudioLock();
  ~AudioLock();
  AudioLock(const AudioLock&) = delete;
  AudioLock& operator=(const AudioLock&) = delete;
};
