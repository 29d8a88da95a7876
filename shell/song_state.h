#pragma once
// The two pieces of state the song file commands keep for the whole run, and the question they
// ask before the song in memory is given up.
#include <string>

// Set by every change to the song; cleared by a successful Open and by Save.
extern bool songModified;
// The current file name (a path; empty when the song has no file).
extern std::string songFileName;

// True (go on) at once when the song has no unsaved changes. Otherwise asks whether to save it
// first: Cancel gives false (stop), Yes runs Save and gives true, No gives true.
bool askSaveChanges();
