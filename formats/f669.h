#pragma once
// Reader of eight-channel "if" / "JN" modules (669).
#include "formats/module_image.h"

namespace formats {

// Fills `image` from the bytes of a 669 file: kReadOk or kReadDamaged.
int parse669(ByteView file, ModuleImage& image);
// The command of a 669 cell in the tracker's effect set.
void convert669Command(uint8_t command, uint8_t value, TrackCell& cell);

}  // namespace formats
