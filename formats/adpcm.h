#pragma once
// Samples packed as 4-bit deltas (MOD data starting with "ADPCM", S3M pack byte 4): a table of
// 16 signed deltas, then two points per byte, the low nibble first, each point the one before
// plus the delta its nibble picks (the first one starts from 0).
#include <cstdint>

inline constexpr uint32_t kAdpcmTableBytes = 16;

// Bytes the table and the nibbles of `points` points take.
inline uint32_t adpcmPackedBytes(uint32_t points) { return kAdpcmTableBytes + (points + 1) / 2; }

// `packed` holds (points + 1) / 2 bytes behind the 16-byte `table`; `out` gets signed points.
void decodeAdpcm(const uint8_t* table, const uint8_t* packed, uint32_t points, int8_t* out);
