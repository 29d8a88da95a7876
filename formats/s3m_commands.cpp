#include "formats/s3m_commands.h"

#include <algorithm>

#include "engine/model/effect_numbers.h"
#include "engine/model/song.h"

namespace {

// Indexed by S3M command (0 = none, 1 = A … 25 = Y): tracker effect number minus one, 255 for
// commands the tracker has no counterpart for. Reading indexes it, writing searches it.
constexpr uint8_t kCommandTable[26] = {255, 15, 11, 13, 10, 2,  1,   3,   4,   22,  0, 6,   5,
                                       255, 255, 9, 255, 21, 7, 14, 16, 255, 255, 255, 8, 255};

// Volume slide info x/y into the up-in-high-byte, down-in-low-byte parameter; 255 in one byte
// marks a fine slide by the other.
uint16_t slideFromInfo(uint8_t x, uint8_t y) {
  if (x == 0) return y;
  if (x == 15) return static_cast<uint16_t>(65280 + y);
  if (y == 0) return static_cast<uint16_t>(x * 256);
  if (y == 15) return static_cast<uint16_t>(x * 256 + 255);
  return static_cast<uint16_t>(x * 256 + y);
}

uint8_t slideToInfo(uint8_t X, uint8_t Y) {
  auto step = [](uint8_t v) { return v == 255 ? 15 : v >= 16 ? 14 : v; };
  return static_cast<uint8_t>(16 * step(X) + step(Y));
}

// The tracker's retrigger volume code: high byte = operation (1 subtract, 2 add, 3 multiply by
// the fraction high nibble / low nibble of the low byte).
uint16_t retriggerVolumeCode(uint8_t x) {
  switch (x) {
    case 0: case 8: return 0;
    case 6: return 803;   // × 2/3
    case 7: return 786;   // × 1/2
    case 14: return 818;  // × 3/2
    case 15: return 801;  // × 2
    default: return x < 8 ? 256 + (1 << (x - 1)) : 512 + (1 << (x - 9));
  }
}

uint8_t retriggerVolumeNibble(uint8_t X, uint8_t Y) {
  uint8_t m = X % 16;
  if (m == 0) return 0;
  if (m == 1 || m == 2) {
    uint8_t k = 0;
    while (k < 4 && (1u << k) < Y) ++k;
    return m == 1 ? k + 1 : k + 9;
  }
  if (m == 3 || m == 4) {
    if (Y == 0x23) return 6;
    if (Y == 0x32) return 14;
    return (Y >> 4) < (Y & 15) ? 7 : 15;
  }
  return m;
}

// S3M's S sub-commands are numbered differently from the tracker's extended ones (which
// follow MOD's E commands): S1 glissando, S2 finetune, S3 vibrato and S4 tremolo waveform,
// SB pattern loop; SC, SD and SE (cut, delay, pattern delay) agree. Taken as they stand, an S3M
// pattern loop would play as a fine volume slide. 255: no counterpart (filter, panning and the
// like), dropped.
constexpr uint8_t kSpecialToExtended[16] = {255, 3, 5, 4, 7, 255, 255, 255,
                                            255, 255, 255, 6, 12, 13, 14, 255};

// The tracker's extended sub-commands in S3M spelling: the S sub-command where S3M has one,
// the fine slides of E, F and D, and Q for a plain retrigger.
S3mCommand extendedToS3m(uint16_t q) {
  const uint8_t sub = (q >> 8) & 15, v = static_cast<uint8_t>(std::min(q & 255, 15));
  auto letter = [](char c) { return static_cast<uint8_t>(c - 'A' + 1); };
  switch (sub) {
    case 1: return {letter('F'), static_cast<uint8_t>(0xF0 | v)};
    case 2: return {letter('E'), static_cast<uint8_t>(0xF0 | v)};
    case 9: return {letter('Q'), v};
    case 10: return v ? S3mCommand{letter('D'), static_cast<uint8_t>(v << 4 | 15)} : S3mCommand{0, 0};
    case 11: return v ? S3mCommand{letter('D'), static_cast<uint8_t>(0xF0 | v)} : S3mCommand{0, 0};
    default:
      for (uint8_t x = 0; x < 16; ++x)
        if (kSpecialToExtended[x] == sub) return {letter('S'), static_cast<uint8_t>(x << 4 | v)};
      return {0, 0};
  }
}

}  // namespace

