/*
 * Exercises the song model's operations on the one global song and reads the result back from its
 * fields, tables and heap samples. Tests that edit cells begin with newSong, which gives a blank
 * pattern; clearSong leaves no tracks or channels. Some tests then set counts by hand to reach a
 * state directly. Covered are cells and rows, the packed pattern table, track merging, instruments
 * with their sample files, and the flag for unsaved changes.
 */
#include "engine/model/song.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/engine_fixture.h"
#include "platform/file.h"
#include "tests/save_temporaries.h"

namespace {

using SongTest = EngineTest;

// Gives every pattern entry a distinct number: pattern p, channel c -> 100 p + c.
void numberPatterns(int patterns, int channels) {
  // The stride must be the song's current channel count, since patterns lie one after another:
  // with 4 channels, pattern 2 channel 3 is entry 11 and gets 203.
  for (int p = 0; p < patterns; ++p)
    for (int c = 0; c < channels; ++c) song.patternTable[p * channels + c] = uint16_t(100 * p + c);
}

TEST_F(SongTest, NewSongHasOneBlankPatternOfTrackZero) {
  ASSERT_EQ(newSong(4), kSongOk);
  EXPECT_EQ(song.channelCount, 4);
  EXPECT_EQ(song.trackCount, 1);
  EXPECT_EQ(song.sequenceLength, 1);
  EXPECT_EQ(song.patternCount, 1);
  EXPECT_EQ(song.instrumentSlots, 64);
  EXPECT_EQ(song.sourceFormat, kFormatKvs);
  for (int r = 0; r < 64; ++r) EXPECT_TRUE(getCell(0, r).empty());
  EXPECT_EQ(newSong(0), kSongBadArgument);
  EXPECT_EQ(newSong(17), kSongBadArgument);
}

TEST_F(SongTest, ClearSongResetsSlotsAndKeepsMonoAndFormat) {
  ASSERT_EQ(newSong(4), kSongOk);
  ASSERT_EQ(allocateInstrumentSample(3, 100), kSongOk);
  std::strcpy(instrumentSlot(3).name, "x");
  song.monoOutput = 1;
  song.sourceFormat = kFormatS3m;
  song.initialSpeed = 3;
  clearSong();
  const Instrument& in = instrumentSlot(3);
  EXPECT_EQ(in.sample, 0u);
  EXPECT_EQ(in.length, 0u);
  // A cleared slot has loop start 0, whereas deleteInstrument leaves -1, the mark for no loop.
  EXPECT_EQ(in.loopStart, 0);
  EXPECT_EQ(in.c2Rate, 8288);
  EXPECT_EQ(in.volume, 0);
  EXPECT_EQ(in.name[0], 0);
  EXPECT_EQ(song.trackCount, 0);
  EXPECT_EQ(song.channelCount, 0);
  EXPECT_EQ(song.initialSpeed, 6);
  EXPECT_EQ(song.initialTempo, 125);
  EXPECT_EQ(song.panning[5].left, 32);
  EXPECT_EQ(song.monoOutput, 1);
  EXPECT_EQ(song.sourceFormat, kFormatS3m);
}

TEST_F(SongTest, SetCellWritesOnlyGivenFields) {
  ASSERT_EQ(newSong(1), kSongOk);
  setCell(0, 5, 49, 2, 65, 12, 0x1234);
  // A field of -1 is left as it is, so this call changes the volume from 65 to 11 and nothing
  // else.
  setCell(0, 5, -1, -1, 11, -1, -1);
  TrackCell c = getCell(0, 5);
  EXPECT_EQ(c.note, 49);
  EXPECT_EQ(c.instrument, 2);
  EXPECT_EQ(c.volume, 11);
  EXPECT_EQ(c.effect, 12);
  EXPECT_EQ(c.parameter(), 0x1234);
  EXPECT_EQ(c.parameterLow, 0x34);  // low byte first
  setCell(0, 64, 1, 1, 1, 1, 1);    // rows past 63 and missing tracks are left alone
  setCell(7, 0, 1, 1, 1, 1, 1);
  EXPECT_TRUE(getCell(7, 0).empty());
}

TEST_F(SongTest, InsertAndDeleteRowShiftAndClearRow63) {
  ASSERT_EQ(newSong(1), kSongOk);
  // Row r holds note r + 1, so each note tells which row it came from after a shift.
  for (int r = 0; r < 64; ++r) setCell(0, r, r + 1, -1, -1, -1, -1);
  insertRow(0, 10);
  EXPECT_TRUE(getCell(0, 10).empty());
  EXPECT_EQ(getCell(0, 11).note, 11);
  EXPECT_EQ(getCell(0, 63).note, 63);  // row 63 (note 64) was lost
  // Rows 11 to 63 move up one: note 11 returns to row 10, and row 63 is blanked because nothing
  // lies below it. Note 64 does not come back.
  deleteRow(0, 10);
  EXPECT_EQ(getCell(0, 10).note, 11);
  EXPECT_TRUE(getCell(0, 63).empty());
  // At the last row there is nothing to shift, so both insert and delete reduce to clearing row
  // 63, and row 62 must keep note 63.
  setCell(0, 63, 5, -1, -1, -1, -1);
  insertRow(0, 63);
  EXPECT_TRUE(getCell(0, 63).empty());
  EXPECT_EQ(getCell(0, 62).note, 63);
  setCell(0, 63, 5, -1, -1, -1, -1);
  deleteRow(0, 63);
  EXPECT_TRUE(getCell(0, 63).empty());
  EXPECT_EQ(getCell(0, 62).note, 63);
}

TEST_F(SongTest, ClearCopyAndMixRows) {
  ASSERT_EQ(newSong(1), kSongOk);
  ASSERT_EQ(createTrack(), kSongOk);
  for (int r = 0; r < 64; ++r) setCell(0, r, r + 1, 1, 0, 0, 0);
  setCell(1, 0, 0, 0, 0, 0, 0x55);  // empty although its parameter is not 0
  setCell(1, 1, 0, 0, 0, 3, 0);     // not empty
  // Mixing fills just the empty cells of the target. Row 0 counts as empty despite its parameter
  // and takes note 1; row 1 has effect 3, so it keeps its own contents and note 0.
  mixRows(song.trackTable[1], song.trackTable[0], 2);
  EXPECT_EQ(getCell(1, 0).note, 1);
  EXPECT_EQ(getCell(1, 1).note, 0);
  EXPECT_EQ(getCell(1, 1).effect, 3);
  // A cell is 6 bytes, so the offset 6 * 10 is row 10. Three source rows land in rows 10 to 12,
  // and row 12 gets source row 2, note 3.
  copyRows(song.trackTable[1] + 6 * 10, song.trackTable[0], 3);
  EXPECT_EQ(getCell(1, 12).note, 3);
  clearRows(0, 60, 10);  // cut at row 63
  EXPECT_TRUE(getCell(0, 63).empty());
  EXPECT_EQ(getCell(0, 59).note, 60);
}

TEST_F(SongTest, ChannelCountRepacksPatternTable) {
  ASSERT_EQ(newSong(4), kSongOk);
  song.patternCount = 3;
  numberPatterns(3, 4);
  // The table has no gaps between patterns, so widening from 4 to 6 channels moves pattern 1 from
  // entry 4 to entry 6 and pattern 2 from 8 to 12. The added channels point to track 0.
  ASSERT_EQ(setChannelCount(6), kSongOk);
  for (int p = 0; p < 3; ++p) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(patternTrack(p, c), 100 * p + c);
    EXPECT_EQ(patternTrack(p, 4), 0);
    EXPECT_EQ(patternTrack(p, 5), 0);
  }
  numberPatterns(3, 6);
  ASSERT_EQ(setChannelCount(4), kSongOk);
  for (int p = 0; p < 3; ++p)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(patternTrack(p, c), 100 * p + c);
  // Three patterns of 4 channels now use entries 0 to 11; the six entries the wider layout used
  // beyond them must be zeroed.
  for (int k = 12; k < 18; ++k) EXPECT_EQ(song.patternTable[k], 0) << k;
}

