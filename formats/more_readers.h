#pragma once
// Readers of the STM, MTM, 669, OKT and MMD1 formats, with the signature of the other readers:
// the open file in, 0, 2 (damaged, including every file that does not fit the song) or 128 out.
// Each reads the whole file itself, whatever the handle's position.
#include "platform/file.h"

int readStm(platform::FileHandle file);
int readMtm(platform::FileHandle file);
int read669(platform::FileHandle file);
int readOkt(platform::FileHandle file);
int readMed(platform::FileHandle file);
