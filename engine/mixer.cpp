#include "engine/mixer.h"

#include <algorithm>
#include <array>
#include <utility>
#if defined(__x86_64__)
#include <immintrin.h>
#if __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#endif
#endif
#include <cstring>

#include "engine/player.h"
#include "engine/sound_driver.h"

namespace {

// Built by the compiler: a start-up filling 16,640 bytes would cost every run, a render of a
// fraction of a second included, more than its mixing.
struct VolumeTables {
  int8_t level[65][256];
};
constexpr VolumeTables makeVolumeTables() {
  VolumeTables t{};
  for (int level = 0; level <= 64; ++level)
    for (int b = 0; b < 256; ++b) {
      int s = b < 128 ? b : b - 255;
      t.level[level][b] = int8_t(s * level / 64);  // C++ division truncates toward zero
    }
  return t;
}
constexpr VolumeTables kVolumeTables = makeVolumeTables();

}  // namespace

const int8_t (&volumeTable)[65][256] = kVolumeTables.level;
MixVoice mixVoices[MAX_CHANNELS];
MixerState mixer;
PreviewVoice previewVoice;

namespace {

// Frames mixed at a time; a tick longer than this is mixed in several pieces.
constexpr uint32_t kChunk = 2048;

// The running sums of one chunk, a row per side. No voice adds more than 127 either way and no
// more than 16 voices play, so every sum fits 16 bits.
static_assert(MAX_CHANNELS * 127 <= INT16_MAX);
// A row is one 32-frame block longer than the chunk: the last block of a voice may store
// (unchanged) words past the chunk's end.
alignas(64) int16_t gLeft[kChunk + 32];
alignas(64) int16_t gRight[kChunk + 32];

// The plain inner loop: no end test (the caller has worked out how many frames remain before
// it), one byte fetch, a table lookup per side. The 48.16 position is carried as a whole byte
// offset and a fraction in the top 16 bits of a 32-bit word, so that one step is an addition whose
// carry goes straight into the offset (the same sum as the 48.16 addition, without the shift
// that would otherwise make the offset of every frame).
inline void mixRun(int16_t* left, int16_t* right, uint32_t frames, const uint8_t* base, uint64_t& position,
                   uint64_t step, const int8_t* leftTable, const int8_t* rightTable) {
  uint64_t at = position >> 16;
  uint32_t fraction = uint32_t(position) << 16;
  const uint32_t fractionStep = uint32_t(step) << 16;
  const uint64_t whole = step >> 16;
#pragma GCC unroll 8
  for (uint32_t i = 0; i < frames; ++i) {
    const uint8_t b = base[at];
    left[i] = int16_t(left[i] + leftTable[b]);
    right[i] = int16_t(right[i] + rightTable[b]);
    at += whole + __builtin_add_overflow(fraction, fractionStep, &fraction);
  }
  position = at << 16 | fraction >> 16;
}

// The runs of a voice: each up to and including the frame after which the position has reached
// the end, or the frames asked for when the end lies further. The division is made only when the
// end lies within them (a 64-bit division takes as long as a block or two, and most runs end at
// the tick's end, not the sample's); and the passes of a short loop differ from each other by a
// frame at most, so from the last pass's run a product or two finds the next without one.
struct RunFinder {
  uint64_t endFixed;
  uint64_t step;
  uint64_t lastRun = 0;  // of the last run that reached the end; 0 before the first
  inline uint32_t next(uint64_t position, uint32_t frames, bool& reachesEnd) {
    reachesEnd = true;
    if (position >= endFixed) return 1;
    const uint64_t distance = endFixed - position;
    // The end lies within these frames exactly when its distance is at most their steps.
    if (step == 0 || distance > uint64_t(frames) * step) {
      reachesEnd = false;
      return frames;
    }
    // The fewest frames whose steps cover the distance.
    uint64_t r = lastRun;
    const uint64_t covered = r * step;
    if (r != 0 && covered >= distance && covered - step < distance) {
    } else if (r != 0 && covered < distance && covered + step >= distance) {
      ++r;
    } else if (r > 1 && covered - step >= distance && covered - 2 * step < distance) {
      --r;
    } else {
      r = (distance + step - 1) / step;
    }
    lastRun = r;
    return uint32_t(r);
  }
};

// At the end: back to the loop start keeping the fraction (the overshoot is dropped), or silent.
inline void reachEnd(uint64_t& position, bool& active, int64_t loopStart) {
  if (loopStart >= 0)
    position = (uint64_t(loopStart) << 16) | (position & 0xFFFF);
  else
    active = false;
}
inline void reachEnd(MixVoice& v) { reachEnd(v.position, v.active, v.loopStart); }

// Blocks of 16 frames, for processors with 256-bit integer vectors. The block is cut into two or
// four windows of eight or four frames, each read by one 16-byte load; a byte shuffle then
// fetches the sixteen bytes. A window starts a fixed distance after the block's first byte: the
// whole part D of the step times the window's first frame, the rest r of that product going into
// the offsets. Every frame of a window must read a byte at most 15 past the window's start, so
// 65,535 + r + (frames per window − 1) × step stays below 16 × 65,536, with r at most 65,535;
// faster voices are mixed by the plain loop. The last frames of a run go through one block whose
// surplus frames add nothing; its loads then reach up to kBlockReach bytes past the sample's end
// (never used), and the memory regions are readable that far.
constexpr uint64_t kTwoWindowStepMax = 131072;   // eight frames a window: 2 bytes a frame
constexpr uint64_t kFourWindowStepMax = 305835;  // four frames a window: about 4.67
constexpr uint32_t kBlockReach = uint32_t((12 * kFourWindowStepMax) >> 16) + 16;
static_assert(platform::kReadSlack >= kBlockReach);
using VoiceMixer = void (*)(int16_t*, int16_t*, uint32_t, int);

#if defined(__x86_64__)
// A block's step in the block mixers, the position a whole byte offset and a fraction in the top
// 16 bits of a word: an add and an add with carry, written out, since the compiler's own form of
// the carry, once a loop holds two blocks, takes a flag into a register and adds it.
inline void stepBlock(uint32_t& fractionWord, uint64_t& at, uint32_t fractionStep, uint64_t whole) {
  asm("add %[fractionStep], %[fraction]\n\tadc %[whole], %[at]"
      : [fraction] "+r"(fractionWord), [at] "+r"(at)
      : [fractionStep] "r"(fractionStep), [whole] "r"(whole)
      : "cc");
}

// The C library has read the processor's features before the program starts; asking it costs a
// few loads. The compiler's own test would ask the processor again at start-up, about twenty
// CPUID instructions, each a trap to the hypervisor in a virtual machine (tens of microseconds
// of a render that lasts a few milliseconds). The 32-frame block mixer takes a block's bytes with
// one byte permute of 64 bytes (VBMI) and picks each frame's carry through a mask register (BW).
int processorVectorBits() {
#if __has_include(<sys/platform/x86.h>)
  const bool avx2 = CPU_FEATURE_ACTIVE(AVX2);
  const bool avx512 =
      CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512BW) && CPU_FEATURE_ACTIVE(AVX512_VBMI);
#else
  __builtin_cpu_init();
  const bool avx2 = __builtin_cpu_supports("avx2");
  const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                      __builtin_cpu_supports("avx512vbmi");
#endif
  return avx2 && avx512 ? 512 : avx2 ? 256 : 0;
}
const int kProcessorVectorBits = processorVectorBits();

