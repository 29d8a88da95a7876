/*
 * Carries MIDI notes from the driver's callback into the event queue and records played notes in
 * the track editor. The handler leaves its results in the queue, and the atomic flag tells it
 * whether releases are wanted. On the recording side noteOn remembers in held_ and lastNote_ where
 * a note went, and noteOff uses that to place a key-off in the right channel.
 */
#include "editors/midi_notes.h"

#include <atomic>

#include "config/options.h"
#include "editors/track_display.h"
#include "editors/track_editor.h"
#include "engine/model/effect_numbers.h"
#include "engine/player.h"
#include "engine/sound_driver.h"
#include "platform/async_events.h"
#include "ui/event.h"

namespace {

std::atomic<bool> gNoteOffEvents{false};

// A note-off, or a note-on with velocity 0, of a note midiNoteOf would take: the note number - 12.
bool midiNoteOffOf(const uint8_t* message, int& value, int& channel) {
  const int status = message[0] & 0xF0;
  if (status != 0x80 && !(status == 0x90 && message[2] == 0)) return false;
  // Bytes 12 to 12 + kHighestNote give 0 to kHighestNote, the range by which held_ is indexed.
  if (message[1] < 12 || message[1] > 12 + kHighestNote) return false;
  value = message[1] - 12;
  channel = message[0] & 0x0F;
  return true;
}

}  // namespace

void midiNoteHandler(const uint8_t* message) {
  if (!message) return;
  MidiNote note;
  platform::AsyncEvent e;
  if (midiNoteOf(message, note)) {
    e.kind = evMidiNote;
    e.x = uint16_t(note.value);
    e.y = uint16_t(note.velocity);
    // Rebuilds the status byte: a note on channel 3 gives 0x93.
    e.buttons = uint32_t(0x90 | note.channel);
  } else if (int value, channel; gNoteOffEvents.load() && midiNoteOffOf(message, value, channel)) {
    e.kind = evMidiNoteOff;
    e.x = uint16_t(value);
    e.buttons = uint32_t(0x80 | channel);
  } else {
    return;
  }
  platform::postAsyncEvent(e);
}

void setMidiNoteOffEvents(bool on) { gNoteOffEvents.store(on); }

MidiNoteInput::MidiNoteInput() { setMidiHandler(midiNoteHandler); }
MidiNoteInput::~MidiNoteInput() { setMidiHandler(nullptr); }

bool MidiRecorder::wanted() { return config::options.MidiChords || config::options.MidiNoteOffEndsNote; }

int MidiRecorder::heldOffset(int note) const {
  return note >= 0 && note <= kHighestNote ? held_[size_t(note)].offset : -1;
}

void MidiRecorder::noteOn(EditorState& s, int note, uint16_t key) {
  if (note < 0 || note > kHighestNote) return;
  int offset = 0;
  if (config::options.MidiChords) {
    // The first window from the cursor's on that no held note has.
    bool taken[8] = {};
    // With offsets 0 and 2 held, the next note takes offset 1.
    for (const Held& h : held_)
      if (h.offset >= 0) taken[h.offset] = true;
    const int windows = std::min(visibleTrackWindows() - s.window, 8);
    offset = 0;
    while (offset < windows && taken[offset]) ++offset;
    if (offset >= windows) return;  // more notes than windows: the extra ones are not recorded
  }
  const int window = s.window;
  // The cursor window is moved only for the length of handleTrackKey, which works at the cursor;
  // refreshCursor makes s.channel follow both times.
  s.window = window + offset;
  refreshCursor(s);
  handleTrackKey(s, key);
  Held& h = held_[size_t(note)];
  h.offset = int8_t(offset);
  // Read before the window is put back, so it is the channel that got the note.
  h.channel = s.channel;
  if (!heardCell(h.pattern, h.row)) h.pattern = h.row = -1;
  lastNote_[size_t(s.channel) % MAX_CHANNELS] = note;
  s.window = window;
  refreshCursor(s);
}

void MidiRecorder::noteOff([[maybe_unused]] EditorState& s, int note) {
  if (note < 0 || note > kHighestNote) return;
  Held& h = held_[size_t(note)];
  if (h.offset < 0) return;
  // Freed before the tests below, so that the window can take another chord note even when no
  // key-off is written.
  h.offset = -1;
  int& last = lastNote_[size_t(h.channel) % MAX_CHANNELS];
  // When note 43 has followed note 40 in a channel, letting go of 40 writes nothing, since a
  // key-off would cut off 43.
  if (!config::options.MidiNoteOffEndsNote || last != note) return;
  last = -1;
  int pattern, row;
  if (!heardCell(pattern, row) || (pattern == h.pattern && row == h.row)) return;
  // With note delays the key-off gets the ticks the listener was off, as the note did.
  const bool delays = config::options.RealtimeRecordMode == config::kRecordNoteDelays;
  setCellAtPlayPosition(h.channel, kNoteKeyOff, -1, -1, delays ? kFxExtended : -1, -1);
}