ConvertedEffect s3mCommandToEffect(uint8_t c, uint8_t p) {
  const uint8_t x = p >> 4, y = p & 15;
  auto fx = [](int e, int q) {
    return ConvertedEffect{static_cast<uint8_t>(e), static_cast<uint16_t>(q), 0};
  };
  switch (c) {
    case 1: return fx(16, p * 256);                           // A speed
    case 2: return fx(12, p);                                 // B jump
    case 3: return fx(14, 10 * x + y);                        // C break, the row in decimal digits
    case 4: return fx(11, slideFromInfo(x, y));               // D volume slide
    // E and F with Fx are fine slides (once, by x), with Ex extra fine ones (by x / 4).
    case 5:
      if (x == 15) return fx(15, 0x0200 + y);                 // E fine portamento down
      if (x == 14) return fx(15, 0x0200 + y / 4);
      return fx(3, p * 8);                                    // E portamento down
    case 6:
      if (x == 15) return fx(15, 0x0100 + y);                 // F fine portamento up
      if (x == 14) return fx(15, 0x0100 + y / 4);
      return fx(2, p * 8);                                    // F portamento up
    case 7: return fx(4, p * 8);                              // G tone portamento
    case 8: return fx(5, x * 256 + y * 8);                    // H vibrato
    case 9: return fx(23, x * 256 + y);                       // I tremor
    case 10: return fx(1, x * 256 + y);                       // J arpeggio
    case 11: return fx(7, slideFromInfo(x, y));               // K vibrato + slide
    case 12: return fx(6, slideFromInfo(x, y));               // L tone portamento + slide
    case 15: return fx(10, p * 16);                           // O sample offset
    case 17: return fx(22, y * 4096 + retriggerVolumeCode(x));  // Q retrigger
    case 18: return fx(8, x * 256 + y);                       // R tremolo
    case 19:                                                  // S special
      return kSpecialToExtended[x] == 255 ? fx(0, 0) : fx(15, kSpecialToExtended[x] * 256 + y);
    case 20: return fx(17, p);                                // T tempo
    case 24: return fx(9, p);                                 // X panning
    default: return fx(0, p);
  }
}

uint8_t s3mTempoFor(uint16_t tempo) {
  // The player runs whole ticks a second: tempo × 2 / 5, rounded.
  const uint32_t ticks = roundedQuotient(tempo * 2u, 5);
  return static_cast<uint8_t>(std::clamp<uint32_t>((ticks * 5 + 1) / 2, 32, 255));
}

uint8_t s3mPanPosition(uint8_t left, uint8_t right) {
  const unsigned sum = left + right;
  return static_cast<uint8_t>(sum ? (15u * right + sum / 2) / sum : 8);
}

S3mCommand effectToS3mCommand(uint8_t e, uint16_t q) {
  if (e == 0) return {0, 0};
  if (e == 15) return extendedToS3m(q);
  // Set panning (left level high, right level low) as S3M's pan position S8x.
  if (e == kFxPanning) return {19, static_cast<uint8_t>(0x80 | s3mPanPosition(q >> 8, q & 255))};
  const uint8_t* found = std::find(kCommandTable, kCommandTable + 26, static_cast<uint8_t>(e - 1));
  if (found == kCommandTable + 26) return {0, 0};
  const uint8_t command = static_cast<uint8_t>(found - kCommandTable);
  const uint8_t X = q >> 8, Y = q & 255;
  auto nibbles = [](unsigned hi, unsigned lo) {
    return static_cast<uint8_t>(16 * std::min(hi, 15u) + std::min(lo, 15u));
  };
  uint8_t info = 0;
  switch (e) {
    case 1: case 8: case 23: info = nibbles(X, Y); break;
    // Portamento speeds from 0xE0 on would read as fine slides: the fastest plain one is 0xDF.
    case 2: case 3: info = static_cast<uint8_t>(std::min(q / 8, 0xDF)); break;
    case 4: info = static_cast<uint8_t>(std::min(q / 8, 255)); break;
    case 5: info = nibbles(X, Y / 8u); break;
    case 6: case 7: case 11: info = slideToInfo(X, Y); break;
    case 10: info = static_cast<uint8_t>(std::min(q / 16, 255)); break;
    case 14: info = static_cast<uint8_t>(q < 64 ? (q / 10) * 16 + q % 10 : 0); break;  // decimal digits
    case 16: info = X; break;
    case 17: info = s3mTempoFor(q); break;
    case 22: info = static_cast<uint8_t>(16 * retriggerVolumeNibble(X, Y) + q / 4096); break;
    default: info = Y; break;  // 9 panning, 12 jump
  }
  return {command, info};
}

