#pragma once
// The four windows of the play screen below the track display: song information (with the five
// buttons), the level bars of the first eight channels, the oscilloscope of the output and the
// tempo. Each optional window can be switched off; it then stays on screen with a dimmed title.
#include <cstdint>

// The four frames with their fixed texts; titles dimmed for the windows switched off.
void drawPlayWindows();
// Recolours the title of one optional window after its switch changed.
void drawVolumeTitle();
void drawScopeTitle();
void drawTempoTitle();
// Song name, output device and sample rate.
void drawSongInformation();

// Left and right output levels of the first eight voices (0 for a silent or muted voice), as two digits
// and as bars of eight characters of eight units each.
void drawLevelBars();
// The scope block: the character codes 128..223 of the second set, whose glyphs drawScope fills.
void drawScopeBlock();
// The last 192 frames the driver has played, drawn into glyphs 128..223 of the second set; an
// empty picture while no output runs.
void drawScope();
// Speed and beats per minute: "~%2d~ at ~%3d~ bpm".
void drawTempo();

// What the windows show, for the tests: beats per minute of a tick rate, and the glyph codes of a
// level of 0..64 units as eight characters (left bars grow to the left).
int beatsPerMinute(int ticksPerSecond);
void levelBarGlyphs(int level, bool left, uint8_t out[8]);
