#pragma once
// Module files told by their content: the formats korvan reads are recognised by the table of
// formats (formats/load.h); the signatures here name the formats it does not read, so that a
// refusal can say what the file is.
#include <cstddef>
#include <cstdint>

#include "formats/load.h"

// Bytes the signatures of foreign formats are looked for in (one at 1,464).
inline constexpr size_t kForeignRecognizeBytes = 1472;
// The name of a module or packed format korvan does not read, recognised by its signature
// ("XM", "IT", "MMDC", ...), or nullptr. Screamtracker's STX files carry "!Scream!" at 20 and
// "SCRM" at 60: those are named too.
const char* foreignFormatName(const uint8_t* head, size_t count);
