#pragma once
// The question the song file commands ask before the song in memory is given up.
#include "engine/model/song.h"  // songModified, songFileName

// True (go on) at once when the song has no unsaved changes. Otherwise asks whether to save it
// first: Cancel gives false (stop), Yes runs Save and gives true when the song was saved (false
// when the save failed or was cancelled), No gives true.
bool askSaveChanges();
