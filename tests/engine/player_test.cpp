#include "engine/player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/model/effect_numbers.h"
#include "engine/sound_driver.h"
#include "song_builder.h"

namespace {

using Rows = std::vector<std::pair<int, int>>;

class PlayerTest : public PlayerFixture {
 protected:
  // One channel, one pattern, a looping 1,000-byte sample in slot 1.
  void SetUp() override {
    PlayerFixture::SetUp();
    buildSong(1, 1, {0});
    setSample(1, flat(1000, 10), 0, 1000);
  }
  uint32_t step(int pitch, uint16_t rate = 8288) { return pitchStep(pitch, rate); }
  const Voice& v0() { return voices[0]; }
  const MixVoice& m0() { return mixVoices[0]; }
};

TEST_F(PlayerTest, PitchTableEntries) {
  const uint32_t* e = reinterpret_cast<const uint32_t*>(flatPointer(pitchTable));
  // ⌊2³⁰ ÷ (16 × 22,050)⌋ × 4 = 3,043 × 4; the next is ⌊1,074,226,478 ÷ 352,800⌋ × 4.
  EXPECT_EQ(e[0], 12172u);
  EXPECT_EQ(e[1], 12176u);
  EXPECT_EQ(e[767], 17208u);   // half an octave up
  EXPECT_EQ(e[1535], 24336u);  // just below the octave
  for (int m = 1; m < 8; ++m) EXPECT_EQ(e[1536 * m + 5], e[5] << m);
  EXPECT_EQ(pitchStep(48 * 128, 8288), 24629u);  // note 49 at its c2 rate: 12,172 × 16 × 8,288 ÷ 65,536
  buildPitchTable(44100);
  EXPECT_EQ(e[0], 6084u);
  EXPECT_EQ(player.mixRate, 44100);
}

TEST_F(PlayerTest, TickLengthsFollowTempoAndRate) {
  struct Case {
    uint16_t rate;
    int effect, parameter;
    int ticksPerSecond, samplesPerTick;
  } cases[] = {
      {22050, 17, 125, 50, 441},  // 250 ÷ 5
      {22050, 17, 132, 53, 416},  // 264 ÷ 5 = 52 r 4: rounded up; 22,050 ÷ 53 = 416 r 2
      {44100, 17, 132, 53, 832},
      {22050, 17, 131, 52, 424},  // 262 ÷ 5 = 52 r 2: not rounded up; 22,050 ÷ 52 = 424 r 2
      {22050, 16, 33, 33, 668},   // 22,050 ÷ 33 = 668 r 6
      {11025, 16, 0x0321, 33, 334},  // 11,025 ÷ 33 = 334 r 3
      {22050, 17, 2, 50, 441},    // a tempo below 3 is ignored
      {22050, 17, 0, 50, 441},
  };
  for (const Case& c : cases) {
    buildPitchTable(c.rate);
    restartSong();
    put(0, 0, 0, 0, 0, 0, c.effect, c.parameter);
    runTicks(1);
    EXPECT_EQ(player.ticksPerSecond, c.ticksPerSecond) << c.effect << " " << c.parameter;
    EXPECT_EQ(player.samplesPerTick, c.samplesPerTick) << c.effect << " " << c.parameter;
    if (c.effect == 16) {
      EXPECT_EQ(player.speed, c.parameter >> 8 ? c.parameter >> 8 : 6);
    }
  }
}

TEST_F(PlayerTest, ArpeggioTicksAndKeepsLastStep) {
  put(0, 0, 0, 49, 1, 0, 1, 0x0407);  // as a MOD's 047 reads in
  restartSong();
  const int semis[6] = {0, 4, 7, 0, 4, 7};
  for (int t = 0; t < 6; ++t) {
    runTicks(1);
    EXPECT_EQ(m0().step, step(6144 + semis[t] * 128)) << "tick " << t;
  }
  runTicks(6);  // row 1 is empty: the arpeggio ends on its last step
  EXPECT_EQ(m0().step, step(6144 + 7 * 128));
  EXPECT_EQ(v0().pitch, 6144);
}

TEST_F(PlayerTest, ArpeggioOffsetsAreTheParameterBytes) {
  // parameter | ticks 0..5 in semitones above the note
  // 0x0307    | 0 3 7 0 3 7   (MOD 037: a minor chord, not +6/+7)
  // 0x0C00    | 0 12 0 0 12 0
  // 0x00FF    | 0 0 255→top of the table
  struct Case { int parameter; int semis[6]; };
  const Case cases[] = {{0x0307, {0, 3, 7, 0, 3, 7}}, {0x0C00, {0, 12, 0, 0, 12, 0}}, {0x00FF, {0, 0, 255, 0, 0, 255}}};
  for (const Case& c : cases) {
    put(0, 0, 0, 49, 1, 0, 1, c.parameter);
    restartSong();
    for (int t = 0; t < 6; ++t) {
      runTicks(1);
      EXPECT_EQ(m0().step, step(std::min(6144 + c.semis[t] * 128, kMaxPitch))) << c.parameter << " tick " << t;
    }
  }
}

TEST_F(PlayerTest, TonePortamentoGlidesWithoutRestartAndStopsOnTarget) {
  put(0, 0, 0, 49, 1, 0);
  put(0, 0, 1, 50, 0, 0, 4, 30);
  put(0, 0, 2, 0, 0, 0, 4, 0);  // remembered speed
  restartSong();
  runTicks(6);
  mixVoices[0].position = 123 << 16;
  runTicks(1);
  EXPECT_EQ(m0().position, uint64_t(123) << 16);  // the note is not triggered
  EXPECT_EQ(v0().portaTarget, 49 * 128);
  const int expect[] = {6174, 6204, 6234, 6264, 6272, 6272, 6272};
  for (int want : expect) {
    runTicks(1);
    if (player.tick == 0) runTicks(1);  // row 2's own tick 0 does not move
    EXPECT_EQ(v0().pitch, want);
  }
  EXPECT_EQ(m0().step, step(6272));
}

TEST_F(PlayerTest, GlissandoSoundsWholeSemitones) {
  put(0, 0, 0, 49, 1, 0, 15, 3 * 256 + 1);
  put(0, 0, 1, 51, 0, 0, 4, 100);
  restartSong();
  runTicks(8);  // row 1, tick 1: pitch 6244
  EXPECT_EQ(v0().pitch, 6244);
  EXPECT_EQ(m0().step, step(6144));  // rounded down to note 49
  runTicks(1);
  EXPECT_EQ(m0().step, step(6272));  // 6,344 is within note 50
}

TEST_F(PlayerTest, KeyOffWithTonePortamentoSilencesNothing) {
  put(0, 0, 0, 49, 1, 0);
  put(0, 0, 1, 128, 0, 0, 4, 10);
  put(0, 0, 2, 128, 0, 0);
  restartSong();
  runTicks(7);
  EXPECT_TRUE(m0().active);
  EXPECT_EQ(v0().portaTarget, 3072);  // unchanged since restart
  runTicks(6);
  EXPECT_FALSE(m0().active);
}

TEST_F(PlayerTest, SlidesAndFinePortamentoStayInRange) {
  put(0, 0, 0, 2, 1, 0, 3, 100);        // portamento down from pitch 128
  put(0, 0, 1, 95, 0, 0, 2, 200);       // up from 94 × 128 = 12,032
  put(0, 0, 2, 0, 0, 0, 15, 2 * 256 + 9);
  put(0, 0, 3, 0, 0, 0, 15, 1 * 256 + 5);
  put(0, 0, 4, 0, 0, 0, 15, 5 * 256 + 8);  // finetune: step from pitch + 16
  restartSong();
  runTicks(2);
  EXPECT_EQ(v0().pitch, 28);
  runTicks(4);
  EXPECT_EQ(v0().pitch, 0);
  runTicks(3);
  EXPECT_EQ(v0().pitch, 12287);
  runTicks(4);
  EXPECT_EQ(v0().pitch, 12287 - 9);
  runTicks(6);
  EXPECT_EQ(v0().pitch, 12287 - 4);
  runTicks(6);
  EXPECT_EQ(v0().pitch, 12283);
  EXPECT_EQ(m0().step, step(12287));
}

TEST_F(PlayerTest, VibratoAndTremoloFollowTheSine) {
  song.monoOutput = 1;  // levels = volume
  put(0, 0, 0, 49, 1, 41, 5, 0x0410);
  put(0, 0, 1, 0, 0, 0, 8, 0x0420);
  restartSong();
  runTicks(1);
  EXPECT_EQ(m0().step, step(6144));
  runTicks(1);  // position 0: offset 0
  EXPECT_EQ(m0().step, step(6144));
  runTicks(1);  // ⌊48 × 16 ÷ 64⌋ = 12
  EXPECT_EQ(m0().step, step(6156));
  runTicks(1);  // ⌊89 × 16 ÷ 64⌋ = 22
  EXPECT_EQ(m0().step, step(6166));
  voices[0].vibratoPos = 32;
  runTicks(1);  // -0 at 32, then 36: ⌊−48 × 16 ÷ 64⌋ = −12 next
  runTicks(1);
  EXPECT_EQ(m0().step, step(6132));
  runTicks(2);  // row 1 (tremolo), tick 1: position 0
  EXPECT_EQ(m0().leftLevel, 40);
  runTicks(1);  // 40 + ⌊48 × 32 ÷ 128⌋ = 52
  EXPECT_EQ(m0().leftLevel, 52);
  EXPECT_EQ(v0().volume, 40);
}

TEST_F(PlayerTest, WaveformCommandsChooseTheTables) {
  song.monoOutput = 1;
  // Vibrato speed 8, depth 64: the offset is the table entry itself, at positions 0, 8, 16, ...
  // Tremolo speed 8, depth 64: volume 32 + ⌊entry ÷ 2⌋.
  for (int wave = 0; wave < 4; ++wave) {
    put(0, 0, 0, 49, 1, 33, 15, 4 * 256 + wave + 4);  // & 3 selects the table
    put(0, 0, 1, 0, 0, 0, 5, 0x0840);
    put(0, 0, 2, 0, 0, 0, 15, 7 * 256 + wave);
    put(0, 0, 3, 0, 0, 0, 8, 0x0840);
    restartSong();
    voices[0].vibratoPos = voices[0].tremoloPos = 0;
    runTicks(7);  // row 0, and row 1's own tick 0
    for (int k = 0; k < 5; ++k) {
      runTicks(1);
      EXPECT_EQ(m0().step, step(6144 + waveTables[wave][8 * k])) << wave << " " << k;
    }
    runTicks(7);
    for (int k = 0; k < 5; ++k) {
      runTicks(1);
      int level = 32 + (waveTables[wave][8 * k] * 64 >> 7);
      EXPECT_EQ(m0().leftLevel, std::clamp(level, 0, 64)) << wave << " " << k;
    }
  }
  EXPECT_EQ(waveTables[1][63], -125);  // ramp: 127 − 4 × 63
  EXPECT_EQ(waveTables[0][16], 127);
  EXPECT_EQ(waveTables[0][40], -89);   // 127 × sin(2π × 40 ÷ 64) = −89.8, toward zero
}

TEST_F(PlayerTest, VolumeSlidesAndColumn) {
  song.monoOutput = 1;
  put(0, 0, 0, 49, 1, 11, 11, 0x0200);  // +2 per tick from 10
  put(0, 0, 1, 0, 0, 0, 11, 0x03FF);    // +3 once
  put(0, 0, 2, 0, 0, 0, 11, 0xFF04);    // -4 once
  put(0, 0, 3, 0, 0, 0, 11, 0x0040);    // -64 per tick: stops at 0
  put(0, 0, 4, 0, 0, 200, 0, 0);        // a volume byte above 65 plays at 64
  put(0, 0, 5, 0, 0, 0, 15, 11 * 256 + 70);
  restartSong();
  runTicks(6);
  EXPECT_EQ(v0().volume, 20);
  runTicks(1);
  EXPECT_EQ(v0().volume, 23);
  runTicks(6);
  EXPECT_EQ(v0().volume, 19);
  runTicks(7);
  EXPECT_EQ(v0().volume, 0);
  EXPECT_EQ(m0().leftLevel, 0);
  runTicks(5);
  EXPECT_EQ(v0().volume, 64);
  EXPECT_EQ(m0().rightLevel, 64);
  runTicks(6);
  EXPECT_EQ(v0().volume, 0);
}

TEST_F(PlayerTest, CombinedSlidesWithAFineSlideParameter) {
  // Effects 6 and 7 share the volume-slide parameter with 11, whose 255 bytes mark a fine
  // slide (S3M K/L with an F nibble read that way). Speed 6, from volume 40:
  // row | cell                         | volume after tick 0 | after ticks 1..5
  //  0  | note, vol 40, 7 FF04 (-4)    | 36                  | 36
  //  1  | 6 03FF (+3 once)             | 39                  | 39
  //  2  | 7 0000 (remembered 03FF)     | 42                  | 42
  //  3  | 7 0002 (-2 per tick)         | 42                  | 40 38 36 34 32
  song.monoOutput = 1;
  put(0, 0, 0, 49, 1, 41, 7, 0xFF04);
  put(0, 0, 1, 0, 0, 0, 6, 0x03FF);
  put(0, 0, 2, 0, 0, 0, 7, 0);
  put(0, 0, 3, 0, 0, 0, 7, 0x0002);
  restartSong();
  const int afterRow[4] = {36, 39, 42, 42};
  for (int row = 0; row < 3; ++row) {
    runTicks(1);
    EXPECT_EQ(v0().volume, afterRow[row]) << "row " << row;
    runTicks(5);
    EXPECT_EQ(v0().volume, afterRow[row]) << "row " << row << " ticks";
    EXPECT_EQ(m0().leftLevel, afterRow[row]);
  }
  runTicks(1);
  EXPECT_EQ(v0().volume, 42);
  for (int t = 1; t < 6; ++t) {
    runTicks(1);
    EXPECT_EQ(v0().volume, 42 - 2 * t) << "tick " << t;
  }
}

TEST_F(PlayerTest, PanningSetAndSlideStayInRange) {
  put(0, 0, 0, 49, 1, 33, 18, 0x5010);  // left 80 -> 64, right 16
  put(0, 0, 1, 0, 0, 0, 19, 0xFE30);    // left -2, right +48 per tick
  restartSong();
  runTicks(1);
  EXPECT_EQ(v0().panLeft, 64);
  EXPECT_EQ(v0().panRight, 16);
  EXPECT_EQ(m0().leftLevel, 32);
  EXPECT_EQ(m0().rightLevel, 8);
  runTicks(7);
  EXPECT_EQ(v0().panLeft, 62);
  EXPECT_EQ(v0().panRight, 64);
  EXPECT_EQ(m0().rightLevel, 32);
}

TEST_F(PlayerTest, SampleOffsetsAndRelativeOffsets) {
  setSample(2, flat(100, 5));  // no loop
  put(0, 0, 0, 49, 1, 0, 10, 2);       // byte 32
  put(0, 0, 1, 0, 0, 0, 20, 0xFF38);   // −200: stops at the start
  put(0, 0, 2, 0, 0, 0, 20, 10);
  put(0, 0, 3, 0, 0, 0, 10, 100);      // byte 1,600 of a 1,000-byte loop: the loop start
  put(0, 0, 4, 49, 2, 0, 10, 7);       // byte 112 of a 100-byte sample: silent
  restartSong();
  runTicks(1);
  EXPECT_TRUE(m0().active);
  EXPECT_EQ(m0().position, uint64_t(32) << 16);
  runTicks(6);
  EXPECT_EQ(m0().position, 0u);
  runTicks(6);
  EXPECT_EQ(m0().position, uint64_t(10) << 16);
  runTicks(6);
  EXPECT_EQ(m0().position, 0u);
  EXPECT_TRUE(m0().active);
  runTicks(6);
  EXPECT_FALSE(m0().active);
}

TEST_F(PlayerTest, NoteDelayAndNoteCut) {
  put(0, 0, 0, 49, 1, 0, 15, 13 * 256 + 3);
  put(0, 0, 1, 0, 0, 0, 15, 12 * 256 + 2);
  restartSong();
  runTicks(3);
  EXPECT_FALSE(m0().active);
  runTicks(1);
  EXPECT_TRUE(m0().active);
  EXPECT_EQ(v0().volume, 64);
  runTicks(4);  // row 1, tick 1
  EXPECT_EQ(v0().volume, 64);
  runTicks(1);
  EXPECT_EQ(v0().volume, 0);
  EXPECT_EQ(m0().leftLevel, 0);
  // With speed 3 the delayed note never sounds.
  song.initialSpeed = 3;
  restartSong();
  runTicks(6);
  EXPECT_FALSE(m0().active);
}

TEST_F(PlayerTest, SilentVoiceStaysSilentWithoutSampleData) {
  std::strcpy(instrumentSlot(3).name, "empty");
  put(0, 0, 0, 49, 3, 0);
  put(0, 0, 1, 49, 1, 0);
  put(0, 0, 2, 50, 3, 0);  // a playing voice goes silent too
  restartSong();
  runTicks(1);
  EXPECT_FALSE(m0().active);
  runTicks(6);
  EXPECT_TRUE(m0().active);
  runTicks(6);
  EXPECT_FALSE(m0().active);
}

TEST_F(PlayerTest, InstrumentWithoutNoteKeepsTheSoundInItsOwnSample) {
  setSample(2, flat(50, 1));
  put(0, 0, 0, 49, 1, 0);
  put(0, 0, 1, 0, 2, 0);
  restartSong();
  runTicks(7);
  EXPECT_EQ(m0().end, 1000u);  // still the first sample's end
  EXPECT_EQ(v0().instrument, 1);
  EXPECT_EQ(v0().endAddress, instrumentSlot(2).sample + 50);
  instrumentSlot(1).loopEnd = 400;
  put(0, 0, 2, 0, 1, 0);  // the same sample: the new end applies at once
  runTicks(6);
  EXPECT_EQ(m0().end, 400u);
}

TEST_F(PlayerTest, FreeingSamplesAndTracksLeavesNoVoicePointingAtThem) {
  put(0, 0, 0, 49, 1, 0);
  put(0, 0, 1, 49, 0, 0);
  restartSong();
  runTicks(1);
  ASSERT_TRUE(m0().active);
  deleteInstrument(1);
  EXPECT_FALSE(m0().active);
  EXPECT_EQ(v0().sampleStart, 0u);
  runTicks(6);  // a note without an instrument: the sample is gone, nothing plays
  EXPECT_FALSE(m0().active);
  ASSERT_EQ(createTrack(), kSongOk);  // a copy of track 1, the pattern's own
  copyRows(song.trackTable[2], song.trackTable[1], 64);
  song.patternTable[0] = 2;
  optimizeTracks();
  EXPECT_EQ(v0().track, song.trackTable[1]);
  clearSong();
  EXPECT_EQ(v0().track, 0u);
}

TEST_F(PlayerTest, MultiRetriggerAndTremor) {
  song.monoOutput = 1;
  put(0, 0, 0, 49, 1, 21, 22, (3 << 4 | 2) << 8 | 4);  // every 3 ticks, volume + 4
  put(0, 0, 1, 0, 0, 0, 22, 0x0200);                   // interval and value kept: counter too
  put(0, 0, 2, 0, 0, 0, 23, 0x0201);                   // 2 ticks on, 1 off
  restartSong();
  runTicks(3);
  mixVoices[0].position = 77 << 16;
  runTicks(1);  // tick 3
  EXPECT_EQ(m0().position, 0u);
  EXPECT_EQ(v0().volume, 24);
  runTicks(4);  // ticks 4, 5, row 1 tick 0 (the count goes on), tick 1: the count reaches 3
  EXPECT_EQ(v0().volume, 28);
  runTicks(5);  // tick 4 restarts again; row 2 starts the tremor
  EXPECT_EQ(v0().volume, 32);
  EXPECT_EQ(m0().leftLevel, 32);
  runTicks(1);  // count 1
  EXPECT_EQ(m0().leftLevel, 32);
  runTicks(1);  // count 2: silent
  EXPECT_EQ(m0().leftLevel, 0);
  runTicks(1);  // one tick off
  EXPECT_EQ(m0().leftLevel, 32);
}

// A tremor that ends, or is given again, in its silent phase brings the note back at the levels
// of its volume and panning: the levels saved then would be 0 and keep the note mute for good.
// (This is a change from restoring the saved levels as they stand.)
TEST_F(PlayerTest, TremorEndedOrRenewedInItsSilentPhaseComesBack) {
  song.monoOutput = 1;
  song.initialSpeed = 2;
  put(0, 0, 0, 49, 1, 41, 23, 0x0101);  // volume 40, one tick on, one off
  put(0, 0, 1, 0, 0, 0, 0, 0);          // ends the tremor
  restartSong();
  runTicks(2);
  EXPECT_EQ(m0().leftLevel, 0);  // tick 1: silent
  runTicks(1);                   // row 1: no tremor any more
  EXPECT_EQ(m0().leftLevel, 40);
  put(0, 0, 1, 0, 0, 0, 23, 0x0101);  // the tremor again, in the silent phase
  restartSong();
  runTicks(3);
  EXPECT_EQ(m0().leftLevel, 0);   // still the silent phase
  runTicks(1);                    // its tick off is over
  EXPECT_EQ(m0().leftLevel, 40);
}

TEST_F(PlayerTest, ContinueKeepsEffectAndUnknownNumbersChangeNothing) {
  put(0, 0, 0, 49, 1, 0, 2, 10);
  put(0, 0, 1, 0, 0, 0, 21, 0);
  put(0, 0, 2, 0, 0, 0, 30, 0);
  put(0, 0, 3, 0, 0, 0, 9, 0);
  restartSong();
  runTicks(24);
  EXPECT_EQ(v0().pitch, 6144 + 15 * 10);
  runTicks(6);
  EXPECT_EQ(v0().pitch, 6144 + 15 * 10);
}

class SequenceTest : public PlayerFixture {};

TEST_F(SequenceTest, SongRepeatsAndBreakStartsNextEntryAtRow) {
  song.initialSpeed = 1;
  buildSong(2, 3, {0, 1, 2});
  song.initialSpeed = 1;
  put(0, 1, 1, 0, 0, 0, 14, 16);  // channel 1 breaks on row 1
  put(1, 0, 17, 0, 0, 0, 14, 0);
  put(2, 0, 0, 0, 0, 0, 14, 70);  // a break to row 70 starts at row 0
  restartSong();
  Rows rows = visitedRows(6);
  EXPECT_EQ(rows, (Rows{{0, 0}, {0, 1}, {1, 16}, {1, 17}, {2, 0}, {0, 0}}));
}

TEST_F(SequenceTest, JumpsAndMissingPatterns) {
  buildSong(1, 2, {0, 7, 1, 0});
  song.initialSpeed = 1;
  put(0, 0, 0, 0, 0, 0, 12, 2);  // to entry 2 (pattern 1)
  put(1, 0, 0, 0, 0, 0, 12, 9);  // past the end: entry 0
  restartSong();
  EXPECT_EQ(visitedRows(1), (Rows{{0, 0}}));  // (pattern, row)
  EXPECT_EQ(player.sequencePosition, 1);    // the jump is pending
  EXPECT_EQ(player.playingEntry, 0);
  EXPECT_EQ(visitedRows(2), (Rows{{1, 0}, {0, 0}}));
  put(0, 0, 0, 0, 0, 0, 14, 0);  // a plain break skips entry 1, which names no pattern
  restartSong();
  EXPECT_EQ(visitedRows(2), (Rows{{0, 0}, {1, 0}}));
}

TEST_F(SequenceTest, SequenceWithoutExistingPatternStaysSilentAndEnds) {
  buildSong(1, 1, {5, 6, 7});
  setSample(1, flat(100, 10), 0, 100);
  restartSong();
  mixVoices[0].active = true;
  Rows rows = visitedRows(50);
  EXPECT_TRUE(rows.empty());
  EXPECT_FALSE(mixVoices[0].active);
  song.sequence[1] = 0;  // an edit that names a pattern brings the song back
  EXPECT_FALSE(visitedRows(12).empty());
}

TEST_F(SequenceTest, PatternLoopPlaysRowsThreeTimes) {
  buildSong(1, 1, {0});
  song.initialSpeed = 1;
  put(0, 0, 8, 0, 0, 0, 15, 6 * 256);
  put(0, 0, 11, 0, 0, 0, 15, 6 * 256 + 2);
  restartSong();
  Rows rows = visitedRows(21);
  std::vector<int> got;
  for (auto& r : rows) got.push_back(r.second);
  std::vector<int> want = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 8, 9, 10, 11, 8, 9, 10, 11, 12};
  EXPECT_EQ(got, want);
}