TEST_F(SongTest, TableLimitsRefuseWithoutWriting) {
  ASSERT_EQ(newSong(16), kSongOk);
  EXPECT_EQ(setPatternCount(255), kSongOk);
  EXPECT_EQ(setPatternCount(256), kSongTableFull);
  EXPECT_EQ(song.patternCount, 255);
  ASSERT_EQ(setChannelCount(8), kSongOk);  // 255 x 8 fits
  song.patternCount = 255;
  EXPECT_TRUE(patternCountFits(255));
  ASSERT_EQ(setChannelCount(16), kSongOk);
  ASSERT_EQ(newSong(1), kSongOk);
  song.patternCount = 300;  // as a reader might have left it
  // 300 patterns of 16 channels need 4,800 entries, more than the 255 x 16 = 4,080 accepted above.
  // A refused change must leave the channel count at 1.
  EXPECT_EQ(setChannelCount(16), kSongTableFull);
  EXPECT_EQ(song.channelCount, 1);
  song.patternCount = 1;
  while (song.trackCount < kMaxTracks) ASSERT_EQ(createTrack(), kSongOk);
  EXPECT_EQ(createTrack(), kSongTableFull);
  EXPECT_EQ(song.trackCount, kMaxTracks);
}

TEST_F(SongTest, OptimizeMergesEqualTracksAndRenumbers) {
  ASSERT_EQ(newSong(4), kSongOk);
  for (int t = 1; t < 10; ++t) ASSERT_EQ(createTrack(), kSongOk);
  for (int t = 0; t < 10; ++t) setCell(t, 0, t + 1, -1, -1, -1, -1);
  setCell(7, 0, 4, -1, -1, -1, -1);  // track 7 now equals track 3
  song.patternCount = 3;
  // Track 7 becomes track 3, and the tracks above it close the gap: 8 becomes 7 and 9 becomes 8.
  // So the entries 7, 8 and 9 turn into 3, 7 and 8 below.
  const std::vector<uint16_t> before = {0, 3, 7, 8, 9, 7, 2, 1, 4, 5, 6, 7};
  std::copy(before.begin(), before.end(), song.patternTable);
  optimizeTracks();
  EXPECT_EQ(song.trackCount, 9);
  const std::vector<uint16_t> after = {0, 3, 3, 7, 8, 3, 2, 1, 4, 5, 6, 3};
  EXPECT_EQ(std::vector<uint16_t>(song.patternTable, song.patternTable + 12), after);
  EXPECT_EQ(getCell(7, 0).note, 9);  // old track 8
  // The table entry behind the last kept track must be cleared, or it would still name a track.
  EXPECT_EQ(song.trackTable[9], 0u);
}