// The widest vectors the mixer uses: the processor's, or fewer where the tests ask
// (setVectorBits). A plain variable, since it is asked for every voice of every chunk.
int gVectorBits = kProcessorVectorBits;

inline bool hasAvx2() { return gVectorBits >= 256; }
inline bool hasAvx512() { return gVectorBits >= 512; }

// The 16 bytes at low in lane 0 and those at high in lane 1.
__attribute__((target("avx2"))) inline __m256i laneWindows(const uint8_t* low, const uint8_t* high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// Frame i of a block reads the byte (f + q_i) ÷ 65,536 past its window's start, f being the
// block's fraction and q_i = (i − w) × step + r for the window's first frame w and its rest r. With
// q_i = 65,536 H_i + L_i that is H_i, or H_i + 1 where f + L_i carries: where f > ~L_i, a signed
// comparison once both sides have their top bit flipped. So each frame's shuffle control has two
// forms, picked by one comparison per block. Lane 0 holds frames 0-7 of the block, lane 1 frames
// 8-15; with four windows there are two shuffles, the first filling words 0-3 of each lane (windows
// at frames 0 and 8) and the second words 4-7 (frames 4 and 12), each clearing the others.
struct BlockShape {
  __m256i threshold;           // ~L_i with the top bit flipped
  __m256i first[2], second[2];  // shuffle controls without and with the carry
  uint32_t d4, d8, d12;         // window distances: the whole part of the step times 4, 8, 12
};

template <int Windows>
__attribute__((target("avx2"))) inline BlockShape blockShape(uint32_t step) {
  constexpr int kFrames = 16 / Windows;  // frames a window
  alignas(32) int16_t threshold[16], first[2][16], second[2][16];
  for (int i = 0; i < 16; ++i) {
    const uint32_t w = uint32_t(i / kFrames * kFrames);
    const uint32_t q = (uint32_t(i) - w) * step + ((w * step) & 0xFFFF);
    const uint16_t high = uint16_t(q >> 16), low = uint16_t(q);
    threshold[i] = int16_t(uint16_t(~low) ^ 0x8000);
    // Each byte lands in the high half of its word, the low half cleared; 0x8080 clears both.
    const bool inFirst = Windows == 2 || (i & 4) == 0;
    for (int carry = 0; carry < 2; ++carry) {
      const int16_t control = int16_t(uint16_t(((high + carry) << 8) | 0x80));
      first[carry][i] = inFirst ? control : int16_t(uint16_t(0x8080));
      second[carry][i] = inFirst ? int16_t(uint16_t(0x8080)) : control;
    }
  }
  BlockShape shape;
  shape.threshold = _mm256_load_si256(reinterpret_cast<const __m256i*>(threshold));
  for (int carry = 0; carry < 2; ++carry) {
    shape.first[carry] = _mm256_load_si256(reinterpret_cast<const __m256i*>(first[carry]));
    shape.second[carry] = _mm256_load_si256(reinterpret_cast<const __m256i*>(second[carry]));
  }
  shape.d4 = (4 * step) >> 16;
  shape.d8 = (8 * step) >> 16;
  shape.d12 = (12 * step) >> 16;
  return shape;
}

// The sixteen sample bytes of the block starting at p with the given fraction, sign-extended to
// words (bytes from 128 on still one below the value they stand for). The fraction comes with its
// top bit flipped in every word (flippedFraction).
__attribute__((target("avx2"))) inline __m256i flippedFraction(uint64_t position) {
  return _mm256_set1_epi16(int16_t(uint16_t(position ^ 0x8000)));
}
// Each window is read from its own start in the sample, so that a block's loads take the block's
// byte offset as the index of a base the block loop keeps in a register.
struct WindowStarts {
  const uint8_t* w0;
  const uint8_t* w8;
  const uint8_t* w4;
  const uint8_t* w12;
};
inline WindowStarts windowStarts(const uint8_t* base, const BlockShape& shape) {
  return {base, base + shape.d8, base + shape.d4, base + shape.d12};
}
template <int Windows>
__attribute__((target("avx2"))) inline __m256i blockBytes(const BlockShape& shape, const WindowStarts& starts,
                                                          uint64_t at, __m256i fraction) {
  const __m256i carries = _mm256_cmpgt_epi16(fraction, shape.threshold);
  __m256i bytes = _mm256_shuffle_epi8(laneWindows(starts.w0 + at, starts.w8 + at),
                                      _mm256_blendv_epi8(shape.first[0], shape.first[1], carries));
  if constexpr (Windows == 4)
    bytes = _mm256_or_si256(bytes, _mm256_shuffle_epi8(laneWindows(starts.w4 + at, starts.w12 + at),
                                                       _mm256_blendv_epi8(shape.second[0], shape.second[1], carries)));
  return _mm256_srai_epi16(bytes, 8);
}

// Adds the levels' shares of the bytes v to the sums at left and right. A byte v stands for s = v,
// or v + 1 when negative (b − 255 for b from 128: −128 sounds as −127, −1 as 0); s × L ÷ 64
// truncated toward zero is the sign of s times ⌊2|s| × 512L ÷ 65,536⌋, 512L at most 32,768 (an
// unsigned 16-bit factor). |s| is v itself, or its complement when negative; v has the sign of s
// wherever s is not 0, and where s is 0 the product is 0 anyway. Where no level is 64 (Wide
// false; a voice on one side only at 64 is the Whole case) the factor 1,024L fits 16 bits, and
// ⌊|s| × 1,024L ÷ 65,536⌋ is the same quotient without doubling |s| first.
__attribute__((target("avx2"))) inline void addTo(int16_t* sums, __m256i share) {
  __m256i* p = reinterpret_cast<__m256i*>(sums);
  _mm256_storeu_si256(p, _mm256_add_epi16(_mm256_loadu_si256(p), share));
}

// Sides: 1 left only, 2 right only, 3 both (a side at level 0 adds nothing).
// Whole: the one side mixed is at level 64, where the share is s itself.
// Wide: both sides mixed and one of them at level 64.
template <int Sides, bool Whole, bool Wide>
__attribute__((target("avx2"))) inline void addShares(int16_t* left, int16_t* right, __m256i v, __m256i leftFactor,
                                                      __m256i rightFactor) {
  if constexpr (Whole) {
    static_assert(Sides != 3);
    addTo(Sides == 1 ? left : right, _mm256_sub_epi16(v, _mm256_srai_epi16(v, 15)));
    return;
  }
  const __m256i magnitude = _mm256_xor_si256(v, _mm256_srai_epi16(v, 15));
  const __m256i scaled = Wide ? _mm256_add_epi16(magnitude, magnitude) : magnitude;
  if constexpr ((Sides & 1) != 0) addTo(left, _mm256_sign_epi16(_mm256_mulhi_epu16(scaled, leftFactor), v));
  if constexpr ((Sides & 2) != 0) addTo(right, _mm256_sign_epi16(_mm256_mulhi_epu16(scaled, rightFactor), v));
}
// The factor for level L: 512L where a level may be 64, else 1,024L (see addShares).
template <bool Wide>
__attribute__((target("avx2"))) inline __m256i levelFactor(uint8_t level) {
  return _mm256_set1_epi16(int16_t(uint16_t(level << (Wide ? 9 : 10))));
}

// A voice's frames in blocks: every run up to the end of the sample or loop, the loop wrap, and
// the next run, without returning (short loops make many runs).
// The shape of each voice's blocks, kept while its step stays (most notes hold it for many ticks).
struct KeptShape {
  BlockShape shape;
  uint64_t step = UINT64_MAX;
};
KeptShape gShapes[MAX_CHANNELS];

template <int Windows, int Sides, bool Whole, bool Wide = false>
__attribute__((target("avx2"))) void mixVoiceBlocks(int16_t* left, int16_t* right, uint32_t frames, int channel) {
  static_assert(Windows == 2 || Windows == 4);
  MixVoice& v = mixVoices[channel];
  const uint32_t step = uint32_t(v.step);
  const uint8_t* base = flatPointer(v.soundStart);
  KeptShape& kept = gShapes[channel];
  if (kept.step != v.step) {
    kept.shape = blockShape<Windows>(step);
    kept.step = v.step;
  }
  const BlockShape shape = kept.shape;
  const __m256i leftFactor = levelFactor<Wide>(v.leftLevel);
  const __m256i rightFactor = levelFactor<Wide>(v.rightLevel);
  const WindowStarts starts = windowStarts(base, shape);
  const uint64_t blockStep = 16 * uint64_t(step);
  const __m256i blockFraction = _mm256_set1_epi16(int16_t(uint16_t(blockStep)));
  const uint32_t blockFractionStep = uint32_t(blockStep) << 16;
  const uint64_t blockWhole = blockStep >> 16;
  // The two rows of sums lie a fixed distance apart: one pointer walks both.
  const ptrdiff_t rightOffset = right - left;
  static const int16_t kMasks[32] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  // The voice is carried in locals: the sums' vector stores may alias anything, and would
  // otherwise make every run read the voice back from memory. Short loops make many runs.
  uint64_t position = v.position;
  const uint64_t endFixed = uint64_t(v.end) << 16;
  const int64_t loopStart = v.loopStart;
  bool active = v.active;
  RunFinder runs{endFixed, step};
  while (frames > 0 && active) {
    bool reachesEnd;
    uint32_t run = runs.next(position, frames, reachesEnd);
    frames -= run;
    // A block's step is one 48.16 addition; the fraction's words follow it in a vector register
    // (adding modulo 65,536 keeps them equal to the low 16 bits, top bit flipped).
    __m256i fraction = flippedFraction(position);
    if (run >= 16) {
      // In the blocks the position is a whole byte offset and a fraction in the top 16 bits of a
      // word, as in mixRun: a block's step is an addition whose carry goes into the offset.
      uint64_t at = position >> 16;
      uint32_t fractionWord = uint32_t(position) << 16;
      int16_t* const stop = left + (run & ~15u);
      auto block = [&]() __attribute__((target("avx2"), always_inline)) {
        addShares<Sides, Whole, Wide>(left, left + rightOffset, blockBytes<Windows>(shape, starts, at, fraction),
                                      leftFactor, rightFactor);
        stepBlock(fractionWord, at, blockFractionStep, blockWhole);
        fraction = _mm256_add_epi16(fraction, blockFraction);
        left += 16;
      };
      // Two blocks a pass halve the loop's own count and test.
      if ((run & 16) != 0) block();
      while (left != stop) {
        block();
        block();
      }
      position = at << 16 | fractionWord >> 16;
      run &= 15;
    }
    if (run > 0) {
      const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kMasks + 16 - run));
      addShares<Sides, Whole, Wide>(
          left, left + rightOffset,
          _mm256_and_si256(blockBytes<Windows>(shape, starts, position >> 16, fraction), mask), leftFactor,
          rightFactor);
      position += uint64_t(run) * step;
      left += run;
    }
    if (reachesEnd) reachEnd(position, active, loopStart);
  }
  v.position = position;
  v.active = active;
}

