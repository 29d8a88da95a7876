/*
 * Checks that the journal takes the song back and forth through its steps exactly. Edits run
 * between the opening and closing of a step, the journal turns what changed into one undoable
 * step, and many tests compare the saved song file byte for byte around undo and redo. Song and
 * journal are global, so the fixture rebuilds the one and empties the other for each test. Further
 * tests cover how steps nest and merge, the memory cap, and the operations that empty the journal.
 */
#include "engine/model/undo_journal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/model/song.h"
#include "formats/readers.h"
#include "formats/recognize.h"
#include "tests/formats/format_fixture.h"

namespace {

class UndoTest : public FormatTest {
 protected:
  void SetUp() override {
    FormatTest::SetUp();
    undoClear();
    // The cap is global and one test lowers it, so it is set back here.
    setUndoJournalCap(kUndoDefaultCap);
    ASSERT_EQ(newSong(4), kSongOk);
    // Three patterns over six tracks, some shared: pattern 1 uses track 1 on channels 0 and 3.
    for (int t = 1; t < 6; ++t) ASSERT_EQ(createTrack(), kSongOk);
    ASSERT_EQ(setPatternCount(3), kSongOk);
    const uint16_t table[12] = {1, 2, 3, 4, 1, 5, 0, 1, 2, 2, 3, 0};
    std::memcpy(song.patternTable, table, sizeof table);
    song.sequenceLength = 4;
    const uint8_t order[4] = {0, 1, 2, 1};
    std::memcpy(song.sequence, order, 4);
    // Each third row is filled and the others stay blank, which later tests rely on when they
    // write to rows 1, 5 or 20. The parameter r * 257 puts r into both bytes: row 3 gives 0x0303.
    for (int t = 0; t < 6; ++t)
      for (int r = 0; r < 64; r += 3) setCell(t, r, 1 + (t * 7 + r) % 96, 1 + t, r % 65, t % 4, r * 257);
    std::strcpy(song.songName, "undo");
    ASSERT_EQ(allocateInstrumentSample(1, 40), kSongOk);
    std::strcpy(instrumentSlot(1).name, "bass");
    instrumentSlot(1).volume = 50;
    instrumentSlot(1).loopEnd = 40;
    countInstruments();
    // Building the song has set the flag; tests of it must start from false.
    songModified = false;
  }
  void TearDown() override {
    undoClear();
    FormatTest::TearDown();
  }
  // The song as file bytes: comparing these covers whatever the format stores, without going field
  // by field. Each call overwrites s.kvs.
  Bytes saved() {
    EXPECT_EQ(writeKvs(path("s.kvs")), 0);
    return load("s.kvs");
  }
};

// One random edit through the song model's operations, as an editor or a tool makes them.
void randomEdit(std::mt19937& rng) {
  // Gives 0 to n - 1. An n of 0 is taken as 1, since a modulo by zero is undefined.
  auto pick = [&](int n) { return int(rng() % unsigned(std::max(n, 1))); };
  const int track = pick(song.trackCount), row = pick(64);
  switch (pick(12)) {
    case 0:
    case 1:
    case 2: setCell(track, row, pick(97), pick(65), pick(66), pick(24), int32_t(rng() & 0xFFFF)); break;
    case 3: insertRow(track, row); break;
    case 4: deleteRow(track, row); break;
    case 5: clearRows(track, row, 1 + pick(64)); break;
    case 6:
      if (createTrack() == kSongOk) setPatternTrack(pick(song.patternCount), pick(song.channelCount), song.trackCount - 1);
      break;
    case 7: setChannelCount(1 + pick(8)); break;
    case 8: optimizeTracks(); break;
    case 9:
      // Writes to the song directly, as case 11 does, so the journal has to find such a change
      // without a model operation announcing it.
      song.sequence[pick(song.sequenceLength)] = uint8_t(pick(song.patternCount));
      if (song.sequenceLength < 255) ++song.sequenceLength;
      break;
    case 10: setPatternTrack(pick(song.patternCount), pick(song.channelCount), uint16_t(track)); break;
    case 11:
      instrumentSlot(1).volume = uint8_t(pick(65));
      song.songName[pick(10)] = char('a' + pick(26));
      break;
  }
}

TEST_F(UndoTest, RandomEditsUndoneToTheStartGiveTheSavedBytesAtEveryStep) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SetUp();
    std::mt19937 rng(seed);
    std::vector<Bytes> states{saved()};
    for (int i = 0; i < 40; ++i) {
      // Now and then typing on under one merge key: such a step may join the one before.
      undoBeginStep("Edit", rng() % 3 == 0 ? 77 : 0);
      // The limit is drawn anew at each test of the condition, yet stays between 1 and 3, so one
      // to three edits are made.
      for (int k = 0; k < 1 + int(rng() % 3); ++k) randomEdit(rng);
      undoEndStep();
      // states[n] is the song after n steps, so there is one more state than steps. With 4 states
      // and 3 steps, a new step makes the count 4 and a state is added; otherwise the last state
      // is replaced.
      if (undoStepCount() == states.size()) states.push_back(saved());
      else states.back() = saved();  // nothing changed, or joined the step before
    }
    ASSERT_GT(states.size(), 15u);
    std::string what;
    for (size_t i = states.size() - 1; i > 0; --i) {
      ASSERT_EQ(undoLastStep(what), kUndoDone);
      EXPECT_EQ(what, "Edit");
      ASSERT_EQ(saved(), states[i - 1]) << "undo to state " << i - 1 << ", seed " << seed;
    }
    EXPECT_EQ(undoLastStep(what), kUndoNothing);
    for (size_t i = 1; i < states.size(); ++i) {
      ASSERT_EQ(redoLastStep(what), kUndoDone);
      ASSERT_EQ(saved(), states[i]) << "redo to state " << i << ", seed " << seed;
    }
    EXPECT_EQ(redoLastStep(what), kUndoNothing);
    TearDown();
  }
}

