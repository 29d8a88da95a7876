/*
 * Checks which callbacks the song model makes, and in what order, when an operation frees, moves
 * or changes something a playing voice may be using. The fixture builds a four-channel song with a
 * sample in slot 3, the tests install a table whose callbacks append words to one shared list, and
 * that list is compared with the expected words. The last test runs similar operations with no
 * callbacks installed.
 */
#include "engine/model/playback_notifications.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/model/song.h"
#include "engine/model/undo_journal.h"
#include "tests/engine/engine_fixture.h"

namespace {

// What a table of recorders heard, in order. "forget" says whether the sample was still the
// slot's when playback heard of it: a voice must learn of a free before the bytes go.
std::vector<std::string> heard;
// Address of slot 3's sample as SetUp allocated it, kept here because the slot itself no longer
// holds it after a free.
FlatAddress watchedSample = 0;

PlaybackNotifications recorders() {
  PlaybackNotifications t;
  t.stopOutput = [] { heard.push_back("stop"); };
  t.forgetSample = [](FlatAddress sample) {
    // Slot 3 is read at the moment of the call, so a model that cleared the slot first and
    // notified afterwards would give "forget other".
    heard.push_back(sample == watchedSample && instrumentSlot(3).sample == sample ? "forget held" : "forget other");
  };
  t.silenceVoices = [] { heard.push_back("silence"); };
  t.tracksChanged = [] { heard.push_back("tracks"); };
  // The count is read during the call, so the word also proves that the new count is already in
  // the song when playback is told: going from 4 to 8 gives "channels 8".
  t.channelsChanged = [] { heard.push_back("channels " + std::to_string(song.channelCount)); };
  t.panningChanged = [] { heard.push_back("panning"); };
  t.songRestarted = [] { heard.push_back("restart"); };
  return t;
}

class NotificationsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(newSong(4), kSongOk);
    ASSERT_EQ(allocateInstrumentSample(3, 100), kSongOk);
    watchedSample = instrumentSlot(3).sample;
    // The list outlives a test, so words from the one before must go.
    heard.clear();
  }
  void TearDown() override {
    // The empty table goes in first, so the base teardown is not recorded and no recorder stays
    // for the next test.
    setPlaybackNotifications(PlaybackNotifications{});
    EngineTest::TearDown();
  }
};

using Strings = std::vector<std::string>;

TEST_F(NotificationsTest, EachOperationTellsPlaybackWhatItFreesMovesOrChanges) {
  struct Case {
    const char* what;
    std::function<void()> operation;
    Strings expected;
  };
  const ChannelPanning centre[MAX_CHANNELS] = {};
  const std::vector<Case> cases = {
      {"deleting a sample", [] { deleteInstrument(3); }, {"stop", "forget held"}},
      {"replacing a sample", [] { allocateInstrumentSample(3, 50); }, {"stop", "forget held"}},
      {"more channels", [] { setChannelCount(8); }, {"stop", "channels 8", "tracks"}},
      {"the same channel count moves nothing", [] { setChannelCount(4); }, {"channels 4", "tracks"}},
      {"merging tracks", [] { optimizeTracks(); }, {"stop", "tracks"}},
      {"distinct tracks", [] { makeDistinctTracks(); }, {"stop", "tracks"}},
      {"clearing", [] { clearSong(); }, {"stop", "silence", "tracks", "forget held"}},
      {"a new song", [] { newSong(2); }, {"stop", "silence", "tracks", "forget held", "restart"}},
      {"new pattern tracks", [] { patternTracksChanged(); }, {"tracks"}},
      {"initial settings", [&] { setInitialSettings(3, 140, centre); }, {"panning"}},
      {"a cell written", [] { setCell(0, 5, 13, 3, 0, 0, 0); }, {}},
  };
  for (const Case& c : cases) {
    // Each case needs its own song: several free slot 3's sample or change the channel count,
    // which would alter what the next one reports.
    SetUp();
    setPlaybackNotifications(recorders());
    c.operation();
    EXPECT_EQ(heard, c.expected) << c.what;
    TearDown();
  }
}

TEST_F(NotificationsTest, UndoOfAChannelCountChangeReArmsTheVoices) {
  setPlaybackNotifications(recorders());
  {
    UndoStep step("Channels");
    ASSERT_EQ(setChannelCount(6), kSongOk);
  }
  // Drops the words of the edit itself, so what follows comes from the undo alone.
  heard.clear();
  std::string description;
  ASSERT_EQ(undoLastStep(description), kUndoDone);
  EXPECT_EQ(song.channelCount, 4);
  EXPECT_EQ(heard, (Strings{"channels 4", "tracks"}));
  heard.clear();
  ASSERT_EQ(redoLastStep(description), kUndoDone);
  EXPECT_EQ(heard, (Strings{"channels 6", "tracks"}));

  // A step that changes cells only leaves the voices armed as they are.
  { UndoStep step("Note"); setCell(0, 0, 13, 1, 0, 0, 0); }
  heard.clear();
  ASSERT_EQ(undoLastStep(description), kUndoDone);
  EXPECT_EQ(heard, Strings{"tracks"});
}

// Nothing of playback is linked into this program: every operation that would tell it something
// must work with the empty table, as the readers and converters use the model.
TEST_F(NotificationsTest, TheModelWorksWithNoTableInstalled) {
  const PlaybackNotifications& none = playbackNotifications();
  EXPECT_TRUE(!none.stopOutput && !none.forgetSample && !none.silenceVoices && !none.tracksChanged &&
              !none.channelsChanged && !none.panningChanged && !none.songRestarted);

  ASSERT_EQ(setChannelCount(8), kSongOk);
  ASSERT_EQ(setPatternCount(2), kSongOk);
  ASSERT_EQ(makeDistinctTracks(), kSongOk);
  // Eight channels by two patterns need 16 tracks, and track 0 is kept beside them: 17.
  EXPECT_EQ(song.trackCount, 17);
  optimizeTracks();
  EXPECT_EQ(song.trackCount, 1) << "blank tracks merge into track 0";
  {
    UndoStep step("Channels");
    ASSERT_EQ(setChannelCount(3), kSongOk);
  }
  std::string description;
  ASSERT_EQ(undoLastStep(description), kUndoDone);
  EXPECT_EQ(song.channelCount, 8);
  deleteInstrument(3);
  EXPECT_EQ(instrumentSlot(3).sample, 0u);
  ASSERT_EQ(newSong(4), kSongOk);
  EXPECT_EQ(song.channelCount, 4);
  EXPECT_TRUE(heard.empty());
}

}  // namespace