template <int Windows>
VoiceMixer blockMixerFor(int leftLevel, int rightLevel) {
  if (leftLevel == 0) return rightLevel == 64 ? mixVoiceBlocks<Windows, 2, true> : mixVoiceBlocks<Windows, 2, false>;
  if (rightLevel == 0) return leftLevel == 64 ? mixVoiceBlocks<Windows, 1, true> : mixVoiceBlocks<Windows, 1, false>;
  const bool wide = leftLevel == 64 || rightLevel == 64;
  return wide ? mixVoiceBlocks<Windows, 3, false, true> : mixVoiceBlocks<Windows, 3, false>;
}

// Blocks of 32 frames, for processors with 512-bit vectors and byte permutes. Frame i of a block
// reads the byte (f + i × step) ÷ 65,536 past the block's first byte, f being the block's
// fraction: with i × step = 65,536 H_i + L_i that is H_i, or H_i + 1 where f + L_i carries, which
// is where f > ~L_i (an unsigned comparison into a mask, and a blend of two index vectors by it).
// Up to 2 bytes a frame it is at most ⌊(65,535 + 31 × 131,072) ÷ 65,536⌋ = 62: one 64-byte load
// holds every byte of a block, and one permute puts them into the high bytes of the frames' words,
// clearing the low bytes. The last frames of a run go into a block whose other frames the
// permute's mask clears as well (they add 0, or take the next run's bytes); its load reaches at
// most 63 bytes past the sample's end (never used).
constexpr uint64_t kWideBlockStepMax = 131072;
static_assert(((65535 + 31 * kWideBlockStepMax) >> 16) < 64);
static_assert(platform::kReadSlack >= 64);
constexpr __mmask64 kHighBytes = 0xAAAAAAAAAAAAAAAAull;

struct WideShape {
  __m512i threshold;   // ~L_i
  __m512i control[2];  // the permute's index H_i, and H_i + 1, in the high byte of each word
};
struct KeptWideShape {
  WideShape shape;
  uint64_t step = UINT64_MAX;
};
KeptWideShape gWideShapes[MAX_CHANNELS];

