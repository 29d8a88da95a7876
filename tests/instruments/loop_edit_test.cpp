#include "instruments/loop_edit.h"

#include <string>
#include <vector>

#include "instrument_fixture.h"
#include "platform/text_screen.h"

using namespace uitest;
namespace K = platform::key;

namespace {

class LoopEditTest : public InstrumentScreen {
 protected:
  // Slot 1: a sample of `length` bytes, a sine-like ramp, no loop.
  void makeSample(uint32_t length, int32_t loopStart = -1, uint32_t loopEnd = 0) {
    ASSERT_EQ(allocateInstrumentSample(1, length), kSongOk);
    Instrument& in = instrumentSlot(1);
    uint8_t* p = flatPointer(in.sample);
    for (uint32_t i = 0; i < length; ++i) p[i] = uint8_t(int8_t((i * 7) % 200 - 100));
    in.loopStart = loopStart;
    in.loopEnd = loopStart >= 0 ? loopEnd : length;
    in.c2Rate = 8288;
    headers = songHeaders();
  }
  InstrumentHeaders headers;
  InstrumentHeader& copy() { return headers[0]; }
};

TEST(LoopArithmetic, OverviewLevels) {
  uint8_t levels[kOverviewColumns];
  // 125 parts of 2 bytes: |x| = 128 gives the full 56, 64 gives 28, 1 gives 0.4 -> 0 and 2 ->
  // 0.875 -> 1 by the rounding bit.
  std::vector<uint8_t> bytes(250, 0);
  bytes[0] = bytes[1] = 0x80;
  bytes[2] = bytes[3] = 64;
  bytes[4] = bytes[5] = 1;
  bytes[6] = bytes[7] = 0xFE;  // -2
  overviewLevels(bytes.data(), 250, levels);
  EXPECT_EQ(levels[0], 56);
  EXPECT_EQ(levels[1], 28);
  EXPECT_EQ(levels[2], 0);
  EXPECT_EQ(levels[3], 1);
  EXPECT_EQ(levels[4], 0);
  // 251 bytes: the last part takes the remainder (two bytes for parts 0..123, three for 124).
  std::vector<uint8_t> odd(251, 0);
  odd[250] = 0x80;
  overviewLevels(odd.data(), 251, levels);
  EXPECT_EQ(levels[124], 19);  // 128 * 56 / 3 / 128 = 18.67 -> 19
  // Fewer bytes than columns: one column per byte, the rest 0.
  const uint8_t few[3] = {0x80, 10, 0};
  overviewLevels(few, 3, levels);
  EXPECT_EQ(levels[0], 56);
  EXPECT_EQ(levels[1], 4);  // 10 * 56 / 128 = 4.375
  EXPECT_EQ(levels[3], 0);
  overviewLevels(nullptr, 0, levels);
  EXPECT_EQ(levels[0], 0);
}

TEST(LoopArithmetic, ColumnsAndPositions) {
  EXPECT_EQ(loopColumn(0, 1000), 0);
  EXPECT_EQ(loopColumn(1000, 1000), 124);
  EXPECT_EQ(loopColumn(500, 1000), 62);
  EXPECT_EQ(columnPosition(0, 1000), 0u);
  EXPECT_EQ(columnPosition(124, 1000), 1000u);
  EXPECT_EQ(columnPosition(10, 1000), 81u);  // (10000 + 62) / 124
  EXPECT_EQ(loopColumn(0, 0), kNoLoopColumn);
  // Large samples do not overflow.
  EXPECT_EQ(columnPosition(124, 0xF0000000u), 0xF0000000u);
}

TEST(LoopArithmetic, SmoothenCandidates) {
  std::vector<uint8_t> x(64000);
  for (size_t i = 0; i < x.size(); ++i) x[i] = uint8_t((i * 37) ^ (i >> 3));
  // 8288 Hz: r = 82, so 82 x 82 pairs around a loop in the middle of the sample.
  int32_t start = 20000;
  uint32_t end = 40000;
  EXPECT_EQ(smoothenLoop(x.data(), 64000, 8288, start, end), 82u * 82u);
  EXPECT_GE(start, 20000 - 41);
  EXPECT_LT(start, 20000 - 41 + 82);
  EXPECT_LE(end, 40000u + 41);
  EXPECT_GT(end, 40000u + 41 - 82);
  // A short loop: the search stops as soon as a start candidate reaches the end candidate.
  start = 100;
  end = 110;
  uint32_t pairs = smoothenLoop(x.data(), 64000, 8288, start, end);
  EXPECT_LT(pairs, 82u * 82u);
  EXPECT_GT(pairs, 0u);
  EXPECT_LT(uint32_t(start), end);
  // Below 100 Hz there are no candidates and the loop stays.
  start = 100;
  end = 110;
  EXPECT_EQ(smoothenLoop(x.data(), 64000, 99, start, end), 0u);
  EXPECT_EQ(start, 100);
  EXPECT_EQ(end, 110u);
}

TEST(LoopArithmetic, SmoothenFindsTheSeamlessPair) {
  // A period of 50 bytes: a loop a little off the period is moved onto a seamless join, the
  // cost 0 pair, and of equal pairs the last examined wins.
  std::vector<uint8_t> x(2000);
  for (size_t i = 0; i < x.size(); ++i) x[i] = uint8_t(int8_t((int(i % 50) - 25) * 4));
  int32_t start = 503;
  uint32_t end = 1497;
  ASSERT_GT(smoothenLoop(x.data(), 2000, 4000, start, end), 0u);
  EXPECT_EQ((end - uint32_t(start)) % 50, 0u) << start << " " << end;
}

TEST_F(LoopEditTest, StartAndEndColumnsByKeys) {
  makeSample(1000);
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    int32_t start;
    uint32_t end;
  };
  const std::vector<Case> cases = {
      {"S at 10 and E at 5 swap", {K::kCtrlRight, 's', K::kHome, K::kRight, K::kRight, K::kRight, K::kRight,
                                   K::kRight, 'E', K::kEnter}, 40, 81},
      {"S alone loops to the end", {K::kCtrlRight, K::kCtrlRight, 'S', K::kEnter}, 161, 1000},
      {"space sets the nearer end", {K::kCtrlRight, 's', K::kEnd, K::kCtrlLeft, ' ', K::kEnter}, 81, 919},
      {"Ctrl-Left below 11 goes to 0", {K::kRight, K::kCtrlLeft, 'S', K::kEnter}, 0, 1000},
      {"Escape keeps nothing", {'S', K::kEscape}, -1, 1000},
  };
  for (const auto& c : cases) {
    headers = songHeaders();
    for (uint16_t k : c.keys) key(k);
    int result = loopEditDialog(headers, 1);
    EXPECT_EQ(result, c.keys.back() == K::kEscape ? rcCancel : rcAccept) << c.what;
    EXPECT_EQ(copy().loopStart, c.start) << c.what;
    EXPECT_EQ(copy().loopEnd, c.end) << c.what;
    // The song's own loop is back as it was.
    EXPECT_EQ(instrumentSlot(1).loopStart, -1) << c.what;
    EXPECT_EQ(instrumentSlot(1).loopEnd, 1000u) << c.what;
  }
}