TEST_F(SequenceTest, PatternLoopWithoutStartGoesToPatternStart) {
  buildSong(1, 1, {0});
  song.initialSpeed = 1;
  put(0, 0, 2, 0, 0, 0, 15, 6 * 256 + 1);
  restartSong();
  std::vector<int> got;
  for (auto& r : visitedRows(7)) got.push_back(r.second);
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 0, 1, 2, 3}));
}

TEST_F(SequenceTest, PatternDelaySkipsRowTicks) {
  buildSong(1, 1, {0});
  song.initialSpeed = 2;
  put(0, 0, 1, 0, 0, 0, 15, 14 * 256 + 2);
  restartSong();
  std::vector<int> got;
  for (auto& r : visitedRows(11)) got.push_back(r.second);
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3}));  // row 1 lasts 3 × 2 ticks
}

TEST_F(SequenceTest, PositionCommandsDropAPendingBreak) {
  // Speed 2. Pattern 0 breaks to row 40 on row 3. The listener moves the position while that
  // row still plays (tick 1); the pattern entered later by the normal advance starts at row 0.
  // tick | row read       | command
  //  0   | (0,3) D40      |
  //  1   | -              | setPlayPosition(1, 62) / skipToPreviousPattern
  //  2   | (1,62) or (2,0) |
  for (int command = 0; command < 2; ++command) {
    buildSong(1, 3, {0, 1, 2});
    song.initialSpeed = 2;
    put(0, 0, 3, 0, 0, 0, 14, 40);
    restartSong();
    runTicks(6);  // rows 0..2
    EXPECT_EQ(visitedRows(1), (Rows{{0, 3}}));
    if (command == 0) {
      setPlayPosition(1, 62);
      EXPECT_EQ(visitedRows(6), (Rows{{1, 62}, {1, 63}, {2, 0}})) << "setPlayPosition";
    } else {
      skipToPreviousPattern();  // from entry 0: the last entry, from its start
      Rows rows = visitedRows(130);
      ASSERT_EQ(rows.size(), 65u);
      EXPECT_EQ(rows.front(), (std::pair<int, int>{2, 0}));
      EXPECT_EQ(rows.back(), (std::pair<int, int>{0, 0})) << "previous";
    }
  }
}

