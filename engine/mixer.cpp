#include "engine/mixer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>

#include "engine/player.h"
#include "engine/sound_driver.h"

int8_t volumeTable[65][256];
MixVoice mixVoices[MAX_CHANNELS];
MixerState mixer;
PreviewVoice previewVoice;

namespace {

struct VolumeTableBuilder {
  VolumeTableBuilder() {
    for (int level = 0; level <= 64; ++level)
      for (int b = 0; b < 256; ++b) {
        int s = b < 128 ? b : b - 255;
        volumeTable[level][b] = int8_t(s * level / 64);  // C++ division truncates toward zero
      }
  }
} volumeTableBuilder;

// Frames mixed at a time; a tick longer than this is mixed in several pieces.
constexpr uint32_t kChunk = 1024;

// The running sums of one chunk. Both sides live in one 64-bit word, left + right × 2³²: the
// packing is linear, so adding packed values adds both sums at once. Every side starts at kBias
// and no voice sum moves it by more than 16 × 127, so each half stays a positive 32-bit number
// and no borrow ever crosses from the left half into the right one: read as 32-bit words the
// chunk is left, right, left, right... (little-endian), each kBias above the true sum. The output
// stages then treat all sides alike in plain loops.
constexpr int32_t kBias = 1 << 20;
constexpr int64_t kBiasPair = int64_t(kBias) + (int64_t(kBias) << 32);
static_assert(std::endian::native == std::endian::little, "the sums are read back as 32-bit halves");
alignas(64) int64_t gSums[kChunk];
using SumWord = uint32_t __attribute__((may_alias));
// Per voice: the packed contributions of every sample byte at the voice's two levels, so that one
// lookup serves both sides.
int64_t gPairs[MAX_CHANNELS][256];

void buildPairs(int channel, MixVoice& v) {
  const int8_t* l = volumeTable[v.leftLevel];
  const int8_t* r = volumeTable[v.rightLevel];
  int64_t* pairs = gPairs[channel];
  for (int b = 0; b < 256; ++b) pairs[b] = int64_t(l[b]) + int64_t(uint64_t(int64_t(r[b])) << 32);
  v.builtLeft = v.leftLevel;
  v.builtRight = v.rightLevel;
}

// The inner loop: no end test (the caller has worked out how many frames remain before it), one
// byte fetch, one table lookup for both sides, one addition into the sums. The 48.16 position is
// carried as a whole byte offset and a fraction in the top 16 bits of a 32-bit word, so that one
// step is an addition whose carry goes straight into the offset (the same sum as the 48.16
// addition, without the shift that would otherwise make the offset of every frame).
inline void mixRun(int64_t* sums, uint32_t frames, const uint8_t* base, uint64_t& position, uint64_t step,
                   const int64_t* pairs) {
  uint64_t at = position >> 16;
  uint32_t fraction = uint32_t(position) << 16;
  const uint32_t fractionStep = uint32_t(step) << 16;
  const uint64_t whole = step >> 16;
#pragma GCC unroll 16
  for (uint32_t i = 0; i < frames; ++i) {
    sums[i] += pairs[base[at]];
    at += whole + __builtin_add_overflow(fraction, fractionStep, &fraction);
  }
  position = at << 16 | fraction >> 16;
}

// Frames until (and including) the frame after which the position has reached the end.
inline uint32_t framesToEnd(const MixVoice& v) {
  uint64_t endFixed = uint64_t(v.end) << 16;
  if (v.position >= endFixed) return 1;
  if (v.step == 0) return UINT32_MAX;
  uint64_t k = (endFixed - v.position + v.step - 1) / v.step;
  return k > UINT32_MAX ? UINT32_MAX : uint32_t(k);
}

// At the end: back to the loop start keeping the fraction (the overshoot is dropped), or silent.
inline void reachEnd(MixVoice& v) {
  if (v.loopStart >= 0)
    v.position = (uint64_t(v.loopStart) << 16) | (v.position & 0xFFFF);
  else
    v.active = false;
}

void mixVoice(int channel, MixVoice& v, uint32_t frames) {
  const bool silent = !v.audible || (v.leftLevel == 0 && v.rightLevel == 0);
  if (!silent && (v.builtLeft != v.leftLevel || v.builtRight != v.rightLevel)) buildPairs(channel, v);
  const uint8_t* base = flatPointer(v.soundStart);
  uint32_t done = 0;
  while (done < frames && v.active) {
    uint32_t k = framesToEnd(v);
    uint32_t run = std::min(k, frames - done);
    if (silent)
      v.position += uint64_t(run) * v.step;  // a muted voice still advances frame by frame
    else
      mixRun(gSums + done, run, base, v.position, v.step, gPairs[channel]);
    done += run;
    if (run == k) reachEnd(v);
  }
}

inline uint8_t clampByte(int v) { return uint8_t(std::clamp(v, 0, 255)); }
inline void putWord(uint8_t*& d, int v) {
  int16_t w = int16_t(v);
  std::memcpy(d, &w, 2);
  d += 2;
}

// The true sum of a side.
inline int side(const SumWord* s, uint32_t i) { return int(s[i]) - kBias; }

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

// The four output stages, over the sides of n frames. Only the 8-bit mono stage applies the
// boost; the others scale by the channel count N and cannot overflow. They are instantiated for
// every N, so that the division (truncating toward zero, as written) becomes shifts or a
// multiplication by the compiler; a 16-bit value keeps only its low 16 bits, as a 16-bit register
// would.
using OutputStage = void (*)(const int64_t*, uint32_t, uint8_t*);
inline const SumWord* words(const int64_t* sums) { return reinterpret_cast<const SumWord*>(sums); }

void stage8Mono(const int64_t* sums, uint32_t n, uint8_t* d) {
  const SumWord* s = words(sums);
  const int boost = mixer.boost;
  outputValues<uint8_t>(n, d, [=](uint32_t i) {
    int lr = side(s, 2 * i) + side(s, 2 * i + 1);
    return clampByte(((lr * boost) >> 7) + 128);  // >> 7 rounds down
  });
}
template <int N>
void stage8Stereo(const int64_t* sums, uint32_t n, uint8_t* d) {
  const SumWord* s = words(sums);
  outputValues<uint8_t>(2 * n, d, [=](uint32_t i) { return clampByte(side(s, i) * 4 / N + 128); });
}
template <int N>
void stage16Mono(const int64_t* sums, uint32_t n, uint8_t* d) {
  const SumWord* s = words(sums);
  outputValues<int16_t>(n, d, [=](uint32_t i) {
    return int16_t((side(s, 2 * i) + side(s, 2 * i + 1)) * 128 / N + 128);
  });
}
template <int N>
void stage16Stereo(const int64_t* sums, uint32_t n, uint8_t* d) {
  const SumWord* s = words(sums);
#if defined(__SSE2__)
  // With no more voices than channels every value lies inside 16 bits (at most 127 × N × 256 ÷ N
  // + 128), so a saturating pack of eight 32-bit values gives exactly their low 16 bits.
  if (mixer.armedVoices <= N) {
    const SumWord* from = s;
    uint32_t left = 2 * n;
    for (; left >= 32; left -= 32, from += 32, d += 64) {
      alignas(16) int32_t w[32];
      for (uint32_t j = 0; j < 32; ++j) w[j] = side(from, j) * 256 / N + 128;
      const __m128i* v = reinterpret_cast<const __m128i*>(w);
      for (int k = 0; k < 4; ++k)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * k),
                         _mm_packs_epi32(_mm_load_si128(v + 2 * k), _mm_load_si128(v + 2 * k + 1)));
    }
    outputValues<int16_t>(left, d, [=](uint32_t j) { return int16_t(side(from, j) * 256 / N + 128); });
    return;
  }
#endif
  outputValues<int16_t>(2 * n, d, [=](uint32_t i) { return int16_t(side(s, i) * 256 / N + 128); });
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

void mixChunk(uint8_t* destination, uint32_t frames) {
  // Eight frames at a time, past `frames` up to a multiple of eight (the chunk is one): the store
  // loop then has one test per eight frames.
  static_assert(kChunk % 8 == 0);
  for (uint32_t i = 0; i < frames; i += 8)
    for (uint32_t j = 0; j < 8; ++j) gSums[i + j] = kBiasPair;
  for (int c = 0; c < mixer.armedVoices; ++c)
    if (mixVoices[c].active) mixVoice(c, mixVoices[c], frames);
  // A song without channels (a cleared one) divides by 1.
  const int channels = std::clamp<int>(song.channelCount, 1, MAX_CHANNELS);
  kStages[gFormat][channels - 1](gSums, frames, destination);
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
