#include "formats/mod_effects.h"

#include <gtest/gtest.h>

namespace {

TEST(ModEffects, ConversionTable) {
  struct Case {
    uint8_t effect, param;
    ConvertedEffect want;
  } cases[] = {
      {0x0, 0x00, {0, 0, 0}},
      {0x0, 0x37, {1, 0x0307, 0}},      // arpeggio
      {0x1, 0x10, {2, 128, 0}},         // portamentos × 8
      {0x2, 0xFF, {3, 2040, 0}},
      {0x3, 0x04, {4, 32, 0}},
      {0x4, 0x4F, {5, 0x0478, 0}},      // vibrato depth × 8
      {0x5, 0x0A, {6, 10, 0}},          // slide down
      {0x6, 0x30, {7, 0x0300, 0}},      // slide up
      {0x7, 0x23, {8, 0x0203, 0}},
      {0x8, 0x80, {9, 0x80, 0}},
      {0x9, 0x10, {10, 256, 0}},
      {0xA, 0x12, {11, 256, 0}},        // both nibbles: only the upward step stays
      {0xB, 0x05, {12, 5, 0}},
      {0xC, 0x40, {0, 0, 65}},          // set volume goes to the volume column
      {0xC, 0x7F, {0, 0, 65}},
      {0xC, 0x00, {0, 0, 1}},
      {0xD, 0x12, {14, 12, 0}},         // decimal row
      {0xE, 0x93, {22, 3 * 4096, 0}},   // retrigger
      {0xE, 0xA4, {11, 4 * 256 + 255, 0}},
      {0xE, 0xB4, {11, 65280 + 4, 0}},
      {0xE, 0x61, {15, 0x0601, 0}},
      {0xF, 0x1F, {16, 7936, 0}},
      {0xF, 0x7D, {17, 125, 0}},
      {0xF, 0x20, {17, 32, 0}},
  };
  for (const Case& c : cases) {
    ConvertedEffect got = convertModEffect(c.effect, c.param);
    SCOPED_TRACE(testing::Message() << std::hex << int(c.effect) << " " << int(c.param));
    EXPECT_EQ(got.effect, c.want.effect);
    EXPECT_EQ(got.parameter, c.want.parameter);
    EXPECT_EQ(got.volume, c.want.volume);
  }
}

TEST(ModEffects, PeriodsAndFinetune) {
  EXPECT_EQ(modPeriodToNote(0), 0);
  EXPECT_EQ(modPeriodToNote(856), 37);
  EXPECT_EQ(modPeriodToNote(428), 49);
  EXPECT_EQ(modPeriodToNote(113), 72);  // doubled three times to 904
  EXPECT_EQ(modPeriodToNote(1712), 25);
  EXPECT_EQ(modPeriodToNote(4095), 25);
  EXPECT_EQ(modPeriodToNote(1), 0);     // beyond the top octave
  EXPECT_EQ(modFinetuneRate(0), 8288);
  EXPECT_EQ(modFinetuneRate(15), 8228);
  EXPECT_EQ(modFinetuneRate(8), 7823);
  EXPECT_EQ(modFinetuneRate(7), 8718);
  EXPECT_EQ(modFinetuneRate(0xF8), 7823);  // only the low nibble counts
}

}  // namespace
