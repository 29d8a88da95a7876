#include "editors/note_release.h"

#include "config/options.h"
#include "engine/model/song.h"
#include "engine/player.h"
#include "engine/sound_driver.h"
#include "platform/keyboard.h"

namespace {

struct Held {
  uint16_t noteKey = 0;  // the character the note was looked up by; 0 when nothing is held
  int channel = -1;      // the recording's channel; -1 for a preview
} gHeld;

// The character a key is looked up by in the note input string, as noteKeyByPosition gives it.
uint16_t lookedUpBy(uint16_t code, uint8_t byPosition) { return byPosition ? byPosition : code; }

void onRelease(uint16_t code, uint8_t byPosition) {
  if (!gHeld.noteKey || lookedUpBy(code, byPosition) != gHeld.noteKey) return;
  const Held held = gHeld;
  gHeld = {};
  if (held.channel < 0) {
    stopInstrument();
  } else if (soundOutputRunning()) {
    setCellAtPlayPosition(held.channel, kNoteKeyOff, -1, -1, -1, -1);
  }
}

void hold(uint16_t key, int channel) {
  if (!config::options.KeyReleaseEndsNote) return;
  platform::setKeyReleaseHandler(onRelease);
  gHeld = {platform::noteKeyByPosition(key), channel};
}

}  // namespace

void notePreviewHeld(uint16_t key) { hold(key, -1); }

void noteRecordingHeld(uint16_t key, int channel) { hold(key, channel); }

void noteReleaseForget() { gHeld = {}; }