__attribute__((target("avx512f,avx512bw"))) WideShape wideShape(uint32_t step) {
  alignas(64) uint16_t threshold[32], control[2][32];
  for (uint32_t i = 0; i < 32; ++i) {
    const uint32_t q = i * step;
    threshold[i] = uint16_t(~q);
    for (uint32_t carry = 0; carry < 2; ++carry) control[carry][i] = uint16_t(((q >> 16) + carry) << 8);
  }
  WideShape shape;
  shape.threshold = _mm512_load_si512(threshold);
  shape.control[0] = _mm512_load_si512(control[0]);
  shape.control[1] = _mm512_load_si512(control[1]);
  return shape;
}

// The bytes of the block at p, each in the high byte of its frame's word; keep clears the frames
// past a run's end.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i wideBlockBytes(const WideShape& shape,
                                                                                     const uint8_t* p,
                                                                                     __m512i fraction,
                                                                                     __mmask64 keep) {
  const __mmask32 carries = _mm512_cmpgt_epu16_mask(fraction, shape.threshold);
  const __m512i index = _mm512_mask_blend_epi16(carries, shape.control[0], shape.control[1]);
  return _mm512_maskz_permutexvar_epi8(keep, index, _mm512_loadu_si512(p));
}

__attribute__((target("avx512f,avx512bw"))) inline void addToWide(int16_t* sums, __m512i share) {
  _mm512_store_si512(sums, _mm512_add_epi16(_mm512_load_si512(sums), share));
}

// The shares of the bytes w (the byte b in the high half of each word) as addShares makes them.
// Read as a signed word, w is 256 v for the signed byte v, and a signed high product by the factor
// 4L (which fits at every level, 64 included) is ⌊v × L ÷ 64⌋: the share where v is not negative.
// Where it is, s = v + 1 and the share is −⌊|s| × L ÷ 64⌋, which the same product gives of
// w + bias (levelBias): w + bias = −256|s| + c with 64,512 ≤ 4Lc < 65,536, so that the product
// −⌈(1,024|s|L − 4Lc) ÷ 65,536⌉ is −⌊1,024|s|L ÷ 65,536⌋, the remainder of that division being a
// multiple of 1,024 at most 64,512. No magnitude and no negation: a masked addition per side.
// Whole: s itself, the signed byte plus 1 where negative. A word w of 0 (a frame no run has
// filled) adds 0 either way.
template <int Sides, bool Whole>
__attribute__((target("avx512f,avx512bw"))) inline void addWideShares(int16_t* left, int16_t* right, __m512i w,
                                                                      __m512i leftFactor, __m512i rightFactor,
                                                                      __m512i leftBias, __m512i rightBias) {
  if constexpr (Whole) {
    static_assert(Sides != 3);
    const __m512i v = _mm512_srai_epi16(w, 8);
    addToWide(Sides == 1 ? left : right, _mm512_sub_epi16(v, _mm512_srai_epi16(v, 15)));
    return;
  }
  const __mmask32 negative = _mm512_movepi16_mask(w);
  auto share = [&](__m512i factor, __m512i bias) __attribute__((target("avx512f,avx512bw"), always_inline)) {
    return _mm512_mulhi_epi16(_mm512_mask_add_epi16(w, negative, w, bias), factor);
  };
  if constexpr ((Sides & 1) != 0) addToWide(left, share(leftFactor, leftBias));
  if constexpr ((Sides & 2) != 0) addToWide(right, share(rightFactor, rightBias));
}
// The bias of level L for addWideShares: 256 + c with c = ⌈16,128 ÷ L⌉, below 16,384 ÷ L since
// the two lie 256 ÷ L ≥ 4 apart. At level 0 the product is 0 whatever is added.
inline int16_t levelBias(uint8_t level) { return level == 0 ? 0 : int16_t(256 + (16128 + level - 1) / level); }

// The bytes of 64-bit mask words from bit 2 × from up to 2 × to (frames from..to−1), high bytes only.
inline __mmask64 frameBytes(uint32_t from, uint32_t to) {
  auto below = [](uint32_t frame) { return frame >= 32 ? ~uint64_t(0) : (uint64_t(1) << (2 * frame)) - 1; };
  return kHighBytes & below(to) & ~below(from);
}

// As mixVoiceBlocks, in blocks of 32 frames; but the blocks lie where the rows' own blocks of 32
// lie, and each is loaded and stored once whatever runs it holds. A run that ends inside a block
// leaves its bytes there, and the next run (after the loop wrap) fills the rest of the block from
// its own position, with the shape moved along by the frames already filled; the block's shares
// are added once it is full, or when the voice has no more frames. A block stored in part and
// loaded again at once by the next run, at another place, would make the load wait until the
// store had reached the cache, and short loops end a run in most chunks.
template <int Sides, bool Whole>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void mixVoiceWideBlocks(int16_t* left, int16_t* right,
                                                                              uint32_t frames, int channel) {
  MixVoice& v = mixVoices[channel];
  const uint32_t step = uint32_t(v.step);
  const uint8_t* base = flatPointer(v.soundStart);
  KeptWideShape& kept = gWideShapes[channel];
  if (kept.step != v.step) {
    kept.shape = wideShape(step);
    kept.step = v.step;
  }
  const WideShape shape = kept.shape;
  const __m512i leftFactor = _mm512_set1_epi16(int16_t(4 * v.leftLevel));
  const __m512i rightFactor = _mm512_set1_epi16(int16_t(4 * v.rightLevel));
  const __m512i leftBias = _mm512_set1_epi16(levelBias(v.leftLevel));
  const __m512i rightBias = _mm512_set1_epi16(levelBias(v.rightLevel));
  const uint64_t blockStep = 32 * uint64_t(step);
  const __m512i blockFraction = _mm512_set1_epi16(int16_t(uint16_t(blockStep)));
  const uint32_t blockFractionStep = uint32_t(blockStep) << 16;
  const uint64_t blockWhole = blockStep >> 16;
  const ptrdiff_t rightOffset = right - left;
  uint64_t position = v.position;
  const uint64_t endFixed = uint64_t(v.end) << 16;
  const int64_t loopStart = v.loopStart;
  bool active = v.active;
  RunFinder runs{endFixed, step};
  // The block at left as far as runs have filled it: its first `filled` frames' bytes.
  __m512i pending = _mm512_setzero_si512();
  uint32_t filled = 0;
  auto addBlock = [&](__m512i w) __attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) {
    addWideShares<Sides, Whole>(left, left + rightOffset, w, leftFactor, rightFactor, leftBias, rightBias);
    left += 32;
  };
  while (frames > 0 && active) {
    bool reachesEnd;
    uint32_t run = runs.next(position, frames, reachesEnd);
    frames -= run;
    __m512i fraction = _mm512_set1_epi16(int16_t(uint16_t(position)));
    if (filled != 0) {
      // Frame i of the block is frame i − filled of this run.
      const uint32_t take = std::min(run, 32 - filled);
      alignas(64) static constexpr uint16_t kFrames[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                           11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                                           22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
      const __m512i moved =
          _mm512_sub_epi16(_mm512_load_si512(kFrames), _mm512_set1_epi16(int16_t(uint16_t(filled))));
      WideShape along;
      along.threshold = _mm512_permutexvar_epi16(moved, shape.threshold);
      along.control[0] = _mm512_permutexvar_epi16(moved, shape.control[0]);
      along.control[1] = _mm512_permutexvar_epi16(moved, shape.control[1]);
      pending = _mm512_or_si512(pending, wideBlockBytes(along, base + (position >> 16), fraction,
                                                        frameBytes(filled, filled + take)));
      position += uint64_t(take) * step;
      run -= take;
      filled += take;
      if (filled == 32) {
        addBlock(pending);
        filled = 0;
      }
      fraction = _mm512_set1_epi16(int16_t(uint16_t(position)));
    }
    if (run >= 32) {
      uint64_t at = position >> 16;
      uint32_t fractionWord = uint32_t(position) << 16;
      int16_t* const stop = left + (run & ~31u);
      auto block = [&]() __attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) {
        addBlock(wideBlockBytes(shape, base + at, fraction, kHighBytes));
        stepBlock(fractionWord, at, blockFractionStep, blockWhole);
        fraction = _mm512_add_epi16(fraction, blockFraction);
      };
      if ((run & 32) != 0) block();
      while (left != stop) {
        block();
        block();
      }
      position = at << 16 | fractionWord >> 16;
      run &= 31;
    }
    if (run > 0) {
      pending = wideBlockBytes(shape, base + (position >> 16), fraction, frameBytes(0, run));
      filled = run;
      position += uint64_t(run) * step;
    }
    if (reachesEnd) reachEnd(position, active, loopStart);
  }
  // The frames past the last filled add 0 (to words past the chunk's end, at its last block).
  if (filled != 0) addBlock(pending);
  v.position = position;
  v.active = active;
}

