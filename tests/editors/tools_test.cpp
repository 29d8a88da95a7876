/*
 * Calls the block and area tools directly, without menus, and compares the cells with their known
 * original contents. A tool takes its settings from the editor state, works on a block, track,
 * pattern or the whole song and leaves one undo step. Tracks shared between channels and patterns
 * show whether a tool visits a track once or once for each place that names it.
 */
#include "editors/tools.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "block_fixture.h"

namespace {

// Track 1 is shared: pattern 0 channels 0 and 3, pattern 1 channel 2. Tracks 4 and 11 are then
// named by no pattern.
class ToolsTest : public BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    setPatternTrack(0, 3, 1);
    setPatternTrack(1, 2, 1);
  }
};

// One row of the tool table: its settings, the call, and a model of the result for a single cell.
struct Tool {
  const char* name;
  std::function<void(EditorState&)> setUp;
  int (*run)(EditorState&, ToolArea);
  std::function<TrackCell(TrackCell)> expect;  // one application to an original cell
};

// Runs each tool over each area and checks every cell of every track. A shared track handled twice
// would be raised by 4 instead of 2, so the model of one application would not match.
TEST_F(ToolsTest, EveryToolOverEveryAreaChangesEachTrackOnce) {
  const Tool tools[] = {
      {"transpose", [](EditorState& s) { s.transposeDelta = 2, s.activeInstrument = 0; }, transposeArea,
       [](TrackCell c) {
         if (c.note + 2 <= 96) c.note = uint8_t(c.note + 2);
         return c;
       }},
      {"change one instrument", [](EditorState& s) { s.toolInstrument = 1, s.activeInstrument = 7; },
       changeInstrumentArea,
       [](TrackCell c) {
         if (c.instrument == 1) c.instrument = 7;
         return c;
       }},
      {"change all instruments", [](EditorState& s) { s.toolInstrument = -1, s.activeInstrument = 9; },
       changeInstrumentArea,
       [](TrackCell c) {
         c.instrument = 9;
         return c;
       }},
      {"wipe", [](EditorState&) {}, wipeArea, [](TrackCell) { return TrackCell{}; }},
      {"fill", [](EditorState& s) {
         // An effect is set but left out of the mask below, so the cells must keep their own
         // effect.
         s.assistNote = 50, s.assistVolume = 10, s.assistEffect = 4, s.assistParam = 0xABCD;
         assistMask() = kAssistNote | kAssistVolume | kAssistParam;
       },
       fillAssistArea,
       [](TrackCell c) {
         // The volume 10 is stored as 11, because 0 in a cell means no volume.
         c.note = 50, c.volume = 11;
         c.setParameter(0xABCD);
         return c;
       }},
  };
  struct Area {
    ToolArea area;
    std::set<int> tracks;
    int first, last;
  };
  // The block covers channels 0 to 3, whose tracks are 1, 2, 3 and again 1. Tracks 4 and 11 are
  // missing even from the song area, since nothing refers to them.
  const Area areas[] = {{ToolArea::block, {1, 2, 3}, 10, 20},
                        {ToolArea::track, {1}, 0, 63},
                        {ToolArea::pattern, {1, 2, 3, 5, 6, 7, 8}, 0, 63},
                        {ToolArea::song, {1, 2, 3, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16}, 0, 63}};
  // The mask lives outside the editor state, so it is put back at the end for the tests that
  // follow.
  const int savedMask = assistMask();
  for (const Tool& tool : tools)
    for (const Area& area : areas) {
      mark(0, 10, 3, 20);
      // Channel 3 also names track 1, so the track area works on the shared track.
      cursor(3, 0);
      tool.setUp(s);
      ASSERT_EQ(tool.run(s, area.area), 0) << tool.name;
      EXPECT_EQ(undoStepCount(), 1u);
      for (int t = 0; t < song.trackCount; ++t)
        for (int r = 0; r < 64; ++r) {
          const bool inside = area.tracks.count(t) && r >= area.first && r <= area.last;
          // Track 0 is in none of the areas and has to stay empty.
          const TrackCell was = t ? original(t, r) : TrackCell{};
          ASSERT_EQ(getCell(t, r), inside ? tool.expect(was) : was)
              << tool.name << " area " << int(area.area) << " track " << t << " row " << r;
        }
      std::string what;
      // Undoing brings the original cells back for the next combination. Clearing the journal
      // afterwards lets the count start from nothing again.
      ASSERT_EQ(undoLastStep(what), kUndoDone);
      ASSERT_EQ(getCell(1, 10), original(1, 10));
      undoClear();
    }
  assistMask() = savedMask;
}

