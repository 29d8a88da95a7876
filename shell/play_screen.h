#pragma once
// The play screen: the song plays while the track display follows it, with the information, level,
// scope and tempo windows, five mouse buttons, channel muting and pattern skipping. Full mode runs
// from the Song menu's Continue and Restart; the editing screen runs the embedded mode (no windows
// or buttons, unused keys to its track editor) for realtime recording.
#include <cstdint>
#include <vector>

#include "editors/play_screen_hook.h"

// Runs until Esc (playback stops) or an event the screen does not take (a menu click, a click
// elsewhere): that event goes back to the queue and the song plays on.
void playScreen(PlayScreenMode mode, EmbeddedKeyHandler keys = nullptr);

// The keys the play screen takes in its full mode (the help's list is checked against them).
std::vector<uint16_t> playScreenKeys();

// Continue (20), Restart (21), Rename (23), Play instrument (30), the track editor's way to the
// embedded play screen (editors/play_screen_hook.h) and what New and Open redraw.
void installPlayScreen();

// The desktop with the track display frame, the channel headings and the list frames; with a
// song also its tracks at the play position and the lists.
void drawSongViews(bool songLoaded);

// Rename: the name dialog " Rename Song " for the song name (at most 31 characters).
void renameSong();
// The " Play Instrument " window: the instrument list, note keys, the octave base (F1..F7, F10),
// Space stops the preview, MIDI notes while it is open.
void playInstrumentWindow();
// The octave base of the play instrument window, kept between uses (36 at start).
int& playInstrumentOctave();
