#include <gtest/gtest.h>

#include "engine/model/song.h"
#include "format_fixture.h"
#include "formats/readers.h"
#include "formats/recognize.h"

namespace {

class KvsTest : public FormatTest {
 protected:
  // Four channels, two patterns over three tracks, a looped and an unlooped sample, a named
  // empty slot 3.
  void buildSong() {
    ASSERT_EQ(newSong(4), 0);
    std::strcpy(song.songName, "kvs song");
    ASSERT_EQ(createTrack(), 0);
    ASSERT_EQ(createTrack(), 0);
    ASSERT_EQ(setPatternCount(2), 0);
    song.sequenceLength = 3;
    song.sequence[1] = 1;
    song.sequence[2] = 1;
    setPatternTrack(1, 0, 1);
    setPatternTrack(1, 3, 2);
    setCell(1, 0, 49, 1, 65, 16, 0x1234);
    setCell(2, 63, kNoteKeyOff, 2, 0, 0, 0);
    song.initialSpeed = 5;
    song.initialTempo = 150;
    song.panning[1] = {10, 60};
    song.instrumentCount = 3;
    Instrument& a = instrumentSlot(1);
    std::strcpy(a.name, "looped");
    std::strcpy(a.fileName, "LOOPED.NTI");
    ASSERT_EQ(allocateInstrumentSample(1, 301), 0);
    for (uint32_t i = 0; i < 301; ++i) flatPointer(a.sample)[i] = uint8_t(i * 7);
    a.loopStart = 100;
    a.loopEnd = 300;
    a.c2Rate = 8363;
    a.volume = 40;
    Instrument& b = instrumentSlot(2);
    std::strcpy(b.name, "plain");
    ASSERT_EQ(allocateInstrumentSample(2, 10), 0);
    std::memset(flatPointer(b.sample), 0x55, 10);
    b.loopStart = -1;
    b.loopEnd = 10;
    b.volume = 64;
    std::strcpy(instrumentSlot(3).name, "abcd");
    song.usedInstruments = 2;
  }
  int readBack(const std::string& p) { return loadModuleFile(p); }
};

TEST_F(KvsTest, WriteReadBackAndFileSize) {
  buildSong();
  SongImage before = songImage();
  ASSERT_EQ(writeKvs(path("a.kvs")), 0);
  Bytes f = load("a.kvs");
  // The size formula: header, NAME, INFO, INIT, PSEQ, PATT, INST, TRAK, SAMP.
  size_t inst = 8 + 70 + 70 + (9 + 4), samp = 8 + (8 + 301) + (8 + 10) + 8;
  size_t expect = 8 + (8 + 8 + 1) + 18 + (8 + 12 + 8 + 2 * 4) + (8 + 3) + (8 + 2 * 4 * 2) + inst +
                  (8 + 3 * 394) + samp;
  EXPECT_EQ(f.size(), expect);
  EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "SONG");
  EXPECT_EQ(le32At(f, 4), expect - 8);
  // The parameter 0x1234 of track 1 row 0: plane 5 holds 0x12, plane 6 0x34.
  size_t trak = 8 + 17 + 18 + 36 + 11 + 24 + inst + 8;  // TRAK body
  size_t track1 = trak + 394 + 8 + 2;
  EXPECT_EQ(f[track1 + 4 * 64], 0x12);
  EXPECT_EQ(f[track1 + 5 * 64], 0x34);
  EXPECT_EQ(f[track1 + 3 * 64], 16);
  // The unlooped instrument is stored with loop 0/0.
  size_t samp2 = 8 + 17 + 18 + 36 + 11 + 24 + 8 + 70 + 8;
  EXPECT_EQ(std::string(f.begin() + samp2 - 8, f.begin() + samp2 - 4), "samp");
  EXPECT_EQ(le32At(f, samp2 + 36), 0u);
  EXPECT_EQ(le32At(f, samp2 + 40), 0u);

  ASSERT_EQ(readBack(path("a.kvs")), 0);
  SongImage after = songImage();
  // The only change: an instrument without a loop comes back with loopEnd = length - 1.
  before.slots[1].loopEnd = 9;
  EXPECT_EQ(after, before);
  EXPECT_EQ(song.panning[1].left, 10);
  EXPECT_EQ(song.panning[1].right, 60);
  EXPECT_EQ(song.sourceFormat, kFormatKvs);
  EXPECT_EQ(instrumentSlot(3).length, 0u);
  EXPECT_STREQ(instrumentSlot(3).name, "abcd");
}