VoiceMixer chooseBlockMixer(uint64_t step, int leftLevel, int rightLevel) {
  if (!hasAvx2()) return nullptr;
  if (step <= kWideBlockStepMax && hasAvx512()) {
    if (leftLevel == 0) return rightLevel == 64 ? mixVoiceWideBlocks<2, true> : mixVoiceWideBlocks<2, false>;
    if (rightLevel == 0) return leftLevel == 64 ? mixVoiceWideBlocks<1, true> : mixVoiceWideBlocks<1, false>;
    return mixVoiceWideBlocks<3, false>;
  }
  if (step <= kTwoWindowStepMax) return blockMixerFor<2>(leftLevel, rightLevel);
  if (step <= kFourWindowStepMax) return blockMixerFor<4>(leftLevel, rightLevel);
  return nullptr;
}
#else
VoiceMixer chooseBlockMixer(uint64_t, int, int) { return nullptr; }
#endif

// Out of line: its loop's registers would otherwise be saved and restored around the whole voice
// loop of mixChunk, the block mixers' voices included.
[[gnu::noinline]] void mixVoicePlain(int channel, uint32_t frames, bool silent) {
  MixVoice& v = mixVoices[channel];
  const uint8_t* base = flatPointer(v.soundStart);
  RunFinder runs{uint64_t(v.end) << 16, v.step};
  uint32_t done = 0;
  while (done < frames && v.active) {
    bool reachesEnd;
    const uint32_t run = runs.next(v.position, frames - done, reachesEnd);
    if (silent)
      v.position += uint64_t(run) * v.step;  // a muted voice still advances frame by frame
    else
      mixRun(gLeft + done, gRight + done, run, base, v.position, v.step, volumeTable[v.leftLevel],
             volumeTable[v.rightLevel]);
    done += run;
    if (reachesEnd) reachEnd(v);
  }
}

void mixVoice(int channel, uint32_t frames) {
  MixVoice& v = mixVoices[channel];
  const bool silent = !v.audible || (v.leftLevel == 0 && v.rightLevel == 0);
  if (!silent) {
    if (VoiceMixer blocks = chooseBlockMixer(v.step, v.leftLevel, v.rightLevel)) {
      blocks(gLeft, gRight, frames, channel);
      return;
    }
  } else {
    // A muted voice that reaches no end in these frames (most of them) only moves on.
    const uint64_t endFixed = uint64_t(v.end) << 16;
    if (v.position < endFixed && endFixed - v.position > uint64_t(frames) * v.step) {
      v.position += uint64_t(frames) * v.step;
      return;
    }
  }
  mixVoicePlain(channel, frames, silent);
}

inline uint8_t clampByte(int v) { return uint8_t(std::clamp(v, 0, 255)); }
inline void putWord(uint8_t*& d, int v) {
  int16_t w = int16_t(v);
  std::memcpy(d, &w, 2);
  d += 2;
}

// Writes value(0..count-1) as `Out` to d. The values are made in blocks of fixed length into a
// local array, a loop the compiler turns into vector code at any optimisation level, and the
// block is copied out whole; the few values after the last block are made one by one.
template <typename Out, typename Value>
inline void outputValues(uint32_t count, uint8_t* d, Value value) {
  constexpr uint32_t kBlock = 32 / sizeof(Out);
  uint32_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    Out w[kBlock];
    for (uint32_t j = 0; j < kBlock; ++j) w[j] = value(i + j);
    std::memcpy(d + i * sizeof(Out), w, sizeof w);
  }
  for (; i < count; ++i) {
    Out w = value(i);
    std::memcpy(d + i * sizeof(Out), &w, sizeof w);
  }
}
// The same for stereo frames: value(side, i) for the left (0) and right (1) side of frame i.
template <typename Out, typename Value>
inline void outputFrames(uint32_t frames, uint8_t* d, Value value) {
  outputValues<Out>(2 * frames, d, [=](uint32_t i) { return value(i & 1, i >> 1); });
}

// The four output stages, over the sums of n frames. Only the 8-bit mono stage applies the
// boost; the others scale by the channel count N and cannot overflow. They are instantiated for
// every N, so that the division (truncating toward zero, as written) becomes shifts or a
// multiplication by the compiler; a 16-bit value keeps only its low 16 bits, as a 16-bit register
// would. 8-bit frames are unsigned bytes centred at 128; 16-bit frames are the signed words every
// back end and file takes, centred at 0, so that silence is 0 there (a constant +128 in every
// word would be heard by nobody but shows in every render and stem of a silent channel).
// A stage returns how many of the first frames' sums it has cleared as it read them.
using OutputStage = uint32_t (*)(uint32_t, uint8_t*);
template <int N>
uint32_t stage16Mono(uint32_t n, uint8_t* d) {
  outputValues<int16_t>(n, d, [](uint32_t i) { return int16_t((gLeft[i] + gRight[i]) * 128 / N); });
  return 0;
}
#if defined(__SSE2__)
// The sums of eight frames of one side, × 256 ÷ N, as 16-bit words: exact while the value
// fits 16 bits (the caller knows). For a power of two the quotient is a product. Otherwise it is a
// single-precision division: |x × 256| < 2²⁰ is exact as a float, a quotient that is a whole
// number comes out exact, and any other lies at least 1/N from one while the division is off by
// at most half a unit in the last place (1/64 below 2¹⁹), so truncating gives the integer quotient.
template <int N>
inline __m128i scaledSide(const int16_t* sums) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums));
  if constexpr ((N & (N - 1)) == 0) {
    return _mm_mullo_epi16(x, _mm_set1_epi16(256 / N));
  } else {
    const __m128 n = _mm_set1_ps(float(N));
    auto quotient = [&](__m128i words) {  // words: the sums in the high halves
      __m128 a = _mm_cvtepi32_ps(_mm_srai_epi32(words, 8));
      return _mm_cvttps_epi32(_mm_div_ps(a, n));
    };
    return _mm_packs_epi32(quotient(_mm_unpacklo_epi16(_mm_setzero_si128(), x)),
                           quotient(_mm_unpackhi_epi16(_mm_setzero_si128(), x)));
  }
}
#endif

