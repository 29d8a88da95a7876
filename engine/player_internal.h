#pragma once
// What the cell processing and the effect routines share inside the player. Everything here runs
// in the audio callback: no allocation, no lock, no system call.
#include "engine/mixer.h"
#include "engine/player.h"

namespace player_detail {

inline int clampPitch(int pitch) { return pitch < 0 ? 0 : pitch > kMaxPitch ? kMaxPitch : pitch; }
inline uint8_t clampVolume(int v) { return uint8_t(v < 0 ? 0 : v > 64 ? 64 : v); }

// Output levels from a volume and the voice's panning.
inline void setLevelsFor(int channel, int volume) {
  const Voice& v = voices[channel];
  voiceSetLevels(channel, uint8_t(volume * v.panLeft / 64), uint8_t(volume * v.panRight / 64));
}
inline void updateLevels(int channel) { setLevelsFor(channel, voices[channel].volume); }
inline void setStepFrom(int channel, int pitch) {
  voiceSetStep(channel, pitchStep(clampPitch(pitch), voices[channel].c2Rate));
}

// The cell fields of a row tick, used again by the note delay.
void applyInstrument(int channel, const TrackCell& cell);
void applyNote(int channel, const TrackCell& cell);
void applyVolumeColumn(int channel, const TrackCell& cell);

// The row action of a cell's effect (tick 0).
void rowAction(int channel, const TrackCell& cell);

// Restart of a voice's instrument sample from its start (retrigger).
void restartSample(int channel);

}  // namespace player_detail
