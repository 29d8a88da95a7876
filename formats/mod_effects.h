#pragma once
// The conversion of MOD-style pattern data (Amiga periods, effect nibble + parameter byte) into
// the tracker's cells. Shared by every reader whose patterns carry MOD effects.
#include <cstdint>

struct ConvertedEffect {
  uint8_t effect;      // tracker effect number, 0 = none
  uint16_t parameter;  // 16-bit parameter in the tracker's layout
  uint8_t volume;      // volume column: 0 = none, else volume + 1
};

// MOD effect 0 … 15 with its parameter byte.
ConvertedEffect convertModEffect(uint8_t effect, uint8_t parameter);

// Amiga period to note number: 0 for period 0; 856 gives 37 (C of octave 3), 428 gives 49.
uint8_t modPeriodToNote(uint16_t period);

// c2Rate of a MOD finetune nibble (low 4 bits, signed -8 … 7); 8288 for finetune 0.
uint16_t modFinetuneRate(uint8_t finetune);
