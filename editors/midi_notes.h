#pragma once
// The program's MIDI handler: what the editing screen and the play instrument window register with
// the MIDI driver while they run. It turns a note-on into a note event of the window environment
// (evMidiNote: x = note - 12, y = velocity, buttons = the status byte) and ignores everything else.
#include <cstdint>

// Called on the MIDI back end's thread; posts through the thread-safe queue and never blocks.
void midiNoteHandler(const uint8_t* message);

// Registers midiNoteHandler while it lives, removes it when it goes.
class MidiNoteInput {
 public:
  MidiNoteInput();
  ~MidiNoteInput();
  MidiNoteInput(const MidiNoteInput&) = delete;
  MidiNoteInput& operator=(const MidiNoteInput&) = delete;
};
