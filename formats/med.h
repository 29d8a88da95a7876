#pragma once
// Reader of MED modules ("MMD0" to "MMD3"): a tree of structures linked by file offsets, blocks
// of any length.
#include "formats/module_image.h"

namespace formats {

// Fills `image` from the bytes of an MMD0 to MMD3 file: kReadOk or kReadDamaged.
int parseMed(ByteView file, ModuleImage& image);
// How the song counts time and volumes, from the song structure's flags: a tempo in beats per
// minute of `linesPerBeat` lines (BPM mode) or in MED's own units (33 = 50 ticks a second);
// volumes in hexadecimal or as two decimal digits.
struct MedSongMode {
  bool bpm = false;
  int linesPerBeat = 4;
  bool volumeHex = false;
  bool eightChannel = false;  // tempos 1 to 10 are the 8-channel mode's own steps
};
// A MED tempo value as the tracker's tempo (ticks a second × 5 / 2).
uint16_t medTempo(uint32_t value, const MedSongMode& mode);
// The command of a MED cell in the tracker's effect set (may set the volume column).
void convertMedCommand(uint8_t command, uint8_t data, TrackCell& cell, const MedSongMode& mode = {});

}  // namespace formats