TEST_F(SongTest, MakeDistinctTracksGivesEveryPatternChannelItsOwnTrack) {
  clearSong();
  song.channelCount = 4;
  song.patternCount = 3;
  ASSERT_EQ(makeDistinctTracks(), kSongOk);
  // One track for each of the 3 x 4 table entries, plus track 0, which no entry uses: entry k gets
  // track k + 1.
  EXPECT_EQ(song.trackCount, 13);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(song.patternTable[k], k + 1);
  setCell(12, 63, 1, -1, -1, -1, -1);
  EXPECT_EQ(getCell(12, 63).note, 1);
  song.channelCount = 16;
  song.patternCount = 255;
  EXPECT_EQ(makeDistinctTracks(), kSongTableFull);  // 4,081 tracks would be needed
}

TEST_F(SongTest, DefaultPanningModes) {
  setDefaultPanning(1);
  // Mode 1 repeats left, right, right, left over each group of four channels: those with c % 4
  // equal to 0 or 3 are left.
  const int left1[] = {0, 3, 4, 7, 8, 11, 12, 15};
  for (int c : left1) EXPECT_EQ(song.panning[c].left, 64) << c;
  EXPECT_EQ(song.panning[1].right, 64);
  EXPECT_EQ(song.panning[2].left, 0);
  setDefaultPanning(0);
  EXPECT_EQ(song.panning[2].left, 64);
  EXPECT_EQ(song.panning[3].right, 64);
  setDefaultPanning(2);
  EXPECT_EQ(song.panning[2].left, 64);
}

