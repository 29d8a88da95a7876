#pragma once
// MIDI input back ends. The handler gets the three bytes of each message (status, data 1,
// data 2; shorter messages are padded with 0) on the back end's own thread: that thread is what
// the MIDI card's interrupt was.
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

using MidiMessageHandler = void (*)(const uint8_t* message);

class MidiInput {
 public:
  virtual ~MidiInput() = default;
  // nullptr stops the delivery; when this returns, the old handler is no longer called.
  virtual void setHandler(MidiMessageHandler handler) = 0;
};

// Back ends by the name a driver file gives: "none" (never delivers anything) and "rtmidi"
// (every readable port of the ALSA sequencer, plus a virtual input port named "korvan"; it lives
// in the module korvan-rtmidi.so, loaded by the first request, see rtmidi_module.h).
// Returns 0 and the input, or kBackEndUnknown / kBackEndNoDevice of platform/audio.h (also when
// the module or RtMidi cannot be loaded).
int openMidiInput(const std::string& backEnd, std::unique_ptr<MidiInput>& out);

}  // namespace platform
