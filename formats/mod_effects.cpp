#include "formats/mod_effects.h"

#include "engine/model/effect_numbers.h"
#include "engine/model/song.h"

namespace {

// A period at or above the threshold of semitone j (after doubling into the lowest octave)
// is that semitone; the final 0 catches everything below B's threshold.
constexpr uint16_t kNoteThresholds[12] = {1696, 1602, 1512, 1430, 1346, 1272,
                                          1200, 1132, 1070, 1010, 954,  0};

// 8288 × 2^(finetune / 96) for finetune -8 … 7.
constexpr uint16_t kFinetuneRates[16] = {7823, 7880, 7937, 7994, 8052, 8110, 8169, 8228,
                                         8288, 8348, 8409, 8469, 8531, 8593, 8655, 8718};

// Volume slides keep the upward step in the high byte and the downward one in the low byte;
// MOD gives one of them, the upward one winning when both nibbles are set.
uint16_t slideParameter(uint8_t p) {
  return p < 16 ? p : static_cast<uint16_t>((p >> 4) * 256);
}

}  // namespace

ConvertedEffect convertModEffect(uint8_t effect, uint8_t p) {
  const uint8_t hi = p >> 4, lo = p & 15;
  auto fx = [](int e, int q) {
    return ConvertedEffect{static_cast<uint8_t>(e), static_cast<uint16_t>(q), 0};
  };
  switch (effect & 15) {
    case 0: return p == 0 ? fx(kFxNone, 0) : fx(kFxArpeggio, hi * 256 + lo);  // arpeggio
    case 1: return fx(kFxPortaUp, p * 8);
    case 2: return fx(kFxPortaDown, p * 8);
    case 3: return fx(kFxTonePorta, p * 8);
    case 4: return fx(kFxVibrato, hi * 256 + lo * 8);
    case 5: return fx(kFxTonePortaSlide, slideParameter(p));
    case 6: return fx(kFxVibratoSlide, slideParameter(p));
    case 7: return fx(kFxTremolo, hi * 256 + lo);
    case 8: return fx(kFxNoAction, p);  // passed on (panning)
    case 9: return fx(kFxSampleOffset, p * 16);
    case 10: return fx(kFxVolumeSlide, slideParameter(p));
    case 11: return fx(kFxPositionJump, p);
    case 12: return ConvertedEffect{0, 0, static_cast<uint8_t>((p > 64 ? 64 : p) + 1)};
    case 13: return fx(kFxPatternBreak, 10 * hi + lo);  // pattern break, decimal row
    case 14:
      switch (hi) {
        case 9: return fx(kFxMultiRetrigger, lo * 4096);  // retrigger
        case 10: return fx(kFxVolumeSlide, lo * 256 + 255);  // fine volume slide up
        case 11: return fx(kFxVolumeSlide, 65280 + lo);  // fine volume slide down
        default: return fx(kFxExtended, hi * 256 + lo);  // extended command
      }
    default: return p < 32 ? fx(kFxSpeed, p * 256) : fx(kFxTempo, p);  // speed or tempo
  }
}

uint8_t modPeriodToNote(uint16_t period) {
  if (period == 0) return 0;
  uint32_t doubled = period;
  int d = 0;
  while (doubled < 864) {
    doubled *= 2;
    ++d;
  }
  int j = 0;
  while (doubled < kNoteThresholds[j]) ++j;
  int note = j + 12 * d + 25;
  // Periods too short for the highest octave have no note, as in the S3M reader.
  return static_cast<uint8_t>(note > kHighestNote ? 0 : note);
}

uint16_t modFinetuneRate(uint8_t finetune) {
  return kFinetuneRates[(finetune + 8) & 15];
}