TEST_F(SongTest, InstrumentBookkeeping) {
  clearSong();
  std::strcpy(instrumentSlot(10).name, "only a name");
  ASSERT_EQ(allocateInstrumentSample(2, 50), kSongOk);
  countInstruments();
  // The count is the highest slot with a name or a sample, here slot 10 with its name alone, while
  // usedInstruments counts the slots with a sample, here slot 2.
  EXPECT_EQ(song.instrumentCount, 10);
  EXPECT_EQ(song.usedInstruments, 1);
  Instrument& in = instrumentSlot(2);
  in.loopStart = 40;
  in.loopEnd = 80;  // past the end
  in.volume = 90;
  in.c2Rate = 0;
  in.bits = 0;
  validateInstruments();
  EXPECT_EQ(in.loopEnd, 50u);
  EXPECT_EQ(in.loopStart, 40);
  EXPECT_EQ(in.volume, 64);
  EXPECT_EQ(in.c2Rate, 8288);
  EXPECT_EQ(in.bits, 8);
  // A loop that starts behind its end cannot be cut to fit, so it is dropped: start -1, end at the
  // sample length 50.
  in.loopStart = 45;
  in.loopEnd = 30;
  validateInstruments();
  EXPECT_EQ(in.loopStart, -1);
  EXPECT_EQ(in.loopEnd, 50u);
  deleteInstrument(2);
  EXPECT_EQ(in.sample, 0u);
  EXPECT_EQ(in.loopStart, -1);
}

TEST_F(SongTest, SampleFileNamesFromInstrumentNames) {
  // Spaces are dropped, characters such as / . * ? and control codes become underscores, and the
  // result is cut to 8 characters before .NTI: "bass/drum 1" becomes bass_drum1, then bass_dru. An
  // empty name yields the bare extension.
  struct Case {
    const char* name;
    const char* file;
  } cases[] = {{"  bass/drum 1", "bass_dru.NTI"}, {"big kick", "bigkick.NTI"}, {"", ".NTI"},
               {"a.b*c?d", "a_b_c_d.NTI"}, {"\x01x", "_x.NTI"}};
  clearSong();
  for (int i = 0; i < 5; ++i) std::strcpy(instrumentSlot(i + 1).name, cases[i].name);
  song.instrumentCount = 5;
  makeSampleFileNames();
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(instrumentSlot(i + 1).fileName, cases[i].file) << cases[i].name;
}

TEST_F(SongTest, LoadAndSaveRawSamples) {
  // An array and not a pointer to a literal, because mkdtemp writes the final name over the X
  // characters.
  char dir[] = "/tmp/kvsongXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/KICK.NTI";
  platform::FileHandle f;
  ASSERT_EQ(platform::fileCreate(path, f), 0);
  uint8_t bytes[300];
  for (int i = 0; i < 300; ++i) bytes[i] = uint8_t(i * 7);
  uint32_t put = 0;
  ASSERT_EQ(platform::fileWrite(f, bytes, 300, put), 0);
  platform::fileClose(f);
  clearSong();
  // The numbers are rate, volume, loop start and loop end. With loop end 0 the start of 10 is
  // ignored.
  ASSERT_EQ(loadInstrumentSample(4, path, 16000, 50, 10, 0), kSongOk);
  const Instrument& in = instrumentSlot(4);
  EXPECT_STREQ(in.fileName, "KICK.NTI");
  EXPECT_EQ(in.length, 300u);
  EXPECT_EQ(in.loopStart, -1);  // loop end 0: no loop
  EXPECT_EQ(in.loopEnd, 300u);
  EXPECT_EQ(in.c2Rate, 16000);
  EXPECT_EQ(std::memcmp(flatPointer(in.sample), bytes, 300), 0);
  // A loop from 400 to 500 lies wholly past the 300 bytes, so it is dropped and not cut to the
  // length.
  ASSERT_EQ(loadInstrumentSample(5, path, 8000, 64, 400, 500), kSongOk);
  EXPECT_EQ(instrumentSlot(5).loopStart, -1);
  EXPECT_EQ(instrumentSlot(5).loopEnd, 300u);
  std::string out = std::string(dir) + "/out.nti";
  ASSERT_EQ(saveInstrumentSample(4, out), kSongOk);
  ASSERT_EQ(saveInstrumentSample(5, out), kSongOk);  // over the old file
  EXPECT_TRUE(saveTemporaries(dir).empty());
  ASSERT_EQ(loadInstrumentSample(6, out, 8000, 64, 0, 0), kSongOk);
  EXPECT_EQ(flatCompare(instrumentSlot(6).sample, in.sample, 300), 0);
  EXPECT_EQ(loadInstrumentSample(7, std::string(dir) + "/missing.nti", 8000, 64, 0, 0), kSongFileError);
  EXPECT_EQ(saveInstrumentSample(4, std::string(dir) + "/no/such/dir.nti"), kSongFileError);
  unlink(path.c_str());
  unlink(out.c_str());
  rmdir(dir);
}

