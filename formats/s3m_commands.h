#pragma once
// S3M command letters (1 = A … 26 = Z) to and from the tracker's effect numbers.
#include <cstdint>

#include "formats/mod_effects.h"

// Reading: the volume field of the result is always 0.
ConvertedEffect s3mCommandToEffect(uint8_t command, uint8_t info);

struct S3mCommand {
  uint8_t command;  // 0 = none
  uint8_t info;
};
// Writing: effects without an S3M counterpart come back as {0, 0}.
S3mCommand effectToS3mCommand(uint8_t effect, uint16_t parameter);