#if defined(__x86_64__)
// The sums of sixteen frames of one side × Scale ÷ N, truncated toward zero, as 16-bit words.
// Scale ÷ N = A + F with A whole; F is taken as B ÷ 65,536 rounded up, B below 65,536. Then
// ⌊|x| × A + |x| × B ÷ 65,536⌋ is at least the true ⌊|x| × Scale ÷ N⌋ and at most |x| ÷ 65,536
// above the true value, whose fraction is a multiple of 1/N at most 1 − 1/N: the same whole
// number while |x| ÷ 65,536 < 1/N. For the 16-bit stages (Scale 256) the sums are at most 127 × N
// either way (no more voices than channels), so |x| × A stays below 32,768 and the excess below
// 1/32; for the 8-bit stereo stage (Scale 4) every sum is at most 16 × 127, |x| × A at most 8,128
// and the excess below 1/32 again.
template <int Scale, int N>
__attribute__((target("avx2"))) inline __m256i scaledSide(const int16_t* sums) {
  constexpr int kWhole = Scale / N;
  constexpr uint32_t kFraction = uint32_t((65536u * uint32_t(Scale % N) + N - 1) / N);
  static_assert(kFraction < 65536);
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums));
  if constexpr (kFraction == 0) {
    return _mm256_mullo_epi16(x, _mm256_set1_epi16(kWhole));
  } else {
    const __m256i magnitude = _mm256_abs_epi16(x);
    const __m256i quotient =
        _mm256_add_epi16(_mm256_mullo_epi16(magnitude, _mm256_set1_epi16(kWhole)),
                         _mm256_mulhi_epu16(magnitude, _mm256_set1_epi16(int16_t(uint16_t(kFraction)))));
    return _mm256_sign_epi16(quotient, x);
  }
}
// Sixteen frames at a time, the two sides interleaved into 64 bytes, the sums cleared behind;
// returns the frames done.
// From frame `from` on (a multiple of 16), up to the last whole block of n; d is frame 0's output.
template <int N>
__attribute__((target("avx2"))) uint32_t stage16StereoAvx2(uint32_t from, uint32_t n, uint8_t* d) {
  // One 64-bit frame index serves the sums (two bytes a frame) and the output (four), so that the
  // loop keeps no pointer of its own for either.
  const size_t blocks = n & ~15u;
  for (size_t i = from; i < blocks; i += 16) {
    const __m256i l = scaledSide<256, N>(gLeft + i), r = scaledSide<256, N>(gRight + i);
    _mm256_store_si256(reinterpret_cast<__m256i*>(gLeft + i), _mm256_setzero_si256());
    _mm256_store_si256(reinterpret_cast<__m256i*>(gRight + i), _mm256_setzero_si256());
    // Within each lane: frames 0-3 and 4-7 (8-11 and 12-15 in lane 1).
    const __m256i low = _mm256_unpacklo_epi16(l, r), high = _mm256_unpackhi_epi16(l, r);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i), _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i + 32), _mm256_permute2x128_si256(low, high, 0x31));
  }
  return uint32_t(blocks);
}

// As scaledSide, for 32 frames; the quotient takes the sums' signs through a mask.
template <int Scale, int N>
__attribute__((target("avx512f,avx512bw"))) inline __m512i scaledSideWide(const int16_t* sums) {
  constexpr int kWhole = Scale / N;
  constexpr uint32_t kFraction = uint32_t((65536u * uint32_t(Scale % N) + N - 1) / N);
  const __m512i x = _mm512_loadu_si512(sums);
  if constexpr (kFraction == 0) {
    return _mm512_mullo_epi16(x, _mm512_set1_epi16(kWhole));
  } else {
    const __m512i magnitude = _mm512_abs_epi16(x);
    const __m512i quotient =
        _mm512_add_epi16(_mm512_mullo_epi16(magnitude, _mm512_set1_epi16(kWhole)),
                         _mm512_mulhi_epu16(magnitude, _mm512_set1_epi16(int16_t(uint16_t(kFraction)))));
    return _mm512_mask_sub_epi16(quotient, _mm512_movepi16_mask(x), _mm512_setzero_si512(), quotient);
  }
}
// Thirty-two frames at a time, each side's words put in turn by one two-source permute per 64
// bytes of output; returns the frames done.
template <int N>
__attribute__((target("avx512f,avx512bw"))) uint32_t stage16StereoAvx512(uint32_t n, uint8_t* d) {
  alignas(64) int16_t order[2][32];
  for (int j = 0; j < 32; ++j) {
    order[0][j] = int16_t((j & 1) * 32 + j / 2);
    order[1][j] = int16_t((j & 1) * 32 + 16 + j / 2);
  }
  const __m512i first = _mm512_load_si512(order[0]), second = _mm512_load_si512(order[1]);
  const size_t blocks = n & ~31u;
  for (size_t i = 0; i < blocks; i += 32) {
    const __m512i l = scaledSideWide<256, N>(gLeft + i), r = scaledSideWide<256, N>(gRight + i);
    _mm512_store_si512(gLeft + i, _mm512_setzero_si512());
    _mm512_store_si512(gRight + i, _mm512_setzero_si512());
    _mm512_storeu_si512(d + 4 * i, _mm512_permutex2var_epi16(l, first, r));
    _mm512_storeu_si512(d + 4 * i + 64, _mm512_permutex2var_epi16(l, second, r));
  }
  return uint32_t(blocks);
}

