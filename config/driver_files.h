#pragma once
// The driver files korvan keeps with its data (beside the program, in the installed data folder),
// for a configuration whose driver lists were lost: the dialogs still offer what can be chosen.
#include <string>
#include <vector>

namespace config {

// The driver files of the kind the section lists (sound drivers for "SoundDrivers", MIDI drivers
// for "MidiDrivers", none for another section), known by their signature: names in alphabetical
// order, each once (the first folder that holds a name wins).
std::vector<std::string> installedDriverFiles(const char* section);

}  // namespace config
