#pragma once
// The program's MIDI handler: what the editing screen and the play instrument window register with
// the MIDI driver while they run. It turns a note-on into a note event of the window environment
// (evMidiNote: x = note - 12, y = velocity, buttons = the status byte) and ignores everything else,
// except that while realtime recording asks for them (setMidiNoteOffEvents) a note-off, or a
// note-on with velocity 0, becomes an evMidiNoteOff event (x = note - 12, buttons = the status).
#include <array>
#include <cstdint>

#include "editors/editor_state.h"

// Called on the MIDI back end's thread; posts through the thread-safe queue and never blocks.
void midiNoteHandler(const uint8_t* message);
// Whether note-offs become events. Off unless recording needs them, so that no other screen ever
// sees one.
void setMidiNoteOffEvents(bool on);

// Registers midiNoteHandler while it lives, removes it when it goes.
class MidiNoteInput {
 public:
  MidiNoteInput();
  ~MidiNoteInput();
  MidiNoteInput(const MidiNoteInput&) = delete;
  MidiNoteInput& operator=(const MidiNoteInput&) = delete;
};

// Realtime recording from a MIDI keyboard with the MidiChords or MidiNoteOffEndsNote settings.
// With chords, each note held goes to the first window from the cursor's on that holds no
// other held note, so that a chord lands one note per channel; without, every note goes to the
// cursor's window. A release ends the note it started with a key-off where the listener is (when
// MidiNoteOffEndsNote is set and the note is still the last its channel got, and not in the row
// it was recorded in, which would lose the note itself).
class MidiRecorder {
 public:
  // True when the settings ask for this recorder (otherwise notes are typed as keys as always).
  static bool wanted();
  // `key` is the note key the note stands for; handleTrackKey records it.
  void noteOn(EditorState& state, int note, uint16_t key);
  void noteOff(EditorState& state, int note);
  // The window offset (from the cursor's) a held note went to; -1 when it is not held.
  int heldOffset(int note) const;

 private:
  struct Held {
    int8_t offset = -1;          // from the cursor's window; -1: not held
    int channel = 0;             // where it went, even when the cursor has moved since
    int pattern = -1, row = -1;  // the cell it was heard in
  };
  std::array<Held, kHighestNote + 1> held_{};
  std::array<int, MAX_CHANNELS> lastNote_ = [] {  // the note each channel got last, -1 none
    std::array<int, MAX_CHANNELS> a{};
    a.fill(-1);
    return a;
  }();
};