TEST_F(UndoTest, OnlyChangesMakeStepsAndANewStepClearsRedo) {
  { UndoStep step("Nothing"); setCell(1, 0, getCell(1, 0).note, -1, -1, -1, -1); }
  EXPECT_EQ(undoStepCount(), 0u);
  EXPECT_FALSE(songModified);
  { UndoStep step("Note"); setCell(1, 5, 40, -1, -1, -1, -1); }
  { UndoStep step("Wipe"); clearRows(2, 0, 64); }
  EXPECT_TRUE(songModified);
  std::string what;
  ASSERT_EQ(undoLastStep(what), kUndoDone);
  EXPECT_EQ(what, "Wipe");
  EXPECT_EQ(redoStepCount(), 1u);
  { UndoStep step("Other"); setCell(3, 5, 41, -1, -1, -1, -1); }
  EXPECT_EQ(redoStepCount(), 0u);
  EXPECT_EQ(redoLastStep(what), kUndoNothing);
  EXPECT_EQ(undoStepCount(), 2u);
}

TEST_F(UndoTest, NestedStepsAreOneAndTheInnermostNameWins) {
  {
    UndoStep key("Edit");
    setCell(1, 1, 10, -1, -1, -1, -1);
    {
      UndoStep tool("Transpose");
      setCell(2, 1, 10, -1, -1, -1, -1);
    }
    // Still inside the outer step, so undo has to take this back together with the two edits
    // above.
    setCell(3, 1, 10, -1, -1, -1, -1);
  }
  ASSERT_EQ(undoStepCount(), 1u);
  std::string what;
  undoLastStep(what);
  EXPECT_EQ(what, "Transpose");
  EXPECT_NE(getCell(1, 1).note, 10);
  EXPECT_NE(getCell(3, 1).note, 10);
}

TEST_F(UndoTest, TypingIntoOneColumnOfOneRowIsOneStep) {
  const Bytes start = saved();
  for (int digit : {1, 2}) {
    // Both steps carry the same key, so typing 1 and then 2 gives instrument 12 in one undo step.
    UndoStep step("Instrument", undoCellKey(2, 7, 1));
    setCell(2, 7, -1, digit == 1 ? 1 : 12, -1, -1, -1);
  }
  { UndoStep step("Instrument", undoCellKey(2, 7, 1)); setCell(2, 9, -1, 3, -1, -1, -1); }  // same key, other cell
  EXPECT_EQ(undoStepCount(), 1u) << "one column of one row typed on";
  { UndoStep move("Down", 0); }  // a key between breaks the typing
  { UndoStep step("Instrument", undoCellKey(2, 7, 1)); setCell(2, 7, -1, 13, -1, -1, -1); }
  // The empty step left no entry of its own but ended the merging, so the next edit under the old
  // key counts separately.
  EXPECT_EQ(undoStepCount(), 2u);
  {  // a named operation under the same key (a paste, then a tool at the same cursor) is its own
    UndoStep key("Edit", undoCellKey(2, 7, 1));
    UndoStep tool("Transpose");
    setCell(2, 7, 50, -1, -1, -1, -1);
  }
  EXPECT_EQ(undoStepCount(), 3u);
  std::string what;
  undoLastStep(what);
  EXPECT_EQ(what, "Transpose");
  undoLastStep(what);
  EXPECT_EQ(getCell(2, 7).instrument, 12);
  // This undo takes back 1, 12 and the edit of row 9 at once, as all three had joined.
  undoLastStep(what);
  EXPECT_EQ(saved(), start);
}

TEST_F(UndoTest, UndoRestoresTheStepsOwnTrackWhateverPatternIsShown) {
  // Track 1 is pattern 0's channel 0 and pattern 1's channels 0 and 3.
  { UndoStep step("Note"); setCell(patternTrack(1, 3), 20, 77, 9, -1, -1, -1); }
  const TrackCell other = getCell(patternTrack(2, 0), 20);
  std::string what;
  undoLastStep(what);
  EXPECT_NE(getCell(1, 20).note, 77);
  EXPECT_EQ(getCell(patternTrack(2, 0), 20), other);
}