TEST_F(LoopEditTest, OverviewShowsTheSampleAndTheLoop) {
  makeSample(1000, 0, 1000);
  copy().loopStart = 500;
  copy().loopEnd = 1000;
  then([] {
    EXPECT_EQ(textAt(60, 14, 11), " Loop Edit ");
    // Column 0 is outside the loop, column 124 inside; the upper cell of a loud column is a
    // full bar, the lower cell the mirrored glyph.
    EXPECT_EQ(attrAt(3, 19), 0xF8);
    EXPECT_EQ(attrAt(3, 20), 0x8F);
    EXPECT_EQ(attrAt(127, 19), 0xB8);
    EXPECT_EQ(attrAt(127, 20), 0x8B);
    EXPECT_EQ(charAt(65, 15), 'S');
    EXPECT_EQ(charAt(127, 15), 'E');
    // The bar glyphs are in the second set while the dialog is open.
    const uint8_t* full = platform::fontGlyph(1, 0xFF);
    for (int r = 0; r < 14; ++r) EXPECT_EQ(full[r], 0xFF);
    EXPECT_EQ(platform::fontGlyph(1, 0xF2)[11], 0);
    EXPECT_EQ(platform::fontGlyph(1, 0xF2)[12], 0xFF);
    EXPECT_EQ(platform::fontGlyph(1, 0xF2)[13], 0xFF);
    key(K::kEscape);
  });
  std::vector<uint8_t> before(platform::fontGlyph(1, 0xF2), platform::fontGlyph(1, 0xF2) + 14);
  EXPECT_EQ(loopEditDialog(headers, 1), rcCancel);
  // The loop the dialog showed was the working copy's, and the glyphs are given back.
  EXPECT_EQ(instrumentSlot(1).loopStart, 0);
  EXPECT_EQ(std::vector<uint8_t>(platform::fontGlyph(1, 0xF2), platform::fontGlyph(1, 0xF2) + 14), before);
}