TEST_F(SequenceTest, PositionCommandsStartTheLoopsAfresh) {
  // Speed 1. Pattern 0 sets a loop start on row 32 (E60) and loops once at row 33 (E61); the
  // listener leaves in the middle of the loop, at row 32 of its second pass. Pattern 1 loops
  // rows 0..2 twice (E62 on row 2, no E60: the pattern start).
  // command                 | rows then read
  // setPlayPosition(1, 0)   | 0 1 2 0 1 2 0 1 2 3
  // skipToNextPattern       | the same
  // skipToPreviousPattern   | (from entry 1: entry 0 from row 0, its loop runs from its start)
  for (int command = 0; command < 3; ++command) {
    buildSong(1, 2, {0, 1});
    song.initialSpeed = 1;
    put(0, 0, 32, 0, 0, 0, 15, 6 * 256 + 0);
    put(0, 0, 33, 0, 0, 0, 15, 6 * 256 + 1);
    put(1, 0, 2, 0, 0, 0, 15, 6 * 256 + 2);
    restartSong();
    runTicks(35);  // rows 0..33, then row 32 again: mid-loop
    ASSERT_EQ(player.playingRow, 32);
    if (command < 2) {
      if (command == 0)
        setPlayPosition(1, 0);
      else
        skipToNextPattern();
      Rows rows = visitedRows(10);
      EXPECT_EQ(rows, (Rows{{1, 0}, {1, 1}, {1, 2}, {1, 0}, {1, 1}, {1, 2}, {1, 0}, {1, 1}, {1, 2}, {1, 3}}));
    } else {
      setPlayPosition(1, 0);
      skipToPreviousPattern();
      Rows rows = visitedRows(36);
      // Rows 0..33, then 32 and 33 once more: the loop plays twice, as on the first visit.
      ASSERT_EQ(rows.size(), 36u);
      EXPECT_EQ(rows[33], (std::pair<int, int>{0, 33}));
      EXPECT_EQ(rows[34], (std::pair<int, int>{0, 32}));
      EXPECT_EQ(rows[35], (std::pair<int, int>{0, 33}));
    }
  }
}

