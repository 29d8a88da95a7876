#pragma once
// Reader of "OKTASONG" modules: big-endian chunks, eight channels, patterns of any length.
#include "formats/module_image.h"

namespace formats {

// Fills `image` from the bytes of an OKT file: kReadOk or kReadDamaged.
int parseOkt(ByteView file, ModuleImage& image);
// The effect of an OKT cell in the tracker's effect set (may set the volume column).
void convertOktEffect(uint8_t effect, uint8_t data, TrackCell& cell);

}  // namespace formats