namespace {
// Speed and depth merged as the player merges them: a byte of 0 keeps the old one.
uint16_t mergeBytes(uint16_t old, uint16_t p) {
  return static_cast<uint16_t>(((p >> 8) ? (p & 0xFF00) : (old & 0xFF00)) | ((p & 0xFF) ? (p & 0xFF) : (old & 0xFF)));
}
}  // namespace

EffectMemory::Effect EffectMemory::resolve(uint8_t effect, uint16_t p) {
  // The effects whose running part goes on over the row's ticks; the rest end it.
  auto run = [&](Effect e) {
    running_ = e;
    return e;
  };
  switch (effect) {
    // With nothing remembered these do nothing audible; written with 0 a peer would take another
    // command's value.
    case kFxArpeggio:
      if (p) arpeggio_ = p;
      return run(arpeggio_ ? Effect{effect, arpeggio_} : Effect{kFxNone, 0});
    case kFxPortaUp:
    case kFxPortaDown:
      if (p) slide_ = effect == kFxPortaUp ? p : -int32_t(p);
      if (slide_ == 0) return run({kFxNone, 0});
      return run({slide_ > 0 ? kFxPortaUp : kFxPortaDown, static_cast<uint16_t>(slide_ > 0 ? slide_ : -slide_)});
    case kFxTonePorta:
      if (p) portaSpeed_ = p;
      return run({effect, portaSpeed_});
    case kFxVibrato:
      vibrato_ = mergeBytes(vibrato_, p);
      return run(vibrato_ & 0xFF ? Effect{effect, vibrato_} : Effect{kFxNone, 0});
    case kFxTremolo:
      tremolo_ = mergeBytes(tremolo_, p);
      return run(tremolo_ & 0xFF ? Effect{effect, tremolo_} : Effect{kFxNone, 0});
    case kFxTonePortaSlide:
    case kFxVibratoSlide:
    case kFxVolumeSlide: {
      if (p) volumeSlide_ = p;
      // Without a slide the portamento or the vibrato goes on alone.
      if (volumeSlide_ == 0 && effect == kFxTonePortaSlide) return run({kFxTonePorta, portaSpeed_});
      if (volumeSlide_ == 0 && effect == kFxVibratoSlide)
        return run(vibrato_ & 0xFF ? Effect{kFxVibrato, vibrato_} : Effect{kFxNone, 0});
      if (volumeSlide_ == 0) return run({kFxNone, 0});
      Effect e = run({effect, volumeSlide_});
      // A fine slide acts on its row only: nothing runs on after it.
      const bool fine = (volumeSlide_ & 0xFF) == 0xFF || (volumeSlide_ >> 8) == 0xFF;
      if (effect == kFxVolumeSlide && fine) running_ = {kFxNone, 0};
      return e;
    }
    case kFxMultiRetrigger:
      // The interval (high nibble) and the volume value (low byte) each keep the old one at 0.
      retrigger_ = static_cast<uint16_t>(((p & 0xF000) ? (p & 0xF000) : (retrigger_ & 0xF000)) | (p & 0x0F00) |
                                         ((p & 0xFF) ? (p & 0xFF) : (retrigger_ & 0xFF)));
      return run({effect, retrigger_});
    case kFxTremor:
      tremor_ = mergeBytes(tremor_, p);
      return run({effect, tremor_});
    case kFxPanningSlide:
      return run({effect, p});
    default:
      if (effect == kFxContinue || effect > kFxTremor) return running_;
      running_ = {kFxNone, 0};
      return {effect, p};
  }
}
