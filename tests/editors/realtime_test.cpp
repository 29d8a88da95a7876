// Realtime recording through a real (silent) driver back end on a clock the test moves: notes
// land where the listener hears the song, not where the player computes it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "sound_fixture.h"
#include "editors/track_editor.h"
#include "engine/driver_file.h"
#include "engine/mixer.h"
#include "engine/player.h"
#include "engine/sound_driver.h"
#include "engine/model/undo_journal.h"
#include "platform/audio.h"

namespace {

class RealtimeTest : public SoundEditorTest {
 protected:
  void SetUp() override {
    SoundEditorTest::SetUp();
    makeSong(2);
  }
  // Plays from the song start until `frames` frames have been heard, then records `key`.
  void recordAfter(uint32_t frames, int key) {
    restartSong();
    ASSERT_EQ(setPlayback(true), 0);
    clock_.advance(frames);
    clock_.waitIdle();
    state.realtime = true;
    handleTrackKey(state, key);
    state.realtime = false;
    ASSERT_EQ(setPlayback(false), 0);
  }
};

TEST_F(RealtimeTest, NoteDelayModeWritesTheEarlierRowWithTheTickOffset) {
  // Heard: frame 1,536, tick 3 of row 0, while the player computes row 1: three ticks back.
  config::options.RealtimeRecordMode = 2;
  state.activeInstrument = 3;
  state.window = 1;
  refreshCursor(state);
  recordAfter(1024 + 512, 'y');
  const TrackCell c = getCell(patternTrack(0, 1), 0);
  // With the note shift at its default of 36, 'y' gives 36 + 1 = 37; in the other tests 'x' gives
  // 36 + 3 = 39.
  EXPECT_EQ(c.note, 37);
  EXPECT_EQ(c.instrument, 3);
  EXPECT_EQ(c.effect, 15);
  // The low byte holds the tick within the row, here 3.
  EXPECT_EQ(c.parameter(), 0x0D03);
  // Row 1, which the player is already computing, must stay empty.
  EXPECT_TRUE(getCell(patternTrack(0, 1), 1).empty());
  EXPECT_TRUE(songModified);
}

TEST_F(RealtimeTest, NewNoteEffectModeAndVelocity) {
  config::options.RealtimeRecordMode = 1;
  config::options.NewNoteEffectMode = 2;
  config::options.RealtimeVelocity = true;
  state.velocityVolume = 40;
  recordAfter(1024 + 512, 'x');
  const TrackCell c = getCell(patternTrack(0, 0), 0);
  EXPECT_EQ(c.note, 39);
  // Cells store a volume one higher than its value, so 40 is written as 41 and 0 is left to mean
  // no volume.
  EXPECT_EQ(c.volume, 41);
  // This record mode writes the row alone, without the delay effect that would carry the tick.
  EXPECT_EQ(c.effect, 0);
  EXPECT_EQ(c.parameter(), 0);
  EXPECT_EQ(state.row, 0) << "no line feed while recording";
}

TEST_F(RealtimeTest, SetIfZeroWithoutAnActiveInstrumentKeepsTheHeardCellsInstrument) {
  config::options.NewNoteInstMode = 2;
  config::options.RealtimeRecordMode = 1;
  // An argument of -1 leaves that field as it is, so only instrument 5 is placed in the cell.
  setCell(patternTrack(0, 0), 0, -1, 5, -1, -1, -1);
  state.activeInstrument = 0;
  recordAfter(1024 + 512, 'y');
  EXPECT_EQ(getCell(patternTrack(0, 0), 0).note, 37);
  EXPECT_EQ(getCell(patternTrack(0, 0), 0).instrument, 5);
  // The second take hits the same cell, and this time the active instrument 2 replaces the 5.
  state.activeInstrument = 2;
  recordAfter(1024 + 512, 'x');
  EXPECT_EQ(getCell(patternTrack(0, 0), 0).instrument, 2);
}

TEST_F(RealtimeTest, ATakeIsOneUndoStepUndoneWhileTheSongPlays) {
  // The editing screen opens one step around F6; the play screen's notes all fall into it.
  ASSERT_EQ(createTrack(), kSongOk);
  // Channel 1 gets a track of its own; the two notes both fall on row 0 and would otherwise meet
  // in one cell.
  setPatternTrack(0, 1, 1);
  // Drops what the preparation recorded, so that the count below covers the take alone.
  undoClear();
  {
    // The step lasts until the end of this scope, so it has to close before the steps are counted.
    UndoStep take("Realtime recording");
    recordAfter(1024 + 512, 'y');
    state.window = 1;
    refreshCursor(state);
    recordAfter(1024 + 512, 'x');
  }
  ASSERT_EQ(undoStepCount(), 1u);
  EXPECT_EQ(getCell(patternTrack(0, 0), 0).note, 37);
  EXPECT_EQ(getCell(patternTrack(0, 1), 0).note, 39);
  restartSong();
  ASSERT_EQ(setPlayback(true), 0);
  // Time advances on both sides of the undo, so the cells change while the player is in the middle
  // of the song.
  clock_.advance(2048);
  std::string what;
  EXPECT_EQ(undoLastStep(what), kUndoDone);
  clock_.advance(2048);
  clock_.waitIdle();
  ASSERT_EQ(setPlayback(false), 0);
  EXPECT_EQ(what, "Realtime recording");
  EXPECT_TRUE(getCell(patternTrack(0, 0), 0).empty());
  EXPECT_TRUE(getCell(patternTrack(0, 1), 0).empty());
}

}  // namespace
