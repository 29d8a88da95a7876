#pragma once
// The mixer: integer-only mixing of all voices into the driver's buffers. 8-bit sample bytes are
// scaled through volume tables and summed; an output stage chosen once per format change turns
// the sums into 8- or 16-bit, mono or stereo frames in the drivers' layout: 8-bit unsigned with
// silence at 128, 16-bit signed with silence at 0. A second callback plays the instrument preview
// with linear interpolation.
#include <cstdint>

#include "engine/model/song.h"

inline constexpr uint32_t kBufferFrames = 1024;

// Entry for level L (0..64) and sample byte b: s × L ÷ 64 truncated toward zero, with s = b for
// b below 128 and b − 255 from 128 (so −128 sounds as −127 and −1 as 0).
extern const int8_t (&volumeTable)[65][256];

// What the mixer keeps per voice beside the player's Voice. The playing sound carries its own
// start, end and loop so that it stays inside its sample whatever the voice's instrument does.
struct MixVoice {
  FlatAddress soundStart = 0;   // sample whose bytes are playing
  uint64_t position = 0;        // 48.16 fixed point byte offset from soundStart
  uint64_t step = 0;            // 16.16 source bytes per output frame
  uint32_t end = 0;             // offset of the end address
  int64_t loopStart = -1;       // offset of the loop start, -1 = none
  uint8_t leftLevel = 0, rightLevel = 0;
  bool active = false;
  bool audible = true;
};

extern MixVoice mixVoices[MAX_CHANNELS];

struct MixerState {
  uint16_t boost = 64;           // 4..256, used by the 8-bit mono stage
  bool stereo = true;
  bool bits16 = true;
  uint8_t armedVoices = 0;       // voices 0..armed-1 take part in mixing
  uint32_t tickFramesLeft = 0;   // frames left in the current tick; carries across buffers
};
extern MixerState mixer;

// The flat address of the byte a voice plays next (for displays).
FlatAddress voicePosition(int channel);

// Buffer-fill routines. Audio callback: allocate nothing, take no lock, make no system call.
void mixCallback();
void previewCallback();
// The frames of mixCallback into any destination, ticks included. Audio callback safe.
void mixFrames(uint8_t* destination, uint32_t frames);
void previewFrames(uint8_t* destination, uint32_t frames);
// The tick mixFrames plays when the current one has no frames left: the tick's length is taken
// from the tempo before it, then the player reads the tick. For callers that watch the player
// between ticks.
void startTick();

// The widest integer vectors (in bits) the mixer may use where the processor has them: 512 (the
// default), 256, or 0 for the plain loops that mix every voice and output stage, as on a
// processor without such vectors. The bytes are the same every way.
void setVectorBits(int widest);

// Voices 0..channels-1 take part in mixing; the others are never mixed.
void armVoices(int channels);
// Chooses the output stage and re-registers mixCallback with the driver. Returns the driver's
// setSoundCallback result (1 without a driver; the stage is chosen anyway).
int setOutputFormat(bool stereo, bool bits16);
// Chooses the output stage only.
void selectOutputStage(bool stereo, bool bits16);
uint32_t outputFrameBytes();
void setBoost(int boost);  // limited to 4..256
// Stores monoOutput and gives every voice in use 64/64 (mono) or its channel's panning pair, and
// recomputes its output levels.
void applyPanning(bool mono);
// Every voice inactive (clearSong, restartSong).
void silenceVoices();
// Before a sample is freed: voices (and the preview) that play it fall silent, voices whose
// instrument names it forget it. Takes the audio lock.
void forgetSample(FlatAddress sample);

// Starts driver output of the song: setSoundCallback(mixCallback), then startOutput; off stops
// it. 0 or the driver's result code.
int setPlayback(bool on);

// --- Used by the player (audio callback safe) ------------------------------------------------
// Starts a voice's sound at byte `offset` of the sample (fraction 0). An offset at or past the
// end starts at the loop start when there is one; otherwise the voice stays silent.
void voiceStartSound(int channel, FlatAddress sampleStart, uint32_t offset, FlatAddress endAddress,
                     FlatAddress loopStartAddress);
// The instrument of a voice changed without a new note: a sound of the same sample takes the new
// end and loop at once; a sound of another sample keeps its own.
void voiceChangeInstrument(int channel, FlatAddress sampleStart, FlatAddress endAddress,
                           FlatAddress loopStartAddress);
// Moves the playing position by `bytes` (signed); before the start it stops at the start, past
// the end it continues as voiceStartSound does.
void voiceMoveSound(int channel, int32_t bytes);
void voiceStop(int channel);
void voiceSetStep(int channel, uint32_t step);
void voiceSetLevels(int channel, uint8_t left, uint8_t right);

// The preview voice.
struct PreviewVoice {
  const uint8_t* sample = nullptr;  // pointer of the sample start
  uint64_t position = 0;            // 48.16 offset
  uint64_t step = 0;
  uint32_t end = 0;
  int64_t loopStart = -1;
  uint8_t volume = 64;
  bool playing = false;
};
extern PreviewVoice previewVoice;
