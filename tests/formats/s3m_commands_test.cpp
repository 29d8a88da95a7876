#include "formats/s3m_commands.h"

#include <gtest/gtest.h>

namespace {

constexpr uint8_t cmd(char letter) { return static_cast<uint8_t>(letter - 'A' + 1); }

TEST(S3mCommands, ReadTable) {
  struct Case {
    char letter;
    uint8_t info;
    uint8_t effect;
    uint16_t parameter;
  } cases[] = {
      {'A', 0x06, 16, 0x0600},
      {'B', 0x02, 12, 2},
      {'C', 0x10, 14, 10},            // the row in decimal digits
      {'C', 0x63, 14, 63},
      {'D', 0x0F, 11, 15},            // slide down 15
      {'D', 0xF0, 11, 65280},         // fine slide down 0
      {'D', 0x3F, 11, 3 * 256 + 255}, // fine slide up 3
      {'D', 0x30, 11, 3 * 256},
      {'D', 0x35, 11, 0x0305},
      {'E', 0x10, 3, 128},
      {'F', 0x10, 2, 128},
      {'G', 0xFF, 4, 2040},
      {'H', 0x4F, 5, 0x0478},
      {'I', 0x31, 23, 0x0301},
      {'J', 0x37, 1, 0x0307},
      {'K', 0x02, 7, 2},
      {'L', 0x20, 6, 0x0200},
      {'O', 0x12, 10, 0x120},
      {'Q', 0x48, 22, 8 * 4096 + 264},
      {'Q', 0x06, 22, 6 * 4096},
      {'Q', 0x63, 22, 3 * 4096 + 803},
      {'Q', 0xA1, 22, 1 * 4096 + 514},
      {'Q', 0xF2, 22, 2 * 4096 + 801},
      {'R', 0x23, 8, 0x0203},
      {'S', 0xB2, 15, 0x0602},        // S sub-commands in the tracker's numbering: loop
      {'S', 0x31, 15, 0x0401},        // vibrato waveform
      {'S', 0x12, 15, 0x0302},        // glissando
      {'S', 0xD3, 15, 0x0D03},        // note delay keeps its number
      {'S', 0x81, 0, 0},              // panning: no counterpart
      {'F', 0xF3, 15, 0x0103},        // fine portamento up
      {'E', 0xF2, 15, 0x0202},        // fine portamento down
      {'E', 0xE8, 15, 0x0202},        // extra fine: a quarter
      {'T', 0x96, 17, 150},
      {'X', 0x80, 9, 0x80},
      {'M', 0x12, 0, 0x12},
      {'Z', 0x12, 0, 0x12},
  };
  for (const Case& c : cases) {
    ConvertedEffect got = s3mCommandToEffect(cmd(c.letter), c.info);
    SCOPED_TRACE(testing::Message() << c.letter << std::hex << int(c.info));
    EXPECT_EQ(got.effect, c.effect);
    EXPECT_EQ(got.parameter, c.parameter);
  }
}

// Everything the reader produces for these commands survives a write unchanged.
TEST(S3mCommands, RoundTrip) {
  struct Case {
    char letter;
    uint8_t info;
  } cases[] = {{'A', 0x06}, {'B', 0x02}, {'C', 0x10}, {'D', 0x0F}, {'D', 0xF0}, {'D', 0x3F},
               {'D', 0x30}, {'D', 0x35}, {'E', 0x10}, {'F', 0x10}, {'G', 0xFF}, {'H', 0x4F},
               {'I', 0x31}, {'J', 0x37}, {'K', 0x35}, {'K', 0xF3}, {'L', 0x2F}, {'O', 0x12},
               {'Q', 0x48}, {'Q', 0x06}, {'Q', 0x11}, {'Q', 0x2A}, {'Q', 0x66}, {'Q', 0x77},
               {'Q', 0xE3}, {'Q', 0xF1}, {'Q', 0xD5}, {'R', 0x23}, {'S', 0xB2}, {'S', 0x31}, {'S', 0x12},
               {'S', 0x24}, {'S', 0x43}, {'S', 0xC2}, {'S', 0xD1}, {'S', 0xE3}, {'F', 0xF3},
               {'E', 0xF2}, {'T', 0x96},
               {'X', 0x80}};
  for (const Case& c : cases) {
    ConvertedEffect e = s3mCommandToEffect(cmd(c.letter), c.info);
    S3mCommand back = effectToS3mCommand(e.effect, e.parameter);
    SCOPED_TRACE(testing::Message() << c.letter << std::hex << int(c.info));
    EXPECT_EQ(back.command, cmd(c.letter));
    EXPECT_EQ(back.info, c.info);
  }
}

TEST(S3mCommands, WriteLimitsAndDroppedEffects) {
  EXPECT_EQ(effectToS3mCommand(0, 0x1234).command, 0);
  for (uint8_t e : {13, 19, 20, 21, 24, 200}) {
    S3mCommand c = effectToS3mCommand(e, 0x1234);
    EXPECT_EQ(c.command, 0) << int(e);
    EXPECT_EQ(c.info, 0) << int(e);
  }
  EXPECT_EQ(effectToS3mCommand(2, 65535).info, 0xDF);     // portamento capped below the fine ones
  EXPECT_EQ(effectToS3mCommand(4, 65535).info, 0xFF);
  EXPECT_EQ(effectToS3mCommand(1, 0x0240).info, 0x2F);    // arpeggio nibbles capped
  EXPECT_EQ(effectToS3mCommand(11, 0x0210).info, 0x2E);   // a step of 16 or more is 14
  EXPECT_EQ(effectToS3mCommand(16, 0x1F00).info, 0x1F);   // speed from the high byte
  EXPECT_EQ(effectToS3mCommand(10, 0xFFFF).info, 255);
  // Extended sub-commands without an S of their own take the nearest S3M spelling.
  EXPECT_EQ(effectToS3mCommand(15, 0x0A03).command, cmd('D'));
  EXPECT_EQ(effectToS3mCommand(15, 0x0A03).info, 0x3F);
  EXPECT_EQ(effectToS3mCommand(15, 0x0B03).info, 0xF3);
  EXPECT_EQ(effectToS3mCommand(15, 0x0904).command, cmd('Q'));
  EXPECT_EQ(effectToS3mCommand(15, 0x0904).info, 0x04);
  EXPECT_EQ(effectToS3mCommand(15, 0x0802).command, 0);
  EXPECT_EQ(effectToS3mCommand(15, 0x0130).info, 0xFF);  // fine slides by at most 15
  // Set panning as the pan position S8x: hard left, hard right, an MTM's centre, 3 of 15.
  struct Pan {
    uint16_t parameter;
    uint8_t info;
  } pans[] = {{0x4000, 0x80}, {0x0040, 0x8F}, {0x2020, 0x88}, {0x330D, 0x83}};
  for (const Pan& p : pans) {
    EXPECT_EQ(effectToS3mCommand(18, p.parameter).command, cmd('S')) << p.parameter;
    EXPECT_EQ(effectToS3mCommand(18, p.parameter).info, p.info) << p.parameter;
  }
}

// The writer spells out what the player remembers, one channel's cells in playing order.
TEST(S3mCommands, EffectMemorySpellsOutRememberedValues) {
  struct Step {
    uint8_t effect;
    uint16_t parameter;
    uint8_t wantEffect;
    uint16_t wantParameter;
  };
  const Step steps[] = {
      {2, 0, 0, 0},             // nothing remembered: a slide by 0 does nothing
      {3, 40, 3, 40},
      {2, 0, 3, 40},            // up or down by 0 goes on the way the last one went
      {11, 0x0300, 11, 0x0300},
      {6, 0, 6, 0x0300},        // the volume slide is shared by 6, 7 and 11
      {21, 0, 6, 0x0300},       // "continue": the running effect again
      {30, 0x1234, 6, 0x0300},  // so is a number above 23
      {5, 0x0400, 0, 0},        // a vibrato without a depth does nothing yet
      {5, 0x0020, 5, 0x0420},   // speed and depth are kept apart
      {5, 0x0800, 5, 0x0820},
      {7, 0, 7, 0x0300},
      {10, 0x10, 10, 0x10},     // an offset ends the running effect
      {21, 0, 0, 0},            // and leaves nothing running to continue
      {17, 146, 17, 146},       // tempos go to the S3M writing unchanged
  };
  EffectMemory memory;
  for (const Step& s : steps) {
    EffectMemory::Effect got = memory.resolve(s.effect, s.parameter);
    SCOPED_TRACE(testing::Message() << int(s.effect) << "/" << s.parameter);
    EXPECT_EQ(got.effect, s.wantEffect);
    EXPECT_EQ(got.parameter, s.wantParameter);
  }
  // A peer plays S3M tempos exactly, the player in whole ticks a second: 146 (58 ticks) is
  // written 145, 125 stays.
  EXPECT_EQ(s3mTempoFor(146), 145);
  EXPECT_EQ(s3mTempoFor(125), 125);
  EXPECT_EQ(effectToS3mCommand(17, 146).info, 145);
  EXPECT_EQ(effectToS3mCommand(14, 16).info, 0x16);  // break rows in decimal digits
  EXPECT_EQ(effectToS3mCommand(14, 80).info, 0);
}

}  // namespace
