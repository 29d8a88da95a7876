#pragma once
// Reader of "MTM" modules, whose patterns already name shared tracks.
#include "formats/module_image.h"

namespace formats {

// Fills `image` from the bytes of an MTM file: kReadOk or kReadDamaged.
int parseMtm(ByteView file, ModuleImage& image);
// The effect of an MTM cell (MOD effects plus the panning of E8x) in the tracker's effect set.
void convertMtmEffect(uint8_t effect, uint8_t parameter, TrackCell& cell);

}  // namespace formats
