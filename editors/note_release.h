#pragma once
// Letting go of a note key ends what the key started (the KeyReleaseEndsNote setting): a preview
// stops, a note recorded in realtime gets a key-off at the play position. One note at a time: a
// new note key replaces the one held before, which then ends with the new note as ever.
#include <cstdint>

// A note key (the code as read) started a preview.
void notePreviewHeld(uint16_t key);
// A note key recorded a note in `channel` while the song plays.
void noteRecordingHeld(uint16_t key, int channel);
// Nothing is held any more (the preview or the recording ended another way).
void noteReleaseForget();
