#pragma once
// Reader of four-channel "!Scream!" modules (STM).
#include "formats/module_image.h"

namespace formats {

// Fills `image` from the bytes of an STM file: kReadOk or kReadDamaged.
int parseStm(ByteView file, ModuleImage& image);
// The effect of an STM cell in the tracker's effect set.
void convertStmEffect(uint8_t effect, uint8_t parameter, TrackCell& cell);

}  // namespace formats
