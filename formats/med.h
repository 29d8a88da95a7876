#pragma once
// Reader of "MMD1" modules: a tree of structures linked by file offsets, blocks of any length.
#include "formats/module_image.h"

namespace formats {

// Fills `image` from the bytes of an MMD1 file: kReadOk or kReadDamaged.
int parseMed(ByteView file, ModuleImage& image);
// The command of an MMD1 cell in the tracker's effect set (may set the volume column).
void convertMedCommand(uint8_t command, uint8_t data, ImageCell& cell);

}  // namespace formats