// A load that fails changes nothing of the slot: not the sample, not the header.
TEST_F(SongTest, FailedLoadLeavesTheSlotAsItWas) {
  char dir[] = "/tmp/kvsongXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string base = dir;
  std::string good = base + "/GOOD.NTI", big = base + "/BIG.NTI";
  platform::FileHandle f;
  ASSERT_EQ(platform::fileCreate(good, f), 0);
  uint8_t bytes[100];
  for (int i = 0; i < 100; ++i) bytes[i] = uint8_t(i);
  uint32_t put = 0;
  ASSERT_EQ(platform::fileWrite(f, bytes, 100, put), 0);
  platform::fileClose(f);
  // Larger than the whole 16 MB test heap (a sparse file).
  {
    FILE* b = std::fopen(big.c_str(), "wb");
    ASSERT_NE(b, nullptr);
    // 32 MiB, twice the heap, so the load must fail for lack of memory; ftruncate sets the size
    // without writing data.
    ASSERT_EQ(ftruncate(fileno(b), 32 << 20), 0);
    std::fclose(b);
  }
  clearSong();
  ASSERT_EQ(loadInstrumentSample(3, good, 11025, 40, 10, 90), kSongOk);
  // A copy and not a reference: it has to keep the old header while the slot is passed to the
  // failing loads.
  const Instrument before = instrumentSlot(3);
  struct Case {
    const char* what;
    std::string path;
    int result;
  } cases[] = {
      {"missing file", base + "/MISSING.NTI", kSongFileError},
      {"a directory cannot be read", base, kSongFileError},
      {"larger than the heap", big, kSongNoMemory},
  };
  for (const auto& c : cases) {
    // Rate, volume and loop differ from those of the good load, so a header written before the
    // failure is known would show in the checks below.
    EXPECT_EQ(loadInstrumentSample(3, c.path, 22050, 64, 0, 0), c.result) << c.what;
    const Instrument& in = instrumentSlot(3);
    EXPECT_EQ(in.sample, before.sample) << c.what;
    EXPECT_EQ(in.length, 100u) << c.what;
    EXPECT_STREQ(in.fileName, "GOOD.NTI") << c.what;
    EXPECT_EQ(in.c2Rate, 11025) << c.what;
    EXPECT_EQ(in.volume, 40) << c.what;
    EXPECT_EQ(in.loopStart, 10) << c.what;
    EXPECT_EQ(in.loopEnd, 90u) << c.what;
    EXPECT_EQ(std::memcmp(flatPointer(in.sample), bytes, 100), 0) << c.what;
  }
  // A loop that ends before it starts is no loop.
  ASSERT_EQ(loadInstrumentSample(3, good, 8288, 64, 50, 20), kSongOk);
  EXPECT_EQ(instrumentSlot(3).loopStart, -1);
  EXPECT_EQ(instrumentSlot(3).loopEnd, 100u);
  unlink(good.c_str());
  unlink(big.c_str());
  rmdir(dir);
}

