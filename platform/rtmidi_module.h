#pragma once
// The RtMidi back end is a module of its own (korvan-rtmidi.so), loaded by openMidiInput on the
// first request for it: RtMidi brings the ALSA and JACK client libraries with it, whose loading
// and relocation cost every start of every program several milliseconds, while only MIDI input
// uses them. The module is the one piece that links RtMidi; it exports a single C function.
#include "platform/midi.h"

namespace platform {

inline constexpr const char* kRtMidiModuleName = "korvan-rtmidi.so";
inline constexpr const char* kRtMidiFactoryName = "korvanOpenRtMidiInput";
inline constexpr const char* kRtMidiListerName = "korvanListRtMidiPorts";

// Opens the virtual input port "korvan" and every readable port of the ALSA sequencer, or only
// the one named `port` when that is not empty (see midiPortMatches). Returns 0 and a new input in
// *out (the caller owns it), or kBackEndNoDevice of platform/audio.h. Never throws. The module
// must stay loaded while the input lives.
using RtMidiFactory = int (*)(const char* port, MidiInput** out);
// Calls `add` with the name of every readable port of the sequencer. 0, or kBackEndNoDevice.
using RtMidiLister = int (*)(void (*add)(void* user, const char* name), void* user);

}  // namespace platform

extern "C" int korvanOpenRtMidiInput(const char* port, platform::MidiInput** out);
extern "C" int korvanListRtMidiPorts(void (*add)(void* user, const char* name), void* user);