TEST_F(SequenceTest, PositionCommands) {
  buildSong(1, 3, {0, 1, 2});
  song.initialSpeed = 1;
  restartSong();
  setPlayPosition(1, 5);
  EXPECT_EQ(player.currentPattern, 1);
  EXPECT_EQ(visitedRows(2), (Rows{{1, 5}, {1, 6}}));
  skipToNextPattern();
  EXPECT_EQ(visitedRows(1), (Rows{{2, 0}}));
  skipToNextPattern();
  skipToNextPattern();  // twice before a row: past the end, which starts the song again
  EXPECT_EQ(visitedRows(1), (Rows{{0, 0}}));
  skipToNextPattern();
  skipToNextPattern();  // twice from entry 0: entry 2
  EXPECT_EQ(visitedRows(1), (Rows{{2, 0}}));
  skipToPreviousPattern();
  EXPECT_EQ(player.currentPattern, 1);
  EXPECT_EQ(visitedRows(1), (Rows{{1, 0}}));
  skipToPreviousPattern();
  skipToPreviousPattern();  // from entry 0 to the last
  EXPECT_EQ(visitedRows(1), (Rows{{2, 0}}));
  setChannelMute(0, false);
  EXPECT_FALSE(mixVoices[0].audible);
  setChannelMute(16, false);  // ignored
  setChannelMute(0, true);
}