TEST_F(KvsTest, EmptyInstrumentChunksAndFailedSaveKeepsOldFile) {
  ASSERT_EQ(newSong(2), 0);
  ASSERT_EQ(writeKvs(path("e.kvs")), 0);
  Bytes f = load("e.kvs");
  size_t inst = 8 + (8 + 1) + 18 + (8 + 12 + 8 + 4) + (8 + 1) + (8 + 4);
  EXPECT_EQ(std::string(f.begin() + inst, f.begin() + inst + 4), "INST");
  EXPECT_EQ(le32At(f, inst + 4), 0u);
  EXPECT_EQ(std::string(f.begin() + inst + 8 + 8 + 394, f.begin() + inst + 8 + 8 + 394 + 4), "SAMP");
  EXPECT_EQ(le32At(f, inst + 8 + 8 + 394 + 4), 0u);
  // A save into a folder that does not exist fails and leaves nothing behind.
  EXPECT_EQ(writeKvs(path("missing/x.kvs")), kSongFileError);
  EXPECT_FALSE(std::filesystem::exists(path("missing")));
}

// Chunk files built by hand.
struct Chunk {
  std::string id;
  Bytes body;
  std::vector<Chunk> inner;
  Bytes bytes() const {
    Bytes b = body;
    for (const Chunk& c : inner) {
      Bytes x = c.bytes();
      b.insert(b.end(), x.begin(), x.end());
    }
    Bytes out(id.begin(), id.end());
    out.resize(8);
    putLe32At(out, 4, uint32_t(b.size()));
    out.insert(out.end(), b.begin(), b.end());
    return out;
  }
};

Chunk info(int channels, int seq, int patterns, int tracks, int instruments) {
  Bytes b(10);
  putLe16At(b, 0, uint16_t(channels));
  putLe16At(b, 2, uint16_t(seq));
  putLe16At(b, 4, uint16_t(patterns));
  putLe16At(b, 6, uint16_t(tracks));
  putLe16At(b, 8, uint16_t(instruments));
  return {"INFO", b, {}};
}

Chunk trak(int rows, int planes, uint8_t fill) {
  Bytes b(2 + rows * planes, fill);
  putLe16At(b, 0, uint16_t(rows));
  return {"trak", b, {}};
}

TEST_F(KvsTest, ShortAndUnknownChunks) {
  Chunk songChunk{"SONG", {}, {
      {"NAME", {'n', 'a', 'm', 'e', 0}, {}},
      {"JUNK", {1, 2, 3}, {}},
      info(2, 1, 1, 3, 3),
      {"PSEQ", {0}, {}},
      {"PATT", {1, 0, 2, 0}, {}},
      {"INST", {}, {{"text", {'o', 'n', 'e', 0}, {}}, {"what", {}, {}}, {"text", {'t', 0}, {}}}},
      {"TRAK", {}, {trak(64, 6, 0), {"junk", {}, {}}, trak(64, 4, 7), trak(10, 6, 1)}},
  }};
  ASSERT_EQ(loadModuleFile(store("s.kvs", songChunk.bytes())), 0);
  EXPECT_STREQ(song.songName, "name");
  EXPECT_STREQ(instrumentSlot(1).name, "one");
  EXPECT_STREQ(instrumentSlot(2).name, "");   // the unknown chunk used up slot 2
  EXPECT_STREQ(instrumentSlot(3).name, "t");
  ASSERT_EQ(song.trackCount, 3);               // "junk" inside TRAK counts for nothing
  TrackCell c = getCell(1, 5);
  EXPECT_EQ(c.note, 7);
  EXPECT_EQ(c.effect, 7);
  EXPECT_EQ(c.parameter(), 0);                 // only four planes
  EXPECT_EQ(getCell(2, 9).note, 1);
  EXPECT_TRUE(getCell(2, 10).empty());         // rows behind the row count stay empty
  EXPECT_EQ(song.initialSpeed, 6);             // no "INIT": cleared defaults
  EXPECT_EQ(song.initialTempo, 125);

  // A two-byte "INFO" sets the channels only; an empty one gives 8 channels.
  Bytes two(2);
  putLe16At(two, 0, 5);
  ASSERT_EQ(loadModuleFile(store("t.kvs", Chunk{"SONG", {}, {{"INFO", two, {}}}}.bytes())), 0);
  EXPECT_EQ(song.channelCount, 5);
  // Nothing else given: one pattern of a blank track and one entry, as New makes.
  EXPECT_EQ(song.sequenceLength, 1);
  EXPECT_EQ(song.patternCount, 1);
  EXPECT_EQ(song.trackCount, 1);
  ASSERT_EQ(loadModuleFile(store("u.kvs", Chunk{"SONG", {}, {{"INFO", {}, {}}}}.bytes())), 0);
  EXPECT_EQ(song.channelCount, 8);
}

