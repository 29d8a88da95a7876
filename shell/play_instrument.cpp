// The small commands around the play screen: renaming the song and the play instrument window.
#include <cstring>
#include <string>
#include <vector>

#include "config/options.h"
#include "editors/midi_notes.h"
#include "editors/note_release.h"
#include "engine/player.h"
#include "engine/model/song.h"
#include "instruments/instrument_list.h"
#include "platform/keyboard.h"
#include "shell/play_screen.h"
#include "ui/event.h"
#include "ui/screen.h"
#include "ui/text_input_dialog.h"
#include "ui/window.h"

namespace {

namespace key = platform::key;

constexpr int kNameLength = 31;
constexpr int16_t kListId = 10010;
// Put behind every event handed to the list: the list's run gives it back at once when the event
// itself ended nothing, so that the window's loop gets the next event.
constexpr int16_t kHandBackId = 30000;
constexpr int kNoteKeys = 36;
constexpr int kHighestNoteIndex = kHighestNote - 1;

// Position of a character in the note input string: note key 1..36, 0 for none.
int noteKeyOf(uint16_t k) {
  if (k == 0 || k > 255) return 0;
  k = platform::noteKeyByPosition(k);
  const std::string& notes = config::options.NoteInputString;
  size_t limit = notes.size() < size_t(kNoteKeys) ? notes.size() : size_t(kNoteKeys);
  for (size_t i = 0; i < limit; ++i)
    if (uint8_t(notes[i]) == k) return int(i) + 1;
  return 0;
}

// Octave base of a function key, -1 for other keys.
int octaveOfKey(uint16_t k) {
  if (k == key::kF1 + 9 * 0x100) return 0;  // F10
  if (k >= key::kF1 && k <= key::kF1 + 6 * 0x100 && (k & 0xFF) == 0) return 12 * (((k - key::kF1) >> 8) + 1);
  return -1;
}

void playNote(int noteKey) {
  stopInstrument();
  int index = noteKey - 1 + playInstrumentOctave();
  int slot = instrumentList().selectedSlot();
  // The scratch slot counts too: the instrument library previews its entries there.
  if (index <= kHighestNoteIndex && validSlot(slot)) playInstrument(slot, index);
}

// Runs the list on one event; whatever the list does not take comes back to `context`. A key the
// list posted itself (Down while the pointer is dragged below it) comes back behind the hand-back
// that ended its run: the events still queued go behind this one and the one hand-back behind
// them all, or the list would meet the old hand-back before the key, again and again for ever.
void passToList(CEventContext& context, const Event& e) {
  std::vector<Event> rest;
  while (context.queued() > 0) {
    Event q;
    context.getEvent(q);
    if (q.target != kHandBackId) rest.push_back(q);
  }
  context.putEvent(e);
  for (const Event& q : rest) context.putEvent(q);
  Event handBack;
  handBack.target = kHandBackId;
  context.putEvent(handBack);
  instrumentList().box.run(90);
}

}  // namespace

int& playInstrumentOctave() {
  static int octave = 36;
  return octave;
}

void renameSong() {
  std::string name(song.songName, strnlen(song.songName, sizeof song.songName));
  if (name.size() > size_t(kNameLength)) name.resize(kNameLength);
  std::string edited = name;
  if (!textInputDialog(" Rename Song ", edited, kNameLength) || edited == name) return;
  setSongName(edited.substr(0, kNameLength));
}

void playInstrumentWindow() {
  InstrumentList& list = instrumentList();
  CEventContext context(CEventContext::kModal);
  CWindow window(0);
  window.setTitle(" Play Instrument ");
  window.open(22, 10, 60, 23);
  list.place(kListId, 23, 11, 36, 12);
  context.addRegion(kListId, 23, 11, 23 + 36 - 1, 11 + 12 - 1);
  context.addRegion(kListId + 1, 23 + 36, 11, 23 + 36, 11 + 12 - 1);
  list.box.draw();
  MidiNoteInput midi;
  for (;;) {
    Event e;
    context.getEvent(e);
    if (e.target == kHandBackId || e.kind == evMouseMove) continue;
    if (e.kind == evMidiNote) {
      playInstrumentOctave() = e.x / 12 * 12;
      playNote(e.x % 12 + 1);
      continue;
    }
    if (e.kind == evKey) {
      uint16_t k = e.x;
      if (k == key::kEscape) break;
      if (k == ' ') {
        stopInstrument();
        continue;
      }
      if (int octave = octaveOfKey(k); octave >= 0) {
        playInstrumentOctave() = octave;
        continue;
      }
      if (int note = noteKeyOf(k)) {
        playNote(note);
        notePreviewHeld(k);
        continue;
      }
    }
    // An empty list would hand every event straight back.
    if (list.box.count() == 0) continue;
    if (e.kind == evKey || e.target == kListId || e.target == kListId + 1) passToList(context, e);
  }
  stopInstrument();
  window.close();
  list.box.drawAgain();
}
