/*
 * Builds each signed 8-bit point as a running sum of table deltas, wrapping: 127 plus 1 gives
 * -128.
 */
#include "formats/adpcm.h"

void decodeAdpcm(const uint8_t* table, const uint8_t* packed, uint32_t points, int8_t* out) {
  int8_t value = 0;
  for (uint32_t i = 0; i < points; ++i) {
    const uint8_t nibble = i % 2 == 0 ? packed[i / 2] & 15 : packed[i / 2] >> 4;
    value = static_cast<int8_t>(value + static_cast<int8_t>(table[nibble]));
    out[i] = value;
  }
}
