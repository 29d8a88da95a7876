/*
 * Checks how the cursor's place is turned into a pattern, channel and track, and what a reset
 * keeps. refreshCursor goes from the sequence position to the pattern, from the window through
 * windowChannelMap to the channel, and from both to the track. The song and the map are globals,
 * so the map is set to identity before each test.
 */
#include "editors/editor_state.h"

#include <gtest/gtest.h>

#include "../engine/engine_fixture.h"

namespace {

class EditorStateTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    for (int w = 0; w < MAX_CHANNELS; ++w) windowChannelMap[w] = uint8_t(w);
  }
};

TEST_F(EditorStateTest, RefreshCursorDerivesPatternChannelAndTrack) {
  ASSERT_EQ(newSong(4), kSongOk);
  ASSERT_EQ(createTrack(), kSongOk);  // track 1
  song.sequenceLength = 2;
  song.sequence[1] = 1;
  ASSERT_EQ(setPatternCount(2), kSongOk);
  setPatternTrack(1, 2, 1);
  // Windows 0 and 2 are swapped, so window 0 shows channel 2, which holds track 1 in pattern 1.
  windowChannelMap[0] = 2;
  windowChannelMap[2] = 0;
  EditorState s;
  s.sequencePos = 1;
  refreshCursor(s);
  EXPECT_EQ(s.pattern, 1);
  EXPECT_EQ(s.channel, 2);
  EXPECT_EQ(s.track, 1);
  // A cursor past the end of a shrunken song comes back into it.
  s.sequencePos = 7;
  // With two sequence positions and four channels, the last valid values are 1 and 3.
  s.window = 6;
  refreshCursor(s);
  EXPECT_EQ(s.sequencePos, 1);
  EXPECT_EQ(s.window, 3);
}

TEST_F(EditorStateTest, ResetKeepsClipboardToolsAndAValidMap) {
  ASSERT_EQ(newSong(8), kSongOk);
  windowChannelMap[0] = 1;
  windowChannelMap[1] = 0;
  EditorState s;
  s.clipboard = 1234;
  s.clipSlots = 8;
  s.clipTracks = 3;
  s.clipRows = 16;
  s.transposeDelta = 5;
  s.row = 40;
  s.noteShift = 12;
  s.rowDistance = 4;
  s.activeInstrument = 9;
  s.blockStartRow = 3;
  s.assistVolume = 20;
  resetEditorState(s);
  EXPECT_EQ(s.clipboard, 1234u);
  EXPECT_EQ(s.clipTracks, 3);
  EXPECT_EQ(s.clipRows, 16);
  EXPECT_EQ(s.transposeDelta, 5);
  EXPECT_EQ(s.row, 0);
  EXPECT_EQ(s.noteShift, 36);
  EXPECT_EQ(s.rowDistance, 1);
  EXPECT_EQ(s.activeInstrument, 0);
  EXPECT_EQ(s.blockStartRow, kNoBlock);
  EXPECT_EQ(s.assistVolume, kNoVolume);
  EXPECT_EQ(windowChannelMap[0], 1) << "a valid map survives New and Open";
  // The reset also refreshes the cursor: window 0 is mapped to channel 1.
  EXPECT_EQ(s.channel, 1);

  // A song with fewer channels: the entries that name missing channels cannot stay.
  windowChannelMap[0] = 7;
  windowChannelMap[7] = 0;
  ASSERT_EQ(newSong(4), kSongOk);
  resetEditorState(s);
  for (int w = 0; w < 4; ++w) EXPECT_LT(windowChannelMap[w], 4) << w;
}

}  // namespace
