/*
 * Turns a MIDI message that midiNoteOf accepts into a queued event, dropping the others, and keeps
 * that handler registered from a MidiNoteInput's construction to its destruction.
 */
#include "editors/midi_notes.h"

#include "engine/sound_driver.h"
#include "platform/async_events.h"
#include "ui/event.h"

void midiNoteHandler(const uint8_t* message) {
  MidiNote note;
  if (!midiNoteOf(message, note)) return;
  platform::AsyncEvent e;
  e.kind = evMidiNote;
  e.x = uint16_t(note.value);
  e.y = uint16_t(note.velocity);
  e.buttons = uint32_t(0x90 | note.channel);
  platform::postAsyncEvent(e);
}

MidiNoteInput::MidiNoteInput() { setMidiHandler(midiNoteHandler); }
MidiNoteInput::~MidiNoteInput() { setMidiHandler(nullptr); }