// The 8-bit stages sixteen frames at a time, the sums cleared behind; an unsigned saturating pack
// is the limit to 0..255. Return the frames done.
template <int N>
__attribute__((target("avx2"))) uint32_t stage8StereoAvx2(uint32_t n, uint8_t* d) {
  const __m256i offset = _mm256_set1_epi16(128);
  uint32_t i = 0;
  for (; i + 16 <= n; i += 16, d += 32) {
    const __m256i l = _mm256_add_epi16(scaledSide<4, N>(gLeft + i), offset);
    const __m256i r = _mm256_add_epi16(scaledSide<4, N>(gRight + i), offset);
    _mm256_store_si256(reinterpret_cast<__m256i*>(gLeft + i), _mm256_setzero_si256());
    _mm256_store_si256(reinterpret_cast<__m256i*>(gRight + i), _mm256_setzero_si256());
    // Lane 0 packs frames 0-3 and 4-7, lane 1 frames 8-11 and 12-15: the frames in order.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                        _mm256_packus_epi16(_mm256_unpacklo_epi16(l, r), _mm256_unpackhi_epi16(l, r)));
  }
  return i;
}
// (L + R) × boost is at most 4,064 × 256 either way: the 32-bit products are made of their low and
// high halves, shifted down 7 (rounding down) and packed back to words, which they then fit.
__attribute__((target("avx2"))) uint32_t stage8MonoAvx2(uint32_t n, uint8_t* d) {
  const __m256i boost = _mm256_set1_epi16(int16_t(mixer.boost));
  const __m256i offset = _mm256_set1_epi16(128);
  uint32_t i = 0;
  for (; i + 16 <= n; i += 16, d += 16) {
    __m256i* left = reinterpret_cast<__m256i*>(gLeft + i);
    __m256i* right = reinterpret_cast<__m256i*>(gRight + i);
    const __m256i lr = _mm256_add_epi16(_mm256_load_si256(left), _mm256_load_si256(right));
    _mm256_store_si256(left, _mm256_setzero_si256());
    _mm256_store_si256(right, _mm256_setzero_si256());
    const __m256i low = _mm256_mullo_epi16(lr, boost), high = _mm256_mulhi_epi16(lr, boost);
    const __m256i first = _mm256_srai_epi32(_mm256_unpacklo_epi16(low, high), 7);
    const __m256i second = _mm256_srai_epi32(_mm256_unpackhi_epi16(low, high), 7);
    const __m256i words = _mm256_add_epi16(_mm256_packs_epi32(first, second), offset);
    // The bytes of lane 0 (frames 0-7) and lane 1 (frames 8-15) land in quarters 0 and 2.
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(bytes));
  }
  return i;
}
#endif

uint32_t stage8Mono(uint32_t n, uint8_t* d) {
  uint32_t i = 0;
#if defined(__x86_64__)
  if (hasAvx2()) i = stage8MonoAvx2(n, d);
#endif
  const int boost = mixer.boost;
  const int16_t* left = gLeft + i;
  const int16_t* right = gRight + i;
  outputValues<uint8_t>(n - i, d + i, [=](uint32_t j) {
    int lr = left[j] + right[j];
    return clampByte(((lr * boost) >> 7) + 128);  // >> 7 rounds down
  });
  return i;
}
template <int N>
uint32_t stage8Stereo(uint32_t n, uint8_t* d) {
  uint32_t i = 0;
#if defined(__x86_64__)
  if (hasAvx2()) i = stage8StereoAvx2<N>(n, d);
#endif
  const int16_t* left = gLeft + i;
  const int16_t* right = gRight + i;
  outputFrames<uint8_t>(n - i, d + 2 * i,
                        [=](int side, uint32_t j) { return clampByte((side ? right[j] : left[j]) * 4 / N + 128); });
  return i;
}

template <int N>
uint32_t stage16Stereo(uint32_t n, uint8_t* d) {
  uint32_t i = 0, cleared = 0;
#if defined(__SSE2__)
  // With no more voices than channels every value lies inside 16 bits (at most 127 × N × 256 ÷ N
  // either way); the two sides are interleaved eight frames at a time.
  if (mixer.armedVoices <= N) {
#if defined(__x86_64__)
    if (hasAvx2()) {
      const uint32_t wide = hasAvx512() ? stage16StereoAvx512<N>(n, d) : 0;
      i = cleared = stage16StereoAvx2<N>(wide, n, d);
      d += 4 * i;
    }
#endif
    for (; i + 8 <= n; i += 8, d += 32) {
      const __m128i l = scaledSide<N>(gLeft + i), r = scaledSide<N>(gRight + i);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi16(l, r));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_unpackhi_epi16(l, r));
    }
  }
#endif
  const int16_t* left = gLeft + i;
  const int16_t* right = gRight + i;
  outputFrames<int16_t>(n - i, d, [=](int side, uint32_t j) { return int16_t((side ? right[j] : left[j]) * 256 / N); });
  return cleared;
}

// Stage by format (stereo + 2 × 16-bit) and channel count 1..16.
template <int N>
constexpr OutputStage kMonoStage = stage8Mono;  // the boost, not N, scales 8-bit mono
template <int... K>
constexpr auto makeStages(std::integer_sequence<int, K...>) {
  using Row = std::array<OutputStage, MAX_CHANNELS>;
  return std::array<Row, 4>{Row{kMonoStage<K>...}, Row{stage8Stereo<K + 1>...}, Row{stage16Mono<K + 1>...},
                            Row{stage16Stereo<K + 1>...}};
}
constexpr auto kStages = makeStages(std::make_integer_sequence<int, MAX_CHANNELS>{});

int gFormat = 3;
uint32_t gFrameBytes = 4;

// The sums are all 0 when a chunk starts: they are cleared after the output stage has read them
// (the stage may clear them itself as it goes). A block that reaches past the chunk's end adds 0
// there.
void mixChunk(uint8_t* destination, uint32_t frames) {
  const int armed = mixer.armedVoices;  // no voice's mixing changes it
  for (int c = 0; c < armed; ++c)
    if (mixVoices[c].active) mixVoice(c, frames);
  // A song without channels (a cleared one) divides by 1.
  const int channels = std::clamp<int>(song.channelCount, 1, MAX_CHANNELS);
  const uint32_t cleared = kStages[gFormat][channels - 1](frames, destination);
  if (frames - cleared <= 16) {
    // The few sums a vector stage leaves: one block's worth of stores of a fixed length, which
    // the compiler makes without a call. The words past the chunk's end are 0 already, and a row
    // has a block's room behind its last frame.
    std::memset(gLeft + cleared, 0, 16 * sizeof gLeft[0]);
    std::memset(gRight + cleared, 0, 16 * sizeof gRight[0]);
  } else {
    std::memset(gLeft + cleared, 0, (frames - cleared) * sizeof gLeft[0]);
    std::memset(gRight + cleared, 0, (frames - cleared) * sizeof gRight[0]);
  }
}

uint64_t loopOffset(FlatAddress sampleStart, FlatAddress endAddress, FlatAddress loopStartAddress,
                    int64_t& loopStart) {
  uint32_t end = endAddress > sampleStart ? endAddress - sampleStart : 0;
  loopStart = loopStartAddress == kNoLoop || loopStartAddress < sampleStart ? -1 : int64_t(loopStartAddress - sampleStart);
  // A loop that starts at or past its end would spin on one frame and read the byte behind the
  // loop: it is played as no loop.
  if (loopStart >= int64_t(end)) loopStart = -1;
  return end;
}

}  // namespace

FlatAddress voicePosition(int channel) {
  if (channel < 0 || channel >= MAX_CHANNELS) return 0;
  const MixVoice& v = mixVoices[channel];
  return v.soundStart ? v.soundStart + uint32_t(v.position >> 16) : 0;
}