TEST_F(SongTest, SignConversionAndRowHighlight) {
  FlatAddress a = flatAlloc(7);
  const uint8_t in[7] = {0, 1, 127, 128, 255, 0x80, 0x7F};
  std::memcpy(flatPointer(a), in, 7);
  // Converting adds 128 modulo 256, which turns signed bytes into unsigned ones and back: 0
  // becomes 128, 255 becomes 127.
  convertSampleSign(a, 7);
  const uint8_t want[7] = {128, 129, 255, 0, 127, 0, 255};
  EXPECT_EQ(std::memcmp(flatPointer(a), want, 7), 0);
  flatFree(a);
  setRowHighlight(16);
  // Rows divisible by the interval get 18 and the others 19. An interval of 0 highlights none, so
  // row 16 falls back to 19.
  EXPECT_EQ(song.rowHighlight[0], 18);
  EXPECT_EQ(song.rowHighlight[16], 18);
  EXPECT_EQ(song.rowHighlight[17], 19);
  setRowHighlight(0);
  EXPECT_EQ(song.rowHighlight[16], 19);
}

// The editors change the song only through these operations, so the unsaved flag is theirs to
// set: each write that changes the song sets it, a write that changes nothing and the building of
// a song from nothing (New, Open start there) leave it alone.
TEST_F(SongTest, OperationsThatChangeTheSongSetTheUnsavedFlag) {
  struct Case {
    const char* what;
    std::function<void()> operation;
    bool modified;
  };
  const ChannelPanning panning[MAX_CHANNELS] = {};
  // Where a case needs a second track first, it clears the flag that createTrack set, so the
  // result belongs to the last call. The cases that expect false repeat a stored value, are
  // refused, find nothing to do, touch the scratch slot, which does not count as part of the song,
  // or start a new song.
  const std::vector<Case> cases = {
      {"a note", [] { setCell(0, 3, 25, -1, -1, -1, -1); }, true},
      {"a cell as it was", [] { setCell(0, 3, 0, 0, -1, -1, -1); }, false},
      {"a cell of no track", [] { setCell(9, 3, 25, 1, 1, 1, 1); }, false},
      {"a row inserted", [] { insertRow(0, 5); }, true},
      {"a row deleted", [] { deleteRow(0, 5); }, true},
      {"rows cleared", [] { clearRows(0, 0, 64); }, true},
      {"a track", [] { createTrack(); }, true},
      {"tracks that do not fit", [] { createTracks(kMaxTracks); }, false},
      {"a pattern's track", [] { createTrack(); songModified = false; setPatternTrack(0, 1, 1); }, true},
      {"a pattern's track as it was", [] { setPatternTrack(0, 1, 0); }, false},
      {"patterns", [] { setPatternCount(3); }, true},
      {"channels", [] { setChannelCount(6); }, true},
      {"a sequence entry", [] { setSequenceEntry(0, 2); }, true},
      {"a sequence entry as it was", [] { setSequenceEntry(0, 0); }, false},
      {"an entry inserted", [] { insertSequenceEntry(1); }, true},
      {"the last entry kept", [] { deleteSequenceEntry(0); }, false},
      {"the song's name", [] { setSongName("Blue"); }, true},
      {"speed, tempo, panning", [&] { setInitialSettings(4, 125, panning); }, true},
      {"a sample", [] { allocateInstrumentSample(2, 10); }, true},
      {"the scratch slot's sample", [] { allocateInstrumentSample(kScratchSlot, 10); }, false},
      {"an instrument's name", [] { setInstrumentName(2, "Snare"); }, true},
      {"the scratch slot's name", [] { setInstrumentName(kScratchSlot, "Snare"); }, false},
      {"an instrument's volume", [] { Instrument h = instrumentSlot(2); h.volume = 12; setInstrumentHeader(2, h); }, true},
      {"a header as it was", [] { setInstrumentHeader(2, instrumentSlot(2)); }, false},
      {"a new song", [] { newSong(8); }, false},
      {"tracks merged", [] { createTrack(); songModified = false; optimizeTracks(); }, true},
      {"nothing to merge", [] { optimizeTracks(); }, false},
  };
  for (const Case& c : cases) {
    SetUp();
    ASSERT_EQ(newSong(4), kSongOk);
    songModified = false;
    c.operation();
    EXPECT_EQ(songModified, c.modified) << c.what;
    TearDown();
  }
}

}  // namespace
