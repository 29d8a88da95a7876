#pragma once
// What the song model tells playback. The player and the mixer read the song from the audio
// callback and keep addresses into it (each voice's track and sample), so the model must tell
// them before it frees or moves what they hold and when what they were set up for changes. The
// model includes nothing of playback: playback installs this table when its sound routines start
// (installPlaybackNotifications in engine/playback.cpp). Until then every entry is empty and the
// model works on its own, as it does for the readers, the converters and the tests that never
// play.
//
// Main program only, never from the audio callback.
#include "engine/model/flat_heap.h"

struct PlaybackNotifications {
  // Before tracks or samples are freed or moved: the sound output stops when it runs (a song or
  // a preview alike). Stopping waits for the audio thread: never with the audio lock held.
  void (*stopOutput)() = nullptr;
  // Before a sample is freed: voices (and the preview) that play it fall silent, voices whose
  // instrument names it forget it. Takes the audio lock.
  void (*forgetSample)(FlatAddress sample) = nullptr;
  // The song was cleared: every voice falls silent.
  void (*silenceVoices)() = nullptr;
  // Track addresses or a pattern's track numbers changed: every voice takes the track of its
  // channel in the current pattern again. Takes the audio lock.
  void (*tracksChanged)() = nullptr;
  // The channel count changed: the voices that take part in mixing and their panning follow it.
  void (*channelsChanged)() = nullptr;
  // The song's panning changed: every voice takes its channel's panning, under the audio lock.
  void (*panningChanged)() = nullptr;
  // A new song begins: the player goes to its start.
  void (*songRestarted)() = nullptr;
};

// Installs a copy of `table`; a table of empty entries removes what was installed.
void setPlaybackNotifications(const PlaybackNotifications& table);
const PlaybackNotifications& playbackNotifications();
