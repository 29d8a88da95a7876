/*
 * Checks how storeImage carries a ModuleImage, the form the readers parse into, over to the global
 * song. The fixture starts each test with a new heap and an empty song; a test then stores a small
 * image and reads it back through getCell, patternTrack and instrumentSlot. Refusals come from an
 * image that fits except for one spoiled field, so each shows a single rule.
 */
#include "formats/module_image.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/model/flat_heap.h"
#include "module_bytes.h"

namespace {

using formats::ModuleImage;

class StoreImage : public ::testing::Test {
 protected:
  // A heap left up by an earlier test is shut down first, and the arena size goes into the
  // environment before heapInit runs. If heapInit fails, the ASSERT keeps the test body from
  // running.
  void SetUp() override {
    heapShutdown();
    setenv("KORVAN_XMS_KB", "4096", 1);
    ASSERT_EQ(heapInit(), kHeapOk);
    song = Song{};
  }
  void TearDown() override {
    // The song is emptied while the heap is still up, since its tracks and samples live there.
    clearSong();
    heapShutdown();
  }
};

// An image that fits, with every stored value different from the defaults where it can be, so a
// field that is not copied shows up. Track 0 stays empty and slot 1 has no sample data.
ModuleImage twoChannelImage() {
  ModuleImage im;
  im.songName = "stored";
  im.channelCount = 2;
  im.patternCount = 2;
  im.initialSpeed = 3;
  im.initialTempo = 140;
  im.sourceFormat = kFormatMtm;
  im.instrumentSlots = 63;
  im.panning[1] = {10, 54};
  im.sequence = {1, 0, 1};
  im.tracks.assign(3, formats::ImageTrack{});
  im.tracks[2][63] = CellValues{49, 2, 33, 11, 0x1234};
  // Entries run by pattern, then channel: pattern 0 plays tracks 1 and 2, pattern 1 plays tracks 2
  // and 0. Track 2 is shared.
  im.patternTable = {1, 2, 2, 0};
  im.instruments.resize(2);
  im.instruments[1].name = "lead";
  im.instruments[1].data = {1, -2, 3, -4, 5};
  im.instruments[1].length = 5;
  im.instruments[1].loopStart = 1;
  im.instruments[1].loopEnd = 4;
  im.instruments[1].volume = 50;
  im.instruments[1].c2Rate = 8363;
  im.instruments[0].length = 0;
  im.instruments[0].loopEnd = 0;
  im.usedInstruments = 1;
  return im;
}

TEST_F(StoreImage, EverythingReachesTheSong) {
  ASSERT_EQ(formats::storeImage(twoChannelImage()), formats::kReadOk);
  EXPECT_STREQ(song.songName, "stored");
  EXPECT_EQ(song.channelCount, 2);
  EXPECT_EQ(song.trackCount, 3);
  EXPECT_EQ(song.patternCount, 2);
  EXPECT_EQ(song.sequenceLength, 3);
  EXPECT_EQ(song.sequence[0], 1);
  EXPECT_EQ(patternTrack(0, 1), 2);
  EXPECT_EQ(patternTrack(1, 0), 2);
  EXPECT_EQ(patternTrack(1, 1), 0);
  TrackCell c = getCell(2, 63);
  EXPECT_EQ(c.note, 49);
  EXPECT_EQ(c.instrument, 2);
  EXPECT_EQ(c.volume, 33);
  EXPECT_EQ(c.effect, 11);
  EXPECT_EQ(c.parameter(), 0x1234);
  EXPECT_TRUE(getCell(1, 0).empty());
  EXPECT_EQ(song.initialSpeed, 3);
  EXPECT_EQ(song.initialTempo, 140);
  EXPECT_EQ(song.sourceFormat, kFormatMtm);
  EXPECT_EQ(song.instrumentSlots, 63);
  EXPECT_EQ(song.panning[1].left, 10);
  EXPECT_EQ(song.panning[1].right, 54);
  EXPECT_EQ(song.instrumentCount, 2);
  EXPECT_EQ(song.usedInstruments, 1);
  const Instrument& in = instrumentSlot(2);
  EXPECT_STREQ(in.name, "lead");
  // Without namedSampleFiles the file name is made from the sample's name.
  EXPECT_STREQ(in.fileName, "lead.NTI");
  ASSERT_EQ(in.length, 5u);
  EXPECT_EQ(int8_t(flatPointer(in.sample)[1]), -2);
  EXPECT_EQ(in.loopStart, 1);
  EXPECT_EQ(in.loopEnd, 4u);
  EXPECT_EQ(in.c2Rate, 8363);
  EXPECT_EQ(instrumentSlot(1).sample, 0u);
}

TEST_F(StoreImage, RefusesAnImageThatDoesNotFit) {
  ModuleImage missingTrack = twoChannelImage();
  // Tracks 0 to 2 exist, so 3 is one too far.
  missingTrack.patternTable[3] = 3;
  ModuleImage shortTable = twoChannelImage();
  // Two patterns of two channels need four entries; three are left.
  shortTable.patternTable.pop_back();
  ModuleImage shortData = twoChannelImage();
  // The slot holds five points but claims six.
  shortData.instruments[1].length = 6;
  ModuleImage tooManyChannels = twoChannelImage();
  tooManyChannels.channelCount = MAX_CHANNELS + 1;
  for (const ModuleImage* im : {&missingTrack, &shortTable, &shortData, &tooManyChannels}) {
    // Starting from an empty song, a track count of 0 afterwards shows that the refused image left
    // no tracks behind.
    clearSong();
    EXPECT_EQ(formats::storeImage(*im), kReadDamaged);
    EXPECT_EQ(song.trackCount, 0);
  }
}

// A KVS file may hold a song without patterns or sequence entries, and the song takes it; the
// foreign readers end with checkLimits, which wants something to play.
TEST_F(StoreImage, AnEmptySongFitsButDoesNotPlay) {
  ModuleImage empty;
  empty.channelCount = 4;
  empty.patternCount = 0;
  EXPECT_EQ(empty.fitsSong(), formats::kReadOk);
  EXPECT_EQ(empty.checkLimits(), kReadDamaged);
  ASSERT_EQ(formats::storeImage(empty), formats::kReadOk);
  EXPECT_EQ(song.channelCount, 4);
  EXPECT_EQ(song.trackCount, 0);
  EXPECT_EQ(song.sequenceLength, 0);
}

TEST_F(StoreImage, SampleFileNamesFromTheFileOrFromTheNames) {
  ModuleImage named = twoChannelImage();
  named.namedSampleFiles = true;
  named.instruments[1].fileName = "LEAD.SMP";
  ASSERT_EQ(formats::storeImage(named), formats::kReadOk);
  EXPECT_STREQ(instrumentSlot(2).fileName, "LEAD.SMP");
  // An empty file name stays empty here; none is made up from the sample's name.
  EXPECT_STREQ(instrumentSlot(1).fileName, "");
}

}  // namespace
