#include "engine/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "engine/render.h"
#include "song_builder.h"

namespace {

// The mixer's ways against the arithmetic: the widest vectors (512 bits where the processor has
// them), 256-bit ones, and the plain loops.
constexpr int kVectorWays[] = {512, 256, 0};

// The mixing arithmetic written out frame by frame, the way the mixer is defined: one byte
// fetch, a 16.16 addition with carry, the end test, two table lookups into 16-bit sums, and the
// output formula. The real mixer must give the same bytes.
void referenceMix(uint8_t* d, uint32_t frames) {
  for (uint32_t f = 0; f < frames; ++f) {
    if (mixer.tickFramesLeft == 0) {
      mixer.tickFramesLeft = player.samplesPerTick;
      playerTick();
    }
    --mixer.tickFramesLeft;
    int16_t L = 0, R = 0;
    for (int c = 0; c < mixer.armedVoices; ++c) {
      MixVoice& v = mixVoices[c];
      if (!v.active) continue;
      FlatAddress position = v.soundStart + uint32_t(v.position >> 16);
      uint32_t fraction = uint32_t(v.position & 0xFFFF);
      const uint8_t b = *flatPointer(position);
      fraction += uint32_t(v.step & 0xFFFF);
      position += uint32_t(v.step >> 16) + (fraction >> 16);
      fraction &= 0xFFFF;
      if (position >= v.soundStart + v.end) {
        if (v.loopStart >= 0)
          position = v.soundStart + uint32_t(v.loopStart);
        else
          v.active = false;
      }
      v.position = (uint64_t(position - v.soundStart) << 16) | fraction;
      if (v.audible) {
        L = int16_t(L + volumeTable[v.leftLevel][b]);
        R = int16_t(R + volumeTable[v.rightLevel][b]);
      }
    }
    const int n = song.channelCount;
    auto clamp = [](int x) { return uint8_t(x < 0 ? 0 : x > 255 ? 255 : x); };
    auto word = [&](int x) {
      int16_t w = int16_t(x);
      std::memcpy(d, &w, 2);
      d += 2;
    };
    if (!mixer.bits16 && !mixer.stereo) {
      int x = (L + R) * mixer.boost;
      *d++ = clamp((x >= 0 ? x / 128 : -((-x + 127) / 128)) + 128);
    } else if (!mixer.bits16) {
      *d++ = clamp(L * 4 / n + 128);
      *d++ = clamp(R * 4 / n + 128);
    } else if (!mixer.stereo) {
      word((L + R) * 128 / n);
    } else {
      word(L * 256 / n);
      word(R * 256 / n);
    }
  }
}

class MixerTest : public PlayerFixture {
 protected:
  // Speed 1: every tick reads a row; the rows alternate volumes 64 and 32 over a steady sample,
  // so the output changes exactly at the tick boundaries.
  void alternatingVolumes() {
    buildSong(1, 1, {0});
    song.initialSpeed = 1;
    song.monoOutput = 1;
    setSample(1, flat(64, 100), 0, 64);
    put(0, 0, 0, 49, 1, 65);
    for (int r = 1; r < 64; ++r) put(0, 0, r, 0, 0, r % 2 ? 33 : 65);
  }
  void freshPlayer() {
    for (Voice& v : voices) v = Voice{};
    for (MixVoice& m : mixVoices) m = MixVoice{};
    restartSong();
  }
  std::vector<uint8_t> render(uint32_t frames, bool reference) {
    std::vector<uint8_t> out(frames * outputFrameBytes());
    if (reference) {
      referenceMix(out.data(), frames);
    } else {
      // In uneven pieces, so that ticks and buffers fall differently.
      uint32_t done = 0, piece = 1;
      while (done < frames) {
        uint32_t n = std::min(piece, frames - done);
        mixFrames(out.data() + done * outputFrameBytes(), n);
        done += n;
        piece = piece * 3 + 7;
      }
    }
    return out;
  }
  // One voice with one sample playing from `offset` at a given step and levels, nothing else.
  void oneVoice(const std::vector<int>& bytes, int32_t loopStart, uint32_t loopEnd, uint32_t step, uint8_t left,
                uint8_t right, int channels = 1) {
    buildSong(channels, 1, {0});
    setSample(1, bytes, loopStart, loopEnd);
    freshPlayer();
    playerTick();  // row 0 is empty; the tick counter starts here
    mixer.tickFramesLeft = 60000;
    const Instrument& in = instrumentSlot(1);
    voiceStartSound(0, in.sample, 0, in.sample + in.loopEnd, loopStart >= 0 ? in.sample + loopStart : kNoLoop);
    voiceSetStep(0, step);
    voiceSetLevels(0, left, right);
  }
};

TEST_F(MixerTest, VolumeTableEntries) {
  EXPECT_EQ(volumeTable[64][0x80], -127);  // −128 sounds as −127
  EXPECT_EQ(volumeTable[64][0x81], -126);
  EXPECT_EQ(volumeTable[64][0xFF], 0);     // −1 sounds as 0
  EXPECT_EQ(volumeTable[64][0x7F], 127);
  EXPECT_EQ(volumeTable[32][0x81], -63);   // −126 × 32 ÷ 64
  EXPECT_EQ(volumeTable[1][0x80], -1);     // −127 ÷ 64 truncates toward zero
  EXPECT_EQ(volumeTable[33][100], 51);
  EXPECT_EQ(volumeTable[0][0x80], 0);
}

TEST_F(MixerTest, OutputStagesByHand) {
  struct Case {
    bool stereo, bits16;
    int byte, boost;
    std::vector<int> want;  // bytes, or words for 16-bit
  } cases[] = {
      // Levels 64 and 32, two channels. Byte 100: L = 100, R = 50.
      {false, false, 100, 64, {203}},           // ⌊150 × 64 ÷ 128⌋ + 128
      {true, false, 100, 64, {255, 228}},       // 100 × 4 ÷ 2 + 128 clips; 50 × 4 ÷ 2 + 128
      {false, true, 100, 64, {9600}},           // 150 × 128 ÷ 2
      {true, true, 100, 64, {12800, 6400}},     // 100 × 256 ÷ 2, 50 × 256 ÷ 2
      // Byte 156 (−100, which sounds as −99): L = −99, R = −49.
      {false, false, 156, 100, {12}},           // ⌊−148 × 100 ÷ 128⌋ = −116, rounded down
      {true, false, 156, 64, {0, 30}},          // −198 + 128 clips at 0; −98 + 128
      {false, true, 156, 64, {-9472}},          // −148 × 128 ÷ 2
      {true, true, 156, 64, {-12672, -6272}},   // −99 × 256 ÷ 2, −49 × 256 ÷ 2
  };
  for (const Case& c : cases) {
    selectOutputStage(c.stereo, c.bits16);
    setBoost(c.boost);
    oneVoice(flat(100, c.byte), 0, 100, 0x10000, 64, 32, 2);
    std::vector<uint8_t> out(outputFrameBytes());
    mixFrames(out.data(), 1);
    std::vector<int> got;
    for (size_t i = 0; i < c.want.size(); ++i) {
      if (c.bits16) {
        int16_t w;
        std::memcpy(&w, out.data() + 2 * i, 2);
        got.push_back(w);
      } else {
        got.push_back(out[i]);
      }
    }
    EXPECT_EQ(got, c.want) << c.stereo << c.bits16 << " byte " << c.byte;
  }
}

TEST_F(MixerTest, SixteenVoicesClipWithBoost64AndNotWithBoost4) {
  for (int boost : {64, 4}) {
    for (int byte : {127, 0x80}) {
      setBoost(boost);
      buildSong(16, 1, {0});
      song.monoOutput = 1;
      setSample(1, flat(2000, byte), 0, 2000);
      for (int c = 0; c < 16; ++c) put(0, c, 0, 49, 1, 65);
      freshPlayer();
      uint8_t out[8];
      mixFrames(out, 8);
      // 16 × ±127 on both sides: ±4,064. × 64 ÷ 128 clips; × 4 ÷ 128 = ±127 stays inside.
      int want = boost == 64 ? (byte == 127 ? 255 : 0) : (byte == 127 ? 255 : 1);
      for (uint8_t o : out) EXPECT_EQ(o, want) << "boost " << boost << " byte " << byte;
    }
  }
}

// More voices armed than the channel count divides by: the 16-bit value leaves 16 bits and keeps
// its low 16 bits, in whole blocks and in the frames after them.
TEST_F(MixerTest, SixteenBitValuesKeepTheirLowBitsWhenVoicesOutnumberChannels) {
  selectOutputStage(true, true);
  buildSong(4, 1, {0});
  song.monoOutput = 1;
  setSample(1, flat(2000, 127), 0, 2000);
  for (int c = 0; c < 4; ++c) put(0, c, 0, 49, 1, 65);
  freshPlayer();
  int16_t first[2];
  mixFrames(reinterpret_cast<uint8_t*>(first), 1);  // the tick starts all four notes
  EXPECT_EQ(first[0], 32512);                       // 4 × 127 × 256 ÷ 4
  song.channelCount = 1;
  std::vector<int16_t> out(2 * 21);
  mixFrames(reinterpret_cast<uint8_t*>(out.data()), 21);
  for (int16_t w : out) EXPECT_EQ(w, -1024);  // 4 × 127 × 256 = 130,048, less 2 × 65,536
}

TEST_F(MixerTest, LoopWrapKeepsTheFraction) {
  selectOutputStage(false, true);
  std::vector<int> bytes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  oneVoice(bytes, 4, 10, 0x18000, 64, 0);  // 1.5 bytes per frame, loop 4..10
  std::vector<int16_t> out(12);
  mixFrames(reinterpret_cast<uint8_t*>(out.data()), 12);
  std::vector<int> fetched;
  for (int16_t w : out) fetched.push_back(w / 128);
  // 0, 1.5, 3, 4.5, 6, 7.5, 9, then 10.5 is past the end: 4.5 (the .5 kept, the overshoot dropped)
  EXPECT_EQ(fetched, (std::vector<int>{0, 1, 3, 4, 6, 7, 9, 4, 6, 7, 9, 4}));
}

// One voice against the arithmetic: at the fastest steps the 16-frame blocks take in two windows
// (131,072) and in four (305,835); at steps past those whose window rests are large enough to
// overrun a window (139,263 and 327,679); at the slowest; from the first fraction and the last;
// with loops shorter than a block's bytes; at levels from 0 to 64 on each side, on both sides and
// on one only, and with bytes of every value.
TEST_F(MixerTest, BlockedVoiceGivesTheBytesOfTheArithmetic) {
  std::vector<int> bytes(700);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = int((i * 37 + (i >> 3)) & 255);
  const struct {
    uint32_t step;
    int32_t loopStart;
    uint32_t loopEnd;
  } cases[] = {{0, -1, 0},        {1, -1, 0},        {0x3333, 690, 700}, {0x10000, 100, 103}, {131072, 40, 700},
               {139263, 40, 700}, {131072, 600, 607}, {0x2A3C1, -1, 0},  {0x0C51F, 5, 700},   {0xFFFF, 690, 700},
               {305835, 3, 700},  {327679, 3, 700},  {305835, -1, 0},    {200000, 650, 699}};
  // Each case three ways: the widest vectors the processor has, 256-bit ones, and none.
  for (int way = 0; way < 3 * int(std::size(cases)); ++way)
    for (uint64_t fraction : {0, 0xFFFF})
    for (auto [left, right] : {std::pair{0, 64}, {1, 63}, {33, 31}, {63, 1}, {64, 0}, {0, 1}, {0, 63}, {33, 0},
                               {63, 0}, {64, 33}, {1, 64}}) {
      for (bool reference : {true, false}) {
        const auto& c = cases[way % std::size(cases)];
        const int vectors = kVectorWays[way / std::size(cases)];
        setVectorBits(vectors);
        oneVoice(bytes, c.loopStart, c.loopStart >= 0 ? c.loopEnd : 0, c.step, uint8_t(left), uint8_t(right));
        mixVoices[0].position |= fraction;
        std::vector<uint8_t> out(3000 * outputFrameBytes());
        if (reference)
          referenceMix(out.data(), 3000);
        else
          mixFrames(out.data(), 3000);  // in one piece: the first block starts at that fraction
        static std::vector<uint8_t> want;
        if (reference) {
          want = out;
          continue;
        }
        size_t first = 0;
        while (first < out.size() && out[first] == want[first]) ++first;
        EXPECT_EQ(first, out.size()) << "step " << c.step << ", fraction " << fraction << ", loop " << c.loopStart
                                     << ", levels " << left << "/" << right << ", vectors " << vectors;
      }
    }
  setVectorBits(512);
}

// Every level on each side, against the table, for every byte: the 32-frame blocks make the
// shares of negative bytes through a bias that depends on the level.
TEST_F(MixerTest, EveryLevelGivesTheTableShareOfEveryByte) {
  std::vector<int> ramp(256);
  for (int b = 0; b < 256; ++b) ramp[size_t(b)] = b;
  selectOutputStage(true, true);  // one channel: each side's word is its sum times 256, nothing lost
  for (int vectors : kVectorWays)
    for (int level = 0; level <= 64; ++level) {
      const int other = (level * 23 + 11) % 65;
      setVectorBits(vectors);
      std::vector<uint8_t> want(300 * outputFrameBytes()), got(want.size());
      oneVoice(ramp, 0, 256, 0x10000, uint8_t(level), uint8_t(other));
      referenceMix(want.data(), 300);
      oneVoice(ramp, 0, 256, 0x10000, uint8_t(level), uint8_t(other));
      mixFrames(got.data(), 300);
      EXPECT_EQ(got, want) << "levels " << level << "/" << other << ", vectors " << vectors;
    }
  setVectorBits(512);
}

// The 16- and 8-bit stereo stages against their formulas for every sum N voices can make: voice 0
// runs through all byte values, one a frame, and the others hold values that move the sums along.
TEST_F(MixerTest, StereoStagesGiveEveryQuotient) {
  std::vector<int> ramp(256);
  for (int b = 0; b < 256; ++b) ramp[size_t(b)] = b;
  auto valueOf = [](int b) { return b < 128 ? b : b - 255; };
  for (bool bits16 : {true, false})
    for (int n = 1; n <= 16; ++n)
      for (int base = -127 * (n - 1); base <= 127 * (n - 1); base += 127) {
        selectOutputStage(true, bits16);
        oneVoice(ramp, 0, 256, 0x10000, 64, 64, n);
        int left = base;
        for (int c = 1; c < n; ++c) {  // the rest of the base spread over voices 1..n-1
          const int value = std::clamp(left, -127, 127);
          left -= value;
          setSample(c + 1, flat(16, value >= 0 ? value : value + 255), 0, 16);
          const Instrument& in = instrumentSlot(c + 1);
          voiceStartSound(c, in.sample, 0, in.sample + 16, in.sample);
          voiceSetStep(c, 0x10000);
          voiceSetLevels(c, 64, 64);
        }
        std::vector<uint8_t> out(256 * outputFrameBytes());
        mixFrames(out.data(), 256);
        for (int f = 0; f < 256; ++f) {
          const int sum = base + valueOf(f);
          if (bits16) {
            int16_t side[2];
            std::memcpy(side, out.data() + 4 * f, 4);
            ASSERT_EQ(side[0], int16_t(sum * 256 / n)) << n << " channels, sum " << sum;
            ASSERT_EQ(side[1], side[0]);
          } else {
            ASSERT_EQ(out[size_t(2 * f)], std::clamp(sum * 4 / n + 128, 0, 255)) << n << " channels, sum " << sum;
            ASSERT_EQ(out[size_t(2 * f + 1)], out[size_t(2 * f)]);
          }
        }
      }
}

TEST_F(MixerTest, MutedVoiceReachesItsEndOnTheSameFrame) {
  for (bool audible : {true, false}) {
    oneVoice(flat(1000, 50), -1, 0, 0x2A3C1, 64, 64);  // about 2.64 bytes per frame
    setChannelMute(0, audible);
    uint8_t out[400];
    mixFrames(out, 378);
    EXPECT_TRUE(mixVoices[0].active);  // 378 × 2.64 < 1,000
    mixFrames(out, 1);
    EXPECT_FALSE(mixVoices[0].active) << audible;  // 379 × 2.64 ≥ 1,000
    if (!audible) {
      EXPECT_EQ(out[0], 128);
    }
    setChannelMute(0, true);
  }
}

TEST_F(MixerTest, TicksKeepTheirSpacingAcrossBuffers) {
  alternatingVolumes();
  freshPlayer();
  ASSERT_EQ(renderBegin(22050, false, false), kSongOk);
  std::vector<uint8_t> out(5000);
  ASSERT_EQ(renderFrames(out.data(), 1000), kSongOk);
  ASSERT_EQ(renderFrames(out.data() + 1000, 4000), kSongOk);
  std::vector<int> changes;
  for (int i = 1; i < 5000; ++i)
    if (out[i] != out[i - 1]) changes.push_back(i);
  std::vector<int> want;
  for (int t = 441; t < 5000; t += 441) want.push_back(t);  // 22,050 Hz at 50 ticks per second
  EXPECT_EQ(changes, want);
  EXPECT_EQ(out[0], 128 + 200 / 2);  // ⌊(100 + 100) × 64 ÷ 128⌋
}

TEST_F(MixerTest, MixingStraightIntoTheCallersMemoryGivesTheSameBytes) {
  // Pieces that cut the render's buffers anywhere, whole buffers mixed straight into the piece
  // and the two ways taking turns: the bytes are those of one call.
  alternatingVolumes();
  const uint32_t total = 3 * kRenderBufferFrames + 1234;
  auto inPieces = [&](const std::vector<std::pair<uint32_t, bool>>& pieces) {
    freshPlayer();
    EXPECT_EQ(renderBegin(22050, false, false), kSongOk);
    std::vector<uint8_t> out(total);
    uint32_t at = 0;
    for (auto [frames, into] : pieces) {
      EXPECT_EQ(into ? renderFramesInto(out.data() + at, frames, mixFrames) : renderFrames(out.data() + at, frames),
                kSongOk);
      at += frames;
    }
    EXPECT_EQ(at, total);
    return out;
  };
  const std::vector<uint8_t> whole = inPieces({{total, false}});
  EXPECT_EQ(inPieces({{total, true}}), whole);
  EXPECT_EQ(inPieces({{1000, true}, {2 * kRenderBufferFrames, true}, {total - 1000 - 2 * kRenderBufferFrames, false}}),
            whole);
  EXPECT_EQ(inPieces({{kRenderBufferFrames + 7, false}, {2 * kRenderBufferFrames, true}, {1227, true}}), whole);
}

TEST_F(MixerTest, RenderGoesThroughBothBuffersLikeADriver) {
  buildSong(1, 1, {0});
  freshPlayer();
  renderReset();
  selectOutputStage(true, true);
  const uint32_t before = outputBuffers.current;
  std::vector<uint8_t> out(3 * 1024 * 4);
  ASSERT_EQ(renderFrames(out.data(), 3 * 1024), kSongOk);
  EXPECT_EQ(outputBuffers.current, before);  // the driver's own buffers are left alone
  int16_t first;
  std::memcpy(&first, out.data(), 2);
  EXPECT_EQ(first, 0);  // silence of the 16-bit stages
}

TEST_F(MixerTest, FastMixerGivesTheBytesOfTheArithmetic) {
  std::mt19937 rng(1234);
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // Every format, with channel counts whose division is a shift and counts whose division is a
  // multiplication, so that each output stage meets negative sums of both kinds.
  const struct {
    int format, channels;
  } runs[] = {{0, 16}, {1, 8}, {2, 12}, {3, 16}, {0, 6}, {1, 5}, {1, 3}, {2, 7}, {2, 4}, {3, 6}, {3, 3}, {3, 11}};
  // Every song three times: mixed with the widest vectors, with 256-bit ones, then by the plain loops.
  for (size_t pass = 0; pass < 3 * std::size(runs); ++pass) {
    const auto& run = runs[pass % std::size(runs)];
    const int vectors = kVectorWays[pass / std::size(runs)];
    if (pass % std::size(runs) == 0) rng.seed(1234);  // the same songs again
    setVectorBits(vectors);
    const int format = run.format, channels = run.channels;
    buildSong(channels, 2, {0, 1});
    song.initialSpeed = 3;
    for (int c = 0; c < channels; ++c) song.panning[c] = {uint8_t(rnd(0, 64)), uint8_t(rnd(0, 64))};
    for (int s = 1; s <= 5; ++s) {
      std::vector<int> bytes(size_t(rnd(50, 3000)));
      for (int& b : bytes) b = rnd(0, 255);
      int len = int(bytes.size());
      bool loop = s % 2 == 1;
      setSample(s, bytes, loop ? rnd(0, len - 2) : -1, loop ? uint32_t(len) : 0, uint16_t(rnd(4000, 30000)), 64);
    }
    for (int p = 0; p < 2; ++p)
      for (int c = 0; c < channels; ++c)
        for (int r = 0; r < 64; ++r) {
          if (rnd(0, 3) != 0) continue;
          static const int effects[] = {0, 1, 2, 3, 5, 8, 10, 11, 20, 22, 23};
          int e = effects[rnd(0, 10)];
          int param = e == 10 ? rnd(0, 20) : e == 11 ? rnd(0, 3) << 8 | rnd(0, 3) : rnd(0, 0x2FFF);
          put(p, c, r, rnd(0, 3) ? rnd(30, 80) : 128 * rnd(0, 1), rnd(0, 5), rnd(0, 66), e, param);
        }
    setBoost(format == 0 ? 200 : 64);
    selectOutputStage(format & 1, format & 2);
    for (int c = 0; c < channels; c += 5) setChannelMute(c, false);
    freshPlayer();
    for (int c = 0; c < channels; c += 5) setChannelMute(c, false);
    std::vector<uint8_t> want = render(30000, true);
    size_t sounding = 0;
    for (size_t i = 0; i < want.size(); i += outputFrameBytes()) sounding += want[i] != want[0];
    EXPECT_GT(sounding, want.size() / outputFrameBytes() / 2) << "the fixture song must sound: format " << format << ", " << channels << " channels";
    freshPlayer();
    for (int c = 0; c < channels; c += 5) setChannelMute(c, false);
    std::vector<uint8_t> got = render(30000, false);
    ASSERT_EQ(got.size(), want.size());
    size_t first = 0;
    while (first < got.size() && got[first] == want[first]) ++first;
    EXPECT_EQ(first, got.size()) << "format " << format << ", " << channels << " channels, vectors " << vectors
                                 << ": first difference at byte " << first;
    for (int c = 0; c < 16; ++c) setChannelMute(c, true);
  }
  setVectorBits(512);
}

// Any cell bytes and any instrument header a reader might leave: the player keeps pitch, volume
// and levels in range and the mixer reads only bytes of the sample it plays (ASan watches).
TEST_F(MixerTest, HostileCellsAndHeadersStayInRange) {
  std::mt19937 rng(99);
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  buildSong(16, 3, {0, 1, 2, 9, 1});
  struct Header {
    int length;
    int32_t loopStart;
    uint32_t loopEnd;
  } headers[] = {{1, -1, 1}, {1, 0, 1}, {100, 50, 50}, {100, 80, 20}, {100, 10, 500}, {2, 1, 2}, {300, 299, 300}};
  int slot = 1;
  for (const Header& h : headers) {
    std::vector<int> bytes(size_t(h.length));
    for (int& b : bytes) b = rnd(0, 255);
    setSample(slot, bytes);
    instrumentSlot(slot).loopStart = h.loopStart;  // left as a careless reader would
    instrumentSlot(slot).loopEnd = h.loopEnd;
    instrumentSlot(slot).volume = uint8_t(rnd(0, 255));
    instrumentSlot(slot).c2Rate = uint16_t(slot == 3 ? 0 : rnd(1, 65535));
    ++slot;
  }
  for (int p = 0; p < 3; ++p)
    for (int c = 0; c < 16; ++c)
      for (int r = 0; r < 64; ++r)
        put(p, c, r, rnd(0, 255), rnd(0, 12), rnd(0, 255), rnd(0, 30), rnd(0, 65535));
  song.initialTempo = 800;
  std::vector<uint8_t> out(4096 * 4);
  for (int format = 0; format < 4; ++format) {
    selectOutputStage(format & 1, format & 2);
    freshPlayer();
    for (int piece = 0; piece < 40; ++piece) {
      mixFrames(out.data(), 4096);
      for (int c = 0; c < 16; ++c) {
        ASSERT_LE(voices[c].pitch, 12287);
        ASSERT_LE(voices[c].volume, 64);
        ASSERT_LE(voices[c].panLeft, 64);
        ASSERT_LE(mixVoices[c].leftLevel, 64);
        ASSERT_LE(mixVoices[c].rightLevel, 64);
        if (mixVoices[c].active) {
          const Instrument* owner = nullptr;
          for (int s = 1; s < slot; ++s)
            if (instrumentSlot(s).sample == mixVoices[c].soundStart) owner = &instrumentSlot(s);
          ASSERT_NE(owner, nullptr);
          ASSERT_LE(mixVoices[c].end, owner->length);
          ASSERT_LT(mixVoices[c].position >> 16, owner->length);
        }
      }
    }
  }
}

TEST_F(MixerTest, PreviewInterpolatesAndFallsSilentAtTheEnd) {
  buildSong(1, 1, {0});
  setSample(1, {0, 100, 0x9C /* −100 */, 20}, -1, 0, 8288, 64);
  selectOutputStage(false, false);
  startPreview(1, 48);
  previewVoice.step = 0x8000;  // half a byte per frame
  uint8_t out[10];
  previewFrames(out, 10);
  // 0; 0 + ⌊100 × 128 ÷ 256⌋ = 50; 100; 100 + ⌊−200 × 128 ÷ 256⌋ = 0; −100 (→ −99); −100 + 60 = −40
  // (→ −39);
  // 20; the byte after the last is the last again: 20; then silence.
  const int want[10] = {128, 178, 228, 128, 29, 89, 148, 148, 128, 128};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], want[i]) << i;
  startPreview(1, 48);
  previewVoice.step = 0x8000;
  selectOutputStage(true, true);
  int16_t words[4];
  previewFrames(reinterpret_cast<uint8_t*>(words), 2);
  EXPECT_EQ(words[2], int16_t(50 * 257));  // the signed byte in both halves, twice
  EXPECT_EQ(words[3], int16_t(50 * 257));
  EXPECT_EQ(words[0], 0);
}

TEST_F(MixerTest, PreviewLoopsAndStepFollowsTheNote) {
  buildSong(1, 1, {0});
  setSample(1, {10, 20, 30, 40}, 2, 4, 8288, 64);
  selectOutputStage(false, false);
  startPreview(1, 48);
  EXPECT_EQ(previewVoice.step, pitchStep(48 * 128, 8288));
  previewVoice.step = 0x10000;
  uint8_t out[6];
  previewFrames(out, 6);
  const int want[6] = {138, 148, 158, 168, 158, 168};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], want[i]) << i;
}

}  // namespace
