#pragma once
// The video settings dialog with its register picker, and the directories dialog. The four
// register values select nothing on this platform but are kept and saved; with apply 1 (the
// tracker) accepting the video dialog sets the 132-column mode again and the mouse options take
// effect at once; with apply 0 (the setup program) only the settings change.
#include <cstdint>

namespace config {

// Loads the program's own glyphs and colours after a mode set (the tracker's font set-up);
// nothing is loaded when none is set.
using FontLoader = void (*)();
void setFontLoader(FontLoader loader);

// Both return 0.
int videoSettingsDialog(int apply);
int directoriesDialog();

// The picker's chips, in list order, with their register values.
struct VideoChip {
  const char* name;
  uint16_t ax, bx, cx, dx;
};
inline constexpr VideoChip kVideoChips[] = {
    {"Standard VGA with VGAFIX.COM driver", 0x7F, 0x31, 0x33, 0x32},
    {"Tseng Labs ET4000", 0x24, 0, 0, 0},
    {"Trident 8900C or higher", 0x54, 0, 0, 0},
    {"ATI Mach32,Mach64", 0x33, 0, 0, 0},
    {"Spea/V7 Mirage", 0x54, 0, 0, 0},
    {"Spea/V7 VEGA", 0x20, 0, 0, 0},
    {"Paradise VGA", 0x55, 0, 0, 0},
    {"EIZO VGA", 0x24, 0, 0, 0},
};

// Runs the picker; true with the chosen chip's index, false when cancelled.
bool pickVideoRegisters(int& chip);

}  // namespace config
