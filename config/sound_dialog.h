#pragma once
// The sound and MIDI settings dialogs: the driver files of KORVAN.INI with the device name each
// holds, the sample rate, the volume boost, mono output and the output buffer length; the MIDI
// driver and the sequencer port it listens to. With apply 1 (the tracker) a newly chosen driver
// is loaded at once and the other settings take effect; with apply 0 (the setup program) only
// the settings change. Neither dialog writes KORVAN.INI.
#include <string>

namespace config {

// Both return 0, or the code of a driver that failed to load (the setting keeps its new name).
int soundSettingsDialog(int apply);
int midiSettingsDialog(int apply);

// Reads the device name stored in a driver file (found as the driver loader finds it): up to 80
// bytes at the 16-bit offset at file offset 15 (sound) or 10 (MIDI). 0, or 1 when the file
// cannot be opened, 3 when its signature is wrong, 4 when it is too short or the offset points
// outside it.
int readDriverDeviceName(const std::string& file, bool midi, std::string& name);
// The back end a driver file names ("sdl", "wave", "rtmidi", …); empty when it cannot be read.
std::string driverBackEnd(const std::string& file, bool midi);

}  // namespace config
