#pragma once
// Where playback meets the song model: the model tells the player and the mixer what it frees,
// moves and changes through the table of engine/model/playback_notifications.h, which this
// installs. The sound routines install it when they start (pitchTableInit, loadSoundDriver), so
// that every program that plays has it before its first note; calling it again changes nothing.
void installPlaybackNotifications();
