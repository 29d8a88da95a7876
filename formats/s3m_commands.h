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
// The S3M tempo (32 to 255) at which a peer plays the ticks a second the player runs for
// `tempo`: the player keeps whole ticks, so 146 (58 ticks) is written 145.
uint8_t s3mTempoFor(uint16_t tempo);
// A channel's left and right levels as an S3M pan position, 0 (left) to 15 (right).
uint8_t s3mPanPosition(uint8_t left, uint8_t right);
// Writing: effects without an S3M counterpart come back as {0, 0}.
S3mCommand effectToS3mCommand(uint8_t effect, uint16_t parameter);

// A cell's effect as the player runs it, for a format whose commands remember their values
// otherwise: a parameter of 0 becomes the value the player remembers for that command on this
// channel (a portamento by 0 after one downwards slides down), "continue" and the numbers above
// 23 become the running effect again. Fed with the cells of one channel in playing order.
class EffectMemory {
 public:
  struct Effect {
    uint8_t effect;
    uint16_t parameter;
  };
  Effect resolve(uint8_t effect, uint16_t parameter);

 private:
  uint16_t arpeggio_ = 0, portaSpeed_ = 0, vibrato_ = 0, tremolo_ = 0, volumeSlide_ = 0;
  uint16_t tremor_ = 0, retrigger_ = 0;
  int32_t slide_ = 0;  // signed: up or down
  Effect running_{0, 0};
};