TEST_F(SequenceTest, RecordingWritesWhereTheListenerIs) {
  buildSong(2, 2, {0, 1});
  restartSong();
  setPlayPosition(1, 2);
  runTicks(1);  // entry 1, row 2, tick 0: now = 12 ticks
  setCellTicksBack(5, 1, 49, 3, -1, -1, -1);
  EXPECT_EQ(getCell(patternTrack(1, 1), 1).note, 49);  // 12 − 5 = 7 = row 1, tick 1
  setCellTicksBack(20, 0, 50, -1, -1, 15, -1);  // 12 − 20 + 384 = 376: row 62, tick 4
  TrackCell c = getCell(patternTrack(0, 0), 62);
  EXPECT_EQ(c.note, 50);
  EXPECT_EQ(c.effect, 15);
  EXPECT_EQ(c.parameter(), 13 * 256 + 4);
  outputBuffers.frames = 1024;
  mixer.tickFramesLeft = 441;
  EXPECT_EQ(recordTicksBack(0), 5u);    // 2,048 frames: ⌊2,048 ÷ 441⌉ = 4 r 284, rounded up
  EXPECT_EQ(recordTicksBack(1024), 2u);  // 1,024 ÷ 441 = 2 r 142
  // With the short buffers for playing live the note was heard sooner.
  outputBuffers.frames = 256;
  EXPECT_EQ(recordTicksBack(0), 1u);    // 512 frames
  EXPECT_EQ(recordTicksBack(256), 1u);  // 256 frames, rounded up to one tick
  outputBuffers.frames = 1024;
}


