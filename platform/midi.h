#pragma once
// MIDI input back ends. The handler gets the three bytes of each message (status, data 1,
// data 2; shorter messages are padded with 0) on the back end's own thread: that thread is what
// the MIDI card's interrupt was.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// The one sequencer port the "rtmidi" back end opens from its next start on ("" for every port).
void setMidiInputPort(const std::string& name);
const std::string& midiInputPort();
// The names of the sequencer's readable ports. 0, or kBackEndNoDevice without a sequencer (or
// without the module).
int listMidiInputPorts(std::vector<std::string>& names);

// Whether a port name as the sequencer gives it now ("Keys:Keys MIDI 1 24:0") is the saved one
// (every port matches an empty one): the same text, or the same but for the client and port
// numbers at its end, which change when the device is plugged in again. Inline: the RtMidi
// module uses it too.
inline std::string midiPortWithoutNumbers(const std::string& name) {
  size_t blank = name.find_last_of(' ');
  if (blank == std::string::npos) return name;
  std::string tail = name.substr(blank + 1);
  size_t colon = tail.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == tail.size()) return name;
  for (size_t i = 0; i < tail.size(); ++i)
    if (i != colon && (tail[i] < '0' || tail[i] > '9')) return name;
  return name.substr(0, blank);
}
inline bool midiPortMatches(const std::string& saved, const std::string& now) {
  return saved.empty() || saved == now || midiPortWithoutNumbers(saved) == midiPortWithoutNumbers(now);
}

}  // namespace platform