void startTick() {
  mixer.tickFramesLeft = std::max<uint32_t>(player.samplesPerTick, 1);
  playerTick();
}

void mixFrames(uint8_t* destination, uint32_t frames) {
  while (frames > 0) {
    if (mixer.tickFramesLeft == 0) startTick();
    uint32_t n = std::min({frames, mixer.tickFramesLeft, kChunk});
    mixChunk(destination, n);
    destination += n * gFrameBytes;
    frames -= n;
    mixer.tickFramesLeft -= n;
  }
}

void mixCallback() {
  outputBuffers.current ^= 1;
  FlatAddress buffer = outputBuffers.buffer[outputBuffers.current];
  if (buffer == 0) return;
  mixFrames(flatPointer(buffer), outputBuffers.frames);
}

void previewFrames(uint8_t* d, uint32_t frames) {
  PreviewVoice& v = previewVoice;
  const int8_t* table = volumeTable[std::min<uint8_t>(v.volume, 64)];
  for (uint32_t i = 0; i < frames; ++i) {
    int8_t out = 0;
    if (v.playing) {
      uint32_t at = uint32_t(v.position >> 16);
      int s0 = int8_t(v.sample[at]);
      // The byte after the last one is the loop start's, or, without a loop, the last byte again.
      int s1 = at + 1 < v.end ? int8_t(v.sample[at + 1]) : v.loopStart >= 0 ? int8_t(v.sample[v.loopStart]) : s0;
      int h = int(v.position >> 8) & 255;
      int value = s0 + (((s1 - s0) * h) >> 8);  // >> 8 rounds down
      out = table[uint8_t(value)];
      v.position += v.step;
      if ((v.position >> 16) >= v.end) {
        if (v.loopStart >= 0)
          v.position = (uint64_t(v.loopStart) << 16) | (v.position & 0xFFFF);
        else
          v.playing = false;
      }
    }
    // 8-bit frames are unsigned bytes; 16-bit frames carry the signed byte in both halves, so
    // that they are signed words like the main mixer's and silence is 0.
    uint8_t unsignedByte = uint8_t(out + 128);
    int word = int16_t(uint16_t(uint8_t(out) * 257));
    if (!mixer.bits16) {
      *d++ = unsignedByte;
      if (mixer.stereo) *d++ = unsignedByte;
    } else {
      putWord(d, word);
      if (mixer.stereo) putWord(d, word);
    }
  }
}

void previewCallback() {
  outputBuffers.current ^= 1;
  FlatAddress buffer = outputBuffers.buffer[outputBuffers.current];
  if (buffer == 0) return;
  previewFrames(flatPointer(buffer), outputBuffers.frames);
}

void setVectorBits(int widest) {
#if defined(__x86_64__)
  gVectorBits = std::min(widest >= 512 ? 512 : widest >= 256 ? 256 : 0, kProcessorVectorBits);
#else
  (void)widest;
#endif
}

void armVoices(int channels) {
  channels = std::clamp(channels, 0, MAX_CHANNELS);
  mixer.armedVoices = uint8_t(channels);
  for (int c = channels; c < MAX_CHANNELS; ++c) mixVoices[c].active = false;
}

void selectOutputStage(bool stereo, bool bits16) {
  mixer.stereo = stereo;
  mixer.bits16 = bits16;
  gFormat = (stereo ? 1 : 0) + (bits16 ? 2 : 0);
  gFrameBytes = (stereo ? 2 : 1) * (bits16 ? 2 : 1);
}

uint32_t outputFrameBytes() { return gFrameBytes; }

void setBoost(int boost) { mixer.boost = uint16_t(std::clamp(boost, 4, 256)); }

void applyPanning(bool mono) {
  song.monoOutput = mono ? 1 : 0;
  for (int c = 0; c < MAX_CHANNELS; ++c) {
    Voice& v = voices[c];
    v.panLeft = mono ? 64 : std::min<uint8_t>(song.panning[c].left, 64);
    v.panRight = mono ? 64 : std::min<uint8_t>(song.panning[c].right, 64);
    voiceSetLevels(c, uint8_t(v.volume * v.panLeft / 64), uint8_t(v.volume * v.panRight / 64));
  }
}

void silenceVoices() {
  for (MixVoice& v : mixVoices) v.active = false;
}

void forgetSample(FlatAddress sample) {
  AudioLock lock;
  for (int c = 0; c < MAX_CHANNELS; ++c) {
    if (mixVoices[c].soundStart == sample) mixVoices[c].active = false;
    Voice& v = voices[c];
    if (v.sampleStart == sample) {
      v.sampleStart = 0;
      v.endAddress = 0;
      v.loopStartAddress = kNoLoop;
    }
  }
  if (previewVoice.playing && previewVoice.sample == flatPointer(sample)) previewVoice.playing = false;
}

void voiceStartSound(int channel, FlatAddress sampleStart, uint32_t offset, FlatAddress endAddress,
                     FlatAddress loopStartAddress) {
  MixVoice& v = mixVoices[channel];
  if (sampleStart == 0) {
    v.active = false;
    return;
  }
  v.soundStart = sampleStart;
  v.end = uint32_t(loopOffset(sampleStart, endAddress, loopStartAddress, v.loopStart));
  if (offset >= v.end) {
    // Starting past the end (a sample offset beyond the sample): a looped sample plays its loop,
    // any other stays silent instead of reading bytes that are not its own.
    if (v.loopStart < 0) {
      v.active = false;
      return;
    }
    offset = uint32_t(v.loopStart);
  }
  v.position = uint64_t(offset) << 16;
  v.active = true;
}

void voiceChangeInstrument(int channel, FlatAddress sampleStart, FlatAddress endAddress,
                           FlatAddress loopStartAddress) {
  MixVoice& v = mixVoices[channel];
  if (!v.active || v.soundStart != sampleStart || sampleStart == 0) return;
  v.end = uint32_t(loopOffset(sampleStart, endAddress, loopStartAddress, v.loopStart));
}

void voiceMoveSound(int channel, int32_t bytes) {
  MixVoice& v = mixVoices[channel];
  if (!v.active) return;
  int64_t at = int64_t(v.position >> 16) + bytes;
  uint64_t fraction = v.position & 0xFFFF;
  if (at < 0) at = 0;  // a move before the start stops at the first byte
  if (at >= int64_t(v.end)) {
    if (v.loopStart < 0) {
      v.active = false;
      return;
    }
    at = v.loopStart;
  }
  v.position = (uint64_t(at) << 16) | fraction;
}

void voiceStop(int channel) { mixVoices[channel].active = false; }

void voiceSetStep(int channel, uint32_t step) { mixVoices[channel].step = step; }

void voiceSetLevels(int channel, uint8_t left, uint8_t right) {
  mixVoices[channel].leftLevel = std::min<uint8_t>(left, 64);
  mixVoices[channel].rightLevel = std::min<uint8_t>(right, 64);
}
