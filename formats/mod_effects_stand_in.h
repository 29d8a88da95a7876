/*
 * Translates MOD effect and finetune nibbles into the tracker's numbers. The effect conversion
 * writes straight into an ImageCell, leaving its note and instrument alone, and the finetune
 * lookup supplies an instrument's c2Rate; they share no state.
 */
#pragma once
// Stand-in for the shared MOD effect conversion until the MOD reader's table is merged.
#include "formats/module_image.h"

namespace formats {

inline uint16_t modFinetuneRate(uint8_t finetune) {
  // Indexed by the raw nibble, so the negative finetunes fill the second half: 15 stands for -1
  // and gives 8228.
  static const uint16_t rates[16] = {8288, 8348, 8409, 8469, 8531, 8593, 8655, 8718,
                                     7823, 7880, 7937, 7994, 8052, 8110, 8169, 8228};
  return rates[finetune & 15];
}

inline void convertModEffect(uint8_t e, uint8_t p, ImageCell& cell) {
  const int x = p >> 4, y = p & 15;
  uint8_t fx = 0;
  uint16_t par = 0;
  switch (e) {
    case 0: if (p) { fx = 1; par = uint16_t(x * 256 + y); } break;
    case 1: fx = 2; par = uint16_t(p * 8); break;
    case 2: fx = 3; par = uint16_t(p * 8); break;
    case 3: fx = 4; par = uint16_t(p * 8); break;
    case 4: fx = 5; par = uint16_t(x * 256 + y * 8); break;
    case 5: fx = 6; par = uint16_t(p < 16 ? p : x * 256); break;
    case 6: fx = 7; par = uint16_t(p < 16 ? p : x * 256); break;
    case 7: fx = 8; par = uint16_t(x * 256 + y); break;
    case 8: fx = 9; par = p; break;
    case 9: fx = 10; par = uint16_t(p * 16); break;
    // The upward step goes into the high byte and wins when both nibbles are set: 0x35 gives 768,
    // 0x05 gives 5.
    case 10: fx = 11; par = uint16_t(p < 16 ? p : x * 256); break;
    case 11: fx = 12; par = p; break;
    // Volume 0 must become 1, as 0 means an empty column.
    case 12: cell.volume = uint8_t((p > 64 ? 64 : p) + 1); break;
    case 13: fx = 14; par = uint16_t(10 * x + y); break;
    case 14:
      if (x == 9) { fx = 22; par = uint16_t(y * 4096); }
      else if (x == 10) { fx = 11; par = uint16_t(y * 256 + 255); }
      else if (x == 11) { fx = 11; par = uint16_t(65280 + y); }
      else { fx = 15; par = uint16_t(x * 256 + y); }
      break;
    case 15: if (p < 32) { fx = 16; par = uint16_t(p * 256); } else { fx = 17; par = p; } break;
    default: break;
  }
  cell.effect = fx;
  cell.parameter = par;
}

}  // namespace formats