TEST_F(LoopEditTest, NumberFields) {
  makeSample(1000, 100, 800);
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    int32_t start;
    uint32_t end;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"End 0 removes the loop", {altKeyOf('E'), '0', K::kEnter}, -1, 1000, nullptr},
      {"a new end", {altKeyOf('E'), '9', '0', '0', K::kEnter}, 100, 900, nullptr},
      {"a new start", {altKeyOf('S'), '2', '0', '0', K::kEnter}, 200, 800, nullptr},
      {"start after the end", {altKeyOf('S'), '9', '0', '0', K::kEnter}, 0, 0, "Loop-start range is from 0 to 800"},
      {"end before the start", {altKeyOf('E'), '5', '0', K::kTab}, 0, 0, "Loop-end range is from 100 to 1000"},
      {"end past the sample", {altKeyOf('E'), '1', '0', '0', '1', K::kEnter}, 0, 0,
       "Loop-end range is from 100 to 1000"},
      {"Remove", {altKeyOf('R'), K::kEnter, altKeyOf('O'), K::kEnter}, -1, 1000, nullptr},
      {"passing through the fields changes nothing", {K::kTab, K::kTab, K::kTab, altKeyOf('O'), K::kEnter}, 100,
       800, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    headers = songHeaders();
    static std::string message;
    message.clear();
    for (uint16_t k : c.keys) key(k);
    if (c.message) {
      then([] {
        message = textAt(22, 7, 50);
        key(K::kEnter);
        key(K::kEscape);
      });
      EXPECT_EQ(loopEditDialog(headers, 1), rcCancel);
      EXPECT_EQ(message.substr(0, std::strlen(c.message)), c.message);
      EXPECT_EQ(copy().loopStart, 100);
    } else {
      EXPECT_EQ(loopEditDialog(headers, 1), rcAccept);
      EXPECT_EQ(copy().loopStart, c.start);
      EXPECT_EQ(copy().loopEnd, c.end);
    }
  }
}

TEST_F(LoopEditTest, SmoothenPutsTheFoundPointsInTheFields) {
  makeSample(1000, 100, 800);
  key(altKeyOf('M'));
  key(K::kEnter);
  then([] {
    // The fields show the points found.
    EXPECT_NE(textAt(12, 26, 3), "100");
    key(altKeyOf('O'));
    key(K::kEnter);
  });
  EXPECT_EQ(loopEditDialog(headers, 1), rcAccept);
  int32_t start = 100;
  uint32_t end = 800;
  smoothenLoop(flatPointer(instrumentSlot(1).sample), 1000, 8288, start, end);
  EXPECT_EQ(copy().loopStart, start);
  EXPECT_EQ(copy().loopEnd, end);
}

TEST_F(LoopEditTest, SlotWithoutDataOnlySaysSo) {
  headers = songHeaders();
  then([] {
    EXPECT_NE(textAt(20, 7, 60).find("no sample data"), std::string::npos);
    key(K::kEnter);
  });
  EXPECT_EQ(loopEditDialog(headers, 5), rcCancel);
}

}  // namespace