TEST_F(KvsTest, DamagedFilesAreRefused) {
  struct Case {
    const char* what;
    Chunk file;
  } cases[] = {
      {"17 channels", {"SONG", {}, {info(17, 1, 1, 1, 0)}}},
      {"256 patterns", {"SONG", {}, {info(1, 1, 256, 1, 0)}}},
      {"256 sequence entries", {"SONG", {}, {info(1, 256, 1, 1, 0)}}},
      {"4081 tracks", {"SONG", {}, {info(4, 1, 1, 4081, 0)}}},
      {"65 instruments", {"SONG", {}, {info(4, 1, 1, 1, 65)}}},
      {"65 rows", {"SONG", {}, {info(1, 1, 1, 1, 0), {"TRAK", {}, {trak(65, 6, 0)}}}}},
      {"more tracks than announced",
       {"SONG", {}, {info(1, 1, 1, 1, 0), {"TRAK", {}, {trak(64, 6, 0), trak(64, 6, 0)}}}}},
      {"pattern names a missing track",
       {"SONG", {}, {info(1, 1, 1, 1, 0), {"PATT", {5, 0}, {}}, {"TRAK", {}, {trak(64, 6, 0)}}}}},
      {"no channels", {"SONG", {}, {{"NAME", {'x', 0}, {}}}}},
      {"no SONG chunk", {"SONG", {}, {}}},
  };
  for (const Case& c : cases) {
    Bytes b = c.file.bytes();
    if (std::string(c.what) == "no SONG chunk") b.resize(6);
    EXPECT_EQ(loadModuleFile(store("d.kvs", b)), kReadDamaged) << c.what;
    EXPECT_EQ(song.trackCount, 0) << c.what;  // a refused file leaves the song cleared
  }
  // A sample longer than the file.
  Bytes rec(62);
  putLe32At(rec, 32, 1u << 30);
  Chunk big{"SONG", {}, {info(1, 1, 1, 1, 1), {"INST", {}, {{"samp", rec, {}}}}}};
  EXPECT_EQ(loadModuleFile(store("b.kvs", big.bytes())), kReadDamaged);
}

TEST_F(KvsTest, InstrumentsWithoutSampleDataAreEmptied) {
  // A file cut off before its "SAMP" chunk (found by the fuzzer): the header promises 100
  // bytes that are not there.
  Bytes rec(62);
  putText(rec, 0, "promised");
  putLe32At(rec, 32, 100);
  Chunk cut{"SONG", {}, {info(1, 1, 1, 1, 1), {"NAME", Bytes(200, 'x'), {}}, {"INST", {}, {{"samp", rec, {}}}}}};
  ASSERT_EQ(loadModuleFile(store("cut.kvs", cut.bytes())), 0);
  EXPECT_STREQ(instrumentSlot(1).name, "promised");
  EXPECT_EQ(instrumentSlot(1).length, 0u);
  EXPECT_EQ(instrumentSlot(1).sample, 0u);
  EXPECT_EQ(song.usedInstruments, 0);
}

// Notes and instruments the model does not have are cleared; effect numbers above 23 are kept
// with their parameter (the player leaves the running effect alone for them), so a KVS file
// reads back exactly.
TEST_F(KvsTest, OutOfRangeCellsAreClearedAndUnknownEffectsKept) {
  Bytes b(2 + 6 * 64, 0);
  putLe16At(b, 0, 64);
  b[2 + 0] = 97;           // note beyond the range
  b[2 + 64 + 0] = 65;      // instrument beyond the slots
  b[2 + 1] = 128;          // key-off stays
  b[2 + 3 * 64 + 2] = 24;  // effect beyond the effect set, with a parameter
  b[2 + 4 * 64 + 2] = 0x12;  // parameter, high byte plane first
  b[2 + 5 * 64 + 2] = 0x34;
  Chunk file{"SONG", {}, {info(1, 1, 1, 1, 0), {"TRAK", {}, {{"trak", b, {}}}}}};
  ASSERT_EQ(loadModuleFile(store("c.kvs", file.bytes())), 0);
  EXPECT_TRUE(getCell(0, 0).empty());
  EXPECT_EQ(getCell(0, 1).note, kNoteKeyOff);
  EXPECT_EQ(getCell(0, 2).effect, 24);
  EXPECT_EQ(getCell(0, 2).parameter(), 0x1234);
  ASSERT_EQ(writeKvs(path("d.kvs")), 0);
  ASSERT_EQ(loadModuleFile(path("d.kvs")), 0);
  EXPECT_EQ(getCell(0, 2).effect, 24);
  EXPECT_EQ(getCell(0, 2).parameter(), 0x1234);
}

}  // namespace
