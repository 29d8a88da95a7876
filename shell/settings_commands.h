#pragma once
// The Options menu's settings dialogs (sound, MIDI, video, directories), run with their changes
// taking effect at once.
void installSettingsCommands();