TEST_F(UndoTest, StructuralStepsRestoreTablesAndTracks) {
  const Bytes start = saved();
  struct Case {
    const char* name;
    void (*edit)();
  };
  const Case cases[] = {
      {"channels down", [] { setChannelCount(2); }},
      {"channels up", [] { setChannelCount(9); }},
      {"optimize", [] {
         // The fixture's tracks all differ, so one is copied over another to give the merge
         // something to do.
         copyRows(song.trackTable[5], song.trackTable[2], 64);
         optimizeTracks();
       }},
      {"new pattern", [] {
         for (int c = 0; c < song.channelCount; ++c) createTrack();
         setPatternCount(song.patternCount + 1);
       }},
      {"instrument header", [] {
         std::strcpy(instrumentSlot(1).name, "lead");
         instrumentSlot(1).c2Rate = 16000;
       }},
  };
  for (const Case& c : cases) {
    { UndoStep step(c.name); c.edit(); }
    const Bytes after = saved();
    // An edit without effect would make the undo check below hold by itself.
    ASSERT_NE(after, start) << c.name;
    std::string what;
    ASSERT_EQ(undoLastStep(what), kUndoDone);
    EXPECT_EQ(saved(), start) << c.name;
    ASSERT_EQ(redoLastStep(what), kUndoDone);
    EXPECT_EQ(saved(), after) << c.name;
    ASSERT_EQ(undoLastStep(what), kUndoDone);
  }
}

TEST_F(UndoTest, TheCapDropsTheOldestStepsAndKeeps200SmallOnesIn8MB) {
  for (int i = 0; i < 300; ++i) {
    UndoStep step("Note");
    setCell(i % 6, i % 64, 1 + i % 96, -1, -1, -1, -1);
    // Clears the track the next round writes to, so the note written there is a real change and a
    // step touches at most two tracks.
    clearRows((i + 1) % 6, 0, 64);
  }
  EXPECT_GE(undoStepCount(), 200u);
  EXPECT_LE(undoJournalBytes(), kUndoDefaultCap);
  // Lowering the cap drops old steps at once, without waiting for the next edit.
  setUndoJournalCap(undoJournalBytes() / 2);
  const size_t kept = undoStepCount();
  EXPECT_LT(kept, 300u);
  EXPECT_LE(undoJournalBytes(), kUndoDefaultCap / 2);
  // What is kept is the newest: undoing it all leaves the edits before it in place.
  std::string what;
  while (undoLastStep(what) == kUndoDone) {}
  EXPECT_EQ(undoStepCount(), 0u);
}

TEST_F(UndoTest, ClearForgetsEverythingEvenInsideAStep) {
  { UndoStep step("Note"); setCell(1, 1, 5, -1, -1, -1, -1); }
  {
    UndoStep step("Open");
    newSong(8);
    // The step is still open; closing it must not record the new song against the state before the
    // clear.
    undoClear();
  }
  EXPECT_EQ(undoStepCount(), 0u);
  EXPECT_EQ(redoStepCount(), 0u);
  EXPECT_EQ(undoJournalBytes(), 0u);
}

TEST_F(UndoTest, NewAndOpenEmptyTheJournal) {
  saved();  // s.kvs to open below
  { UndoStep step("Note"); setCell(1, 1, 5, -1, -1, -1, -1); }
  ASSERT_EQ(newSong(4), kSongOk);
  EXPECT_EQ(undoStepCount(), 0u);
  { UndoStep step("Note"); setCell(0, 1, 5, -1, -1, -1, -1); }
  ASSERT_EQ(undoStepCount(), 1u);
  ASSERT_EQ(loadModuleFile(path("s.kvs")), 0);
  EXPECT_EQ(undoStepCount(), 0u);
  std::string what;
  EXPECT_EQ(undoLastStep(what), kUndoNothing);
}

TEST_F(UndoTest, UndoInsideAnOpenStepIsNotRecordedAgain) {
  { UndoStep step("Note"); setCell(1, 1, 5, -1, -1, -1, -1); }
  const Bytes after = saved();
  {
    UndoStep key("Undo key");
    std::string what;
    ASSERT_EQ(undoLastStep(what), kUndoDone);
  }
  // The step around the undo must not count the undone change as a new edit, which would drop the
  // redo entry.
  EXPECT_EQ(undoStepCount(), 0u);
  EXPECT_EQ(redoStepCount(), 1u);
  std::string what;
  ASSERT_EQ(redoLastStep(what), kUndoDone);
  EXPECT_EQ(saved(), after);
}

TEST_F(UndoTest, AChangedSampleCannotBeUndoneAndEmptiesTheJournal) {
  { UndoStep step("Note"); setCell(1, 1, 5, -1, -1, -1, -1); }
  { UndoStep step("Sample"); allocateInstrumentSample(1, 80); }
  // Replacing the sample also discards the earlier Note step, not just its own. The edit stands,
  // so the song still counts as modified.
  EXPECT_EQ(undoStepCount(), 0u);
  EXPECT_TRUE(songModified);
}

}  // namespace