TEST_F(ToolsTest, TransposeWithAnActiveInstrumentTouchesOnlyItsNotesAndNeverLeavesTheRange) {
  s.transposeDelta = 5;
  s.activeInstrument = 5;  // track 5's cells hold instrument 5
  ASSERT_EQ(transposeArea(s, ToolArea::pattern), 0);
  EXPECT_EQ(getCell(5, 0).note, original(5, 0).note + 5);
  EXPECT_EQ(getCell(6, 0), original(6, 0));
  // 95 + 3 = 98 lies above 96, so this note must stay unchanged; the key-off below is not a pitch
  // and must not move either.
  setCell(2, 0, 95, 0, -1, -1, -1);
  setCell(2, 1, kNoteKeyOff, 0, -1, -1, -1);
  s.activeInstrument = 0;
  s.transposeDelta = 3;
  ASSERT_EQ(transposeArea(s, ToolArea::track), 0);  // window 0: track 1
  cursor(1, 0);
  ASSERT_EQ(transposeArea(s, ToolArea::track), 0);
  EXPECT_EQ(getCell(2, 0).note, 95) << "would pass 96";
  EXPECT_EQ(getCell(2, 1).note, kNoteKeyOff);
}

TEST_F(ToolsTest, SlideInterpolatesTheVolumesInsideTheBlock) {
  setCell(1, 0, -1, -1, 0 + 1, -1, -1);
  setCell(1, 4, -1, -1, 64 + 1, -1, -1);
  mark(0, 0, 0, 4);
  ASSERT_EQ(slideBlockVolumes(s), 0);
  // From 0 to 64 over four rows is a step of 16 for each row.
  const int want[] = {0, 16, 32, 48, 64};
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(getCell(1, r).volume, want[r] + 1);
    EXPECT_EQ(getCell(1, r).note, original(1, r).note);
  }
  unmarkBlock(s);
  EXPECT_EQ(slideBlockVolumes(s), kBlockNotMarked);
}

TEST_F(ToolsTest, CalculateScalesTheParametersAndRefusesDivisorZero) {
  setCell(2, 3, -1, -1, -1, -1, 0x0010);
  setCell(2, 4, -1, -1, -1, -1, 0xFFFF);
  mark(1, 3, 1, 4);
  s.multiplier = 3;
  s.divisor = 2;
  ASSERT_EQ(calculateBlockParameters(s), 0);
  EXPECT_EQ(getCell(2, 3).parameter(), 0x0018);
  // 65535 * 3 / 2 = 98302 does not fit 16 bits; the cell keeps the low part, 0x7FFE.
  EXPECT_EQ(getCell(2, 4).parameter(), uint16_t(0xFFFFu * 3 / 2));
  s.divisor = 0;
  EXPECT_EQ(calculateBlockParameters(s), kToolDivisorZero);
  // The refused call must leave the result of the earlier one in place.
  EXPECT_EQ(getCell(2, 3).parameter(), 0x0018);
}

TEST_F(ToolsTest, ChannelCountToolKeepsCursorBlockAndClipboardInsideTheSong) {
  // The block reaches to channel 5 and the copy holds six channels, so both extend beyond the four
  // that will remain.
  mark(0, 0, 5, 3);
  ASSERT_EQ(copyBlock(s), 0);
  cursor(6, 0);
  windowChannelMap[0] = 6;
  windowChannelMap[6] = 0;
  ASSERT_EQ(changeChannelCount(s, 4), 0);
  EXPECT_EQ(song.channelCount, 4);
  // The cursor moves from window 6 to the last window left. The block is unmarked because its end
  // has gone, and the clipboard is cut from six tracks to four.
  EXPECT_EQ(s.window, 3);
  EXPECT_FALSE(blockMarked(s));
  EXPECT_EQ(s.clipTracks, 4);
  for (int w = 0; w < 4; ++w) EXPECT_LT(windowChannelMap[w], 4);
  // The track has to be looked up again through the repaired map, not carried over from the old
  // window.
  EXPECT_EQ(s.track, patternTrack(0, windowChannelMap[3]));
  std::string what;
  ASSERT_EQ(undoLastStep(what), kUndoDone);
  EXPECT_EQ(song.channelCount, 8);
  // Undo restores the removed channels together with their tracks, here the last one of pattern 1.
  EXPECT_EQ(patternTrack(1, 7), 16);
  EXPECT_EQ(changeChannelCount(s, 17), kSongBadArgument);
}

}  // namespace