// What playing leaves behind must not reach the next start: the remembered effect parameters,
// volumes, pitches, glissando, tremor and retrigger state, and the mixer's step and levels.
class FreshStartTest : public PlayerFixture {
 protected:
  // Two channels whose first rows take every parameter from memory (a 0 keeps the last one) and
  // play on with what the voice has; later rows give those memories values.
  void buildRemembering() {
    buildSong(2, 1, {0});
    setSample(1, ramp(), 0, 256);
    put(0, 0, 0, 49, 1, 0, kFxVibrato, 0);
    put(0, 1, 0, 49, 1, 0, kFxVolumeSlide, 0);
    put(0, 0, 1, 0, 0, 0, kFxPortaUp, 0);
    put(0, 1, 1, 0, 0, 0, kFxTremolo, 0);
    put(0, 0, 2, 0, 0, 0, kFxMultiRetrigger, 0);
    put(0, 1, 2, 0, 0, 0, kFxTremor, 0);
    put(0, 0, 3, 61, 0, 0, kFxTonePorta, 0);
    put(0, 1, 3, 0, 0, 0, kFxArpeggio, 0);
    put(0, 0, 4, 0, 1, 0, kFxSampleOffset, 2);  // the voice's step, without a note
    put(0, 1, 4, 0, 0, 0, kFxVibratoSlide, 0);
    put(0, 0, 10, 37, 1, 40, kFxVibrato, 0x0848);
    put(0, 1, 10, 73, 1, 0, kFxVolumeSlide, 0x0004);
    put(0, 0, 11, 0, 0, 0, kFxPortaUp, 0x0030);
    put(0, 1, 11, 0, 0, 0, kFxTremolo, 0x0C30);
    put(0, 0, 12, 0, 0, 0, kFxExtended, kExtGlissando * 256 + 1);
    put(0, 1, 12, 0, 0, 0, kFxTremor, 0x0302);
    put(0, 0, 13, 0, 0, 0, kFxMultiRetrigger, 0x2101);
    put(0, 1, 13, 0, 0, 0, kFxArpeggio, 0x0307);
    put(0, 0, 14, 0, 0, 0, kFxTonePorta, 0x0040);
    put(0, 1, 14, 0, 0, 0, kFxExtended, kExtVibratoWave * 256 + 2);
    put(0, 1, 15, 0, 0, 0, kFxVibrato, 0x0F0F);
  }
  // Another song that leaves other values in the same memories.
  void buildOther() {
    buildSong(3, 1, {0});
    setSample(1, flat(3000, 90), 0, 3000);
    for (int c = 0; c < 3; ++c) {
      put(0, c, 0, 20 + 12 * c, 1, 50, kFxVolumeSlide, 0x0200);
      put(0, c, 1, 0, 0, 0, kFxVibrato, 0x0A0C);
      put(0, c, 2, 0, 0, 0, kFxTremolo, 0x050E);
      put(0, c, 3, 0, 0, 0, kFxPortaDown, 0x0011);
      put(0, c, 4, 0, 0, 0, kFxMultiRetrigger, 0x3305);
      put(0, c, 5, 0, 0, 0, kFxTremor, 0x0104);
      put(0, c, 6, 0, 0, 0, kFxTonePorta, 0x0009);
      put(0, c, 7, 0, 0, 0, kFxArpeggio, 0x0C05);
      put(0, c, 8, 0, 0, 0, kFxExtended, kExtTremoloWave * 256 + 1);
    }
  }
  static std::vector<int> ramp() {
    std::vector<int> b(256);
    for (int i = 0; i < 256; ++i) b[size_t(i)] = i;
    return b;
  }
  // The first eight rows from a restart, 8-bit mono at 22,050 Hz.
  std::vector<uint8_t> firstRows() {
    restartSong();
    std::vector<uint8_t> out(8 * 6 * 441);
    mixFrames(out.data(), uint32_t(out.size()));
    return out;
  }
  void playToTheEnd() {
    restartSong();
    std::vector<uint8_t> out(64 * 6 * 441);
    mixFrames(out.data(), uint32_t(out.size()));
  }
};

TEST_F(FreshStartTest, ARestartPlaysTheSongAsTheFirstStartDid) {
  buildRemembering();
  const std::vector<uint8_t> first = firstRows();
  EXPECT_NE(std::count(first.begin(), first.end(), 128), ptrdiff_t(first.size()));  // it sounds
  playToTheEnd();
  EXPECT_TRUE(firstRows() == first);
}

TEST_F(FreshStartTest, ASongPlaysAsItDidBeforeAnotherSongPlayed) {
  buildRemembering();
  const std::vector<uint8_t> alone = firstRows();
  clearSong();
  buildOther();
  playToTheEnd();
  clearSong();
  buildRemembering();
  EXPECT_TRUE(firstRows() == alone);
}

TEST_F(FreshStartTest, MutesOutlastARestart) {
  buildRemembering();
  setChannelMute(1, false);
  restartSong();
  EXPECT_FALSE(mixVoices[1].audible);
  EXPECT_TRUE(mixVoices[0].audible);
  setChannelMute(1, true);
}

}  // namespace
