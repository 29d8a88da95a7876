#pragma once
// The Instrument Settings dialog: the song's instrument list beside the volume, C-2 rate, loop
// and sample file name of the selected slot. It edits a working copy of all 65 headers and
// writes it into the song on Ok; a rename takes effect at once.
#include <cstdint>
#include <string>

// Runs the dialog on the slot where the instrument list stands; returns when it is closed.
// rcAccept (0) when closed with Ok, rcCancel (2) otherwise.
int instrumentSettingsDialog();

// The first character a sample file name must not hold, or 0 when the name is fine.
char illegalFileNameCharacter(const std::string& name);
