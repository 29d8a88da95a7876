#pragma once
// The RtMidi back end is a module of its own (korvan-rtmidi.so), loaded by openMidiInput on the
// first request for it: RtMidi brings the ALSA and JACK client libraries with it, whose loading
// and relocation cost every start of every program several milliseconds, while only MIDI input
// uses them. The module is the one piece that links RtMidi; it exports a single C function.
#include "platform/midi.h"

namespace platform {

inline constexpr const char* kRtMidiModuleName = "korvan-rtmidi.so";
inline constexpr const char* kRtMidiFactoryName = "korvanOpenRtMidiInput";

// Opens every readable port of the ALSA sequencer plus the virtual input port "korvan". Returns 0
// and a new input in *out (the caller owns it), or kBackEndNoDevice of platform/audio.h. Never
// throws. The module must stay loaded while the input lives.
using RtMidiFactory = int (*)(MidiInput** out);

}  // namespace platform

extern "C" int korvanOpenRtMidiInput(platform::MidiInput** out);
