#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "engine/player.h"
#include "engine/model/song.h"
#include "format_fixture.h"
#include "formats/readers.h"
#include "formats/recognize.h"
#include "formats/s3m_commands.h"

namespace {

// An S3M file built in code: header, channel settings, orders, pointers, instruments, packed
// patterns, unsigned samples.
struct S3mFile {
  std::vector<uint8_t> channels = {0, 8, 1, 9};
  std::vector<uint8_t> orders = {0, 255};
  uint8_t speed = 6, tempo = 150;
  struct Ins {
    uint8_t type = 1;
    uint32_t length = 0, loopBegin = 0, loopEnd = 0;
    uint8_t volume = 64;
    uint16_t rate = 8363;
    uint8_t pack = 0, flags = 1;  // loop flag: ignored
    Bytes data = {};              // the sample's bytes as stored; empty: 128, 129, ...
  };
  std::vector<Ins> instruments;
  std::vector<Bytes> patterns = {Bytes(64, 0)};  // packed rows, without the length word

  Bytes bytes() const {
    Bytes b(64, 0);
    putText(b, 0, "s3m song");
    b[28] = 0x1A;
    b[29] = 16;
    putLe16At(b, 32, uint16_t(orders.size()));
    putLe16At(b, 34, uint16_t(instruments.size()));
    putLe16At(b, 36, uint16_t(patterns.size()));
    putText(b, 44, "SCRM");
    b[49] = speed;
    b[50] = tempo;
    Bytes settings(32, 255);
    std::copy(channels.begin(), channels.end(), settings.begin());
    b.insert(b.end(), settings.begin(), settings.end());
    b.insert(b.end(), orders.begin(), orders.end());
    size_t pointers = b.size();
    b.resize(b.size() + 2 * (instruments.size() + patterns.size()), 0);
    auto align = [&] { b.resize((b.size() + 15) / 16 * 16, 0); return uint16_t(b.size() / 16); };
    std::vector<size_t> headerAt;
    for (size_t i = 0; i < instruments.size(); ++i) {
      putLe16At(b, pointers + 2 * i, align());
      headerAt.push_back(b.size());
      Bytes h(80, 0);
      h[0] = instruments[i].type;
      putText(h, 1, "FILE.SMP");
      putLe32At(h, 16, instruments[i].length);
      putLe32At(h, 20, instruments[i].loopBegin);
      putLe32At(h, 24, instruments[i].loopEnd);
      h[28] = instruments[i].volume;
      h[30] = instruments[i].pack;
      h[31] = instruments[i].flags;
      putLe32At(h, 32, instruments[i].rate);
      putText(h, 48, ("ins " + std::to_string(i + 1)).c_str());
      putText(h, 76, "SCRS");
      b.insert(b.end(), h.begin(), h.end());
    }
    for (size_t p = 0; p < patterns.size(); ++p) {
      putLe16At(b, pointers + 2 * (instruments.size() + p), align());
      b.push_back(uint8_t(patterns[p].size() + 2));
      b.push_back(uint8_t((patterns[p].size() + 2) >> 8));
      b.insert(b.end(), patterns[p].begin(), patterns[p].end());
    }
    for (size_t i = 0; i < instruments.size(); ++i) {
      uint16_t at = align();
      putLe16At(b, headerAt[i] + 14, at);
      if (!instruments[i].data.empty())
        b.insert(b.end(), instruments[i].data.begin(), instruments[i].data.end());
      else
        for (uint32_t k = 0; k < instruments[i].length; ++k) b.push_back(uint8_t(128 + k));
    }
    return b;
  }
};

// Packed rows: one entry per call, rows ended by 0.
struct Rows {
  Bytes b;
  int row = 0;
  Rows& entry(uint8_t flag, std::initializer_list<uint8_t> bytes) {
    b.push_back(flag);
    b.insert(b.end(), bytes);
    return *this;
  }
  Rows& end() { b.push_back(0); ++row; return *this; }
  Bytes done() { while (row < 64) end(); return b; }
};

class S3mTest : public FormatTest {
 protected:
  int read(const S3mFile& f) { return loadModuleFile(store("x.s3m", f.bytes())); }
};

TEST_F(S3mTest, HeaderChannelsAndInstruments) {
  S3mFile f;
  f.instruments = {{1, 200, 100, 105, 48, 16000}, {1, 200, 100, 110}, {2, 50}, {0, 0}};
  ASSERT_EQ(read(f), 0);
  EXPECT_STREQ(song.songName, "s3m song");
  EXPECT_EQ(song.initialTempo, 150);
  EXPECT_EQ(song.sourceFormat, kFormatS3m);
  ASSERT_EQ(song.channelCount, 4);
  for (int ch = 0; ch < 4; ++ch) {
    EXPECT_EQ(song.panning[ch].left, ch % 2 == 0 ? 64 : 0);
    EXPECT_EQ(song.panning[ch].right, ch % 2 == 0 ? 0 : 64);
  }
  EXPECT_EQ(song.sequenceLength, 2);
  EXPECT_EQ(song.sequence[1], 255);  // markers are kept as they are
  const Instrument& a = instrumentSlot(1);
  EXPECT_EQ(a.loopStart, -1);        // 5 bytes of loop: none, whatever the flags say
  EXPECT_EQ(a.loopEnd, 200u);
  EXPECT_EQ(a.c2Rate, 16000);
  EXPECT_EQ(a.volume, 48);
  EXPECT_STREQ(a.name, "ins 1");
  EXPECT_STREQ(a.fileName, "FILE.SMP");
  EXPECT_EQ(flatPointer(a.sample)[0], 0);     // 128 unsigned is 0 signed
  EXPECT_EQ(flatPointer(a.sample)[1], 1);
  EXPECT_EQ(instrumentSlot(2).loopStart, 100);
  EXPECT_EQ(instrumentSlot(2).loopEnd, 110u);
  EXPECT_EQ(instrumentSlot(3).length, 0u);   // type 2: skipped
  EXPECT_EQ(song.usedInstruments, 2);
}

TEST_F(S3mTest, PatternCells) {
  S3mFile f;
  f.channels = {0, 8, 255, 1};  // a gap: S3M channel 3 is the song's third channel
  f.instruments = {{1, 16}};
  Rows r;
  r.entry(0x20 | 0, {0x40, 1}).entry(0x40 | 1, {70}).entry(0x80 | 3, {4, 0xF3}).end();
  r.entry(0xE0 | 0, {0x7B, 9, 20, 10, 0x37}).entry(0x20 | 2, {0x50, 1}).end();  // ch 2 unused
  r.entry(0x20 | 1, {254, 0}).entry(0x20 | 0, {0x9F, 1}).end();
  f.patterns = {r.done()};
  ASSERT_EQ(read(f), 0);
  ASSERT_EQ(song.channelCount, 3);
  TrackCell c = getCell(patternTrack(0, 0), 0);
  EXPECT_EQ(c.note, 49);
  EXPECT_EQ(c.instrument, 1);
  EXPECT_EQ(getCell(patternTrack(0, 1), 0).volume, 65);  // 70 is capped
  TrackCell slide = getCell(patternTrack(0, 2), 0);
  EXPECT_EQ(slide.effect, 11);
  EXPECT_EQ(slide.parameter(), 65280 + 3);
  TrackCell all = getCell(patternTrack(0, 0), 1);
  EXPECT_EQ(all.note, 96);
  EXPECT_EQ(all.instrument, 0);  // 9 is beyond the instruments
  EXPECT_EQ(all.volume, 21);
  EXPECT_EQ(all.effect, 1);
  EXPECT_EQ(all.parameter(), 0x0307);
  EXPECT_EQ(getCell(patternTrack(0, 1), 2).note, kNoteKeyOff);  // note cut: the key-off it is written for
  EXPECT_EQ(getCell(patternTrack(0, 0), 2).note, 0);  // octave 9: beyond the range
  for (int ch = 0; ch < 3; ++ch)
    for (int row = 3; row < 64; ++row) EXPECT_TRUE(getCell(patternTrack(0, ch), row).empty());
}

TEST_F(S3mTest, TooManyChannelsAndDamagedCounts) {
  S3mFile f;
  f.channels.assign(17, 0);
  Rows all;
  for (uint8_t c = 0; c < 17; ++c) all.entry(0x40 | c, {10});
  f.patterns = {all.end().done()};
  EXPECT_EQ(read(f), kS3mTooManyChannels);
  EXPECT_EQ(moduleRefusalText(), "This S3M uses 17 channels; korvan plays at most 16");
  EXPECT_EQ(song.channelCount, 0);
  f.patterns = {Bytes(64, 0)};
  EXPECT_EQ(read(f), kReadDamaged);  // 17 channels, none used: nothing to play
  f.channels.assign(16, 0);
  EXPECT_EQ(read(f), 0);
  f.channels = {};
  EXPECT_EQ(read(f), kReadDamaged);  // no channel at all
  // 300 orders: end markers behind entry 255 may go, a real entry may not.
  S3mFile orders;
  orders.orders.assign(300, 255);
  orders.orders[0] = 0;
  ASSERT_EQ(read(orders), 0);
  EXPECT_EQ(song.sequenceLength, 255);
  orders.orders[290] = 0;
  EXPECT_EQ(read(orders), kReadDamaged);
  // Instruments beyond 64 may be dropped when they are empty.
  S3mFile many;
  many.instruments.assign(70, {0, 0});
  many.instruments[1] = {1, 32};
  ASSERT_EQ(read(many), 0);
  EXPECT_EQ(song.instrumentCount, 64);  // every slot has a name
  EXPECT_EQ(song.usedInstruments, 1);
  many.instruments[66] = {1, 32};
  EXPECT_EQ(read(many), kReadDamaged);
  // A truncated pattern and a sample running past the end read as far as the file goes.
  S3mFile cut;
  cut.instruments = {{1, 100}};
  Bytes b = cut.bytes();
  b.resize(b.size() - 40);
  ASSERT_EQ(loadModuleFile(store("cut.s3m", b)), 0);
  EXPECT_EQ(instrumentSlot(1).length, 60u);
}

class S3mWriteTest : public FormatTest {
 protected:
  void buildSong(int channels) {
    ASSERT_EQ(newSong(channels), 0);
    std::strcpy(song.songName, "a name longer than twenty-seven");
    song.initialTempo = 150;
    song.initialSpeed = 4;
    ASSERT_EQ(setPatternCount(2), 0);
    song.sequenceLength = 2;
    song.sequence[1] = 1;
    ASSERT_EQ(makeDistinctTracks(), 0);
    song.instrumentCount = 2;
    Instrument& a = instrumentSlot(1);
    std::strcpy(a.name, "first");
    std::strcpy(a.fileName, "FIRST.NTI");
    ASSERT_EQ(allocateInstrumentSample(1, 70000), 0);
    for (uint32_t i = 0; i < 70000; ++i) flatPointer(a.sample)[i] = uint8_t(i);
    a.loopStart = 1000;
    a.loopEnd = 69000;
    a.volume = 50;
    a.c2Rate = 8363;
    std::strcpy(instrumentSlot(2).name, "only a name");
  }
};

TEST_F(S3mWriteTest, LayoutAndReadBack) {
  buildSong(3);
  struct Cell {
    int row, ch, note, ins, vol, fx;
    uint16_t param;
  } cells[] = {
      {0, 0, 49, 1, 0, 0, 0},       {1, 1, 0, 0, 33, 0, 0},         {2, 2, 0, 0, 0, 1, 0x0307},
      {3, 0, 0, 0, 0, 5, 0x0478},   {4, 1, 0, 0, 0, 22, 8 * 4096 + 264}, {5, 2, 0, 0, 0, 6, 0x0300},
      {6, 0, 0, 0, 0, 7, 65280 + 2}, {7, 1, 96, 2, 65, 16, 0x0600},  {8, 2, 0, 0, 0, 17, 150},
      {9, 0, 0, 0, 0, 13, 5},       {10, 1, 0, 0, 0, 0, 7},
  };
  for (const Cell& c : cells) setCell(patternTrack(1, c.ch), c.row, c.note, c.ins, c.vol, c.fx, c.param);
  setCell(patternTrack(0, 0), 63, kNoteKeyOff, 0, 0, 0, 0);
  ASSERT_EQ(writeS3m(path("w.s3m")), 0);
  Bytes f = load("w.s3m");
  EXPECT_EQ(std::string(f.begin(), f.begin() + 27), std::string("a name longer than twenty-s"));
  EXPECT_EQ(f[27], 0);
  EXPECT_EQ(f[29], 16);
  EXPECT_EQ(f[50], 150);
  EXPECT_EQ(le16At(f, 40), 0x1320);  // not 3.00, whose quirks the peers copy
  EXPECT_EQ(std::string(f.begin() + 44, f.begin() + 48), "SCRM");
  EXPECT_EQ((Bytes(f.begin() + 64, f.begin() + 68)), (Bytes{0, 8, 1, 255}));
  EXPECT_EQ(f[64 + 31], 255);
  // The first instrument: length cut to 64000, loop points as they are, data unsigned.
  size_t h = le16At(f, 64 + 32 + 2) * 16u;
  EXPECT_EQ(f[h], 1);
  EXPECT_EQ(le32At(f, h + 16), 64000u);
  EXPECT_EQ(le32At(f, h + 20), 1000u);
  EXPECT_EQ(le32At(f, h + 24), 69000u);
  size_t data = le16At(f, h + 14) * 16u;
  EXPECT_EQ(f[data], 128);
  EXPECT_EQ(f[data + 1], 129);
  EXPECT_EQ(flatPointer(instrumentSlot(1).sample)[1], 1);  // the song's sample is signed again
  size_t h2 = le16At(f, 64 + 32 + 2 + 2) * 16u;
  EXPECT_EQ(f[h2], 0);
  EXPECT_EQ(le16At(f, h2 + 14), 0);
  EXPECT_EQ(f.size(), data + 64000);

  ASSERT_EQ(loadModuleFile(path("w.s3m")), 0);
  EXPECT_EQ(song.initialTempo, 150);
  EXPECT_EQ(song.initialSpeed, 4);
  EXPECT_EQ(song.channelCount, 3);
  EXPECT_EQ(instrumentSlot(1).length, 64000u);
  EXPECT_STREQ(instrumentSlot(2).name, "only a name");
  for (const Cell& c : cells) {
    TrackCell got = getCell(patternTrack(1, c.ch), c.row);
    SCOPED_TRACE(c.row);
    EXPECT_EQ(got.note, c.note);
    EXPECT_EQ(got.instrument, c.ins);
    EXPECT_EQ(got.volume, c.vol);
    if (c.fx == 13) {  // no S3M counterpart: dropped
      EXPECT_EQ(got.effect, 0);
    } else if (c.fx == 0) {
      EXPECT_EQ(got.effect, 0);
    } else {
      EXPECT_EQ(got.effect, c.fx);
      EXPECT_EQ(got.parameter(), c.param);
    }
  }
  // A key-off is written as a note cut, which reads back as the key-off.
  EXPECT_EQ(getCell(patternTrack(0, 0), 63).note, kNoteKeyOff);
}

// What the peers need to play the file as korvan does: looped samples flagged as looping, an
// entry naming no pattern as the skip marker, a speed command's tick rate as a T in a channel
// without a command, and the header's tempo at the player's whole ticks a second.
TEST_F(S3mWriteTest, PeersGetLoopFlagsSkipMarkersAndTickRates) {
  buildSong(3);
  song.sequenceLength = 3;
  song.sequence[2] = 200;
  song.initialTempo = 146;
  song.initialSpeed = 300;          // the player starts at 255
  instrumentSlot(1).c2Rate = 0;     // and plays this at 8,288
  setCell(patternTrack(0, 0), 5, 0, 0, 0, 16, 0x0330);  // speed 3 at 48 ticks a second
  ASSERT_EQ(writeS3m(path("p.s3m")), 0);
  Bytes f = load("p.s3m");
  EXPECT_EQ(f[50], 145);
  EXPECT_EQ(f[49], 255);
  EXPECT_EQ(le32At(f, le16At(f, 64 + 32 + 3) * 16u + 32), 8288u);
  EXPECT_EQ(f[64 + 32 + 2], 254);
  size_t h = le16At(f, 64 + 32 + 3) * 16u;
  EXPECT_EQ(f[h + 31], 1);  // slot 1 loops
  ASSERT_EQ(loadModuleFile(path("p.s3m")), 0);
  TrackCell speed = getCell(patternTrack(0, 0), 5);
  EXPECT_EQ(speed.effect, 16);
  EXPECT_EQ(speed.parameter(), 0x0300);
  TrackCell tempo = getCell(patternTrack(0, 2), 5);
  EXPECT_EQ(tempo.effect, 17);
  EXPECT_EQ(tempo.parameter(), 120);  // 48 ticks a second
}

// The command letter and info byte of every channel and row of one written pattern (0 where an
// entry has none).
struct WrittenCommands {
  uint8_t at[64][32][2] = {};
  WrittenCommands(const Bytes& f, int pattern) {
    const size_t pointers = 64 + 32 + le16At(f, 32) + 2 * le16At(f, 34);
    size_t q = le16At(f, pointers + 2 * pattern) * 16u + 2;
    for (int row = 0; row < 64; ++row)
      for (uint8_t flag; (flag = f[q++]) != 0;) {
        q += (flag & 0x20 ? 2 : 0) + (flag & 0x40 ? 1 : 0);
        if (flag & 0x80) at[row][flag & 31][0] = f[q], at[row][flag & 31][1] = f[q + 1], q += 2;
      }
  }
  std::string text(int row, int ch) const {
    const uint8_t c = at[row][ch][0];
    if (c == 0) return "";
    char t[4];
    std::snprintf(t, sizeof t, "%c%02X", 'A' + c - 1, at[row][ch][1]);
    return t;
  }
};

// The rows the player plays, one entry per row tick, for `rows` rows.
std::vector<int> playedRows(int rows) {
  restartSong();
  std::vector<int> played;
  while (int(played.size()) < rows) {
    const uint8_t before = player.currentRow;  // a row tick plays the row after it
    playerTick();
    if (player.tick == 0) played.push_back(uint8_t(before + 1));
  }
  return played;
}

// The peers keep one pattern loop for all channels: a loop end that another channel of the row
// already gives, for a loop from the same row, would count that loop down twice a pass. Ends
// of loops from other rows, and the loop starts, stay.
TEST_F(S3mWriteTest, RepeatedLoopEndsAreWrittenOnce) {
  buildSong(3);
  ASSERT_EQ(pitchTableInit(22050), 0);
  song.sequenceLength = 1;
  for (int ch : {0, 1}) {
    setCell(patternTrack(0, ch), 0, 0, 0, 0, 15, 0x0600);
    setCell(patternTrack(0, ch), 3, 0, 0, 0, 15, 0x0602);
  }
  setCell(patternTrack(0, 2), 1, 0, 0, 0, 15, 0x0600);
  setCell(patternTrack(0, 2), 5, 0, 0, 0, 15, 0x0601);
  const std::vector<int> before = playedRows(20);
  ASSERT_EQ(writeS3m(path("l.s3m")), 0);
  WrittenCommands w(load("l.s3m"), 0);
  EXPECT_EQ(w.text(0, 0), "SB0");
  EXPECT_EQ(w.text(0, 1), "SB0");
  EXPECT_EQ(w.text(3, 0), "SB2");
  EXPECT_EQ(w.text(3, 1), "");
  EXPECT_EQ(w.text(5, 2), "SB1");
  ASSERT_EQ(loadModuleFile(path("l.s3m")), 0);
  ASSERT_EQ(pitchTableInit(22050), 0);
  EXPECT_EQ(playedRows(20), before);
  EXPECT_EQ(std::vector<int>(before.begin(), before.begin() + 15),
            (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 1}));  // three passes of 0 to 3
}

// An odd tick rate lies between two S3M tempos (steps of 0.4 ticks a second): the writer
// alternates them so that the peer's time stays on the player's; an even one is exact and
// needs nothing. Either tempo reads back as the same tick rate.
TEST_F(S3mWriteTest, OddTickRatesAlternateTwoTempos) {
  struct Case {
    uint16_t tempo;
    int expectedTempos;  // rows that get a T
  } cases[] = {{125, 0}, {133, 63}};
  for (const Case& c : cases) {
    buildSong(2);
    song.initialTempo = c.tempo;
    song.initialSpeed = 6;
    song.sequenceLength = 1;
    setCell(patternTrack(0, 0), 10, 0, 0, 0, 1, 0x0407);  // a command takes the row's first slot
    ASSERT_EQ(writeS3m(path("t.s3m")), 0);
    Bytes f = load("t.s3m");
    WrittenCommands w(f, 0);
    const uint32_t ticks = (c.tempo * 2 + 2) / 5;
    double peer = 0, player = 0, worst = 0;
    int written = 0;
    uint32_t tempo = f[50];
    for (int row = 0; row < 64; ++row) {
      if (w.at[row][1][0] == 20) tempo = w.at[row][1][1], ++written;
      EXPECT_EQ((tempo * 2 + 2) / 5, ticks) << row;
      peer += 6 * 2.5 / tempo;
      player += 6.0 / ticks;
      worst = std::max(worst, std::abs(peer - player));
    }
    EXPECT_EQ(written, c.expectedTempos) << c.tempo;
    EXPECT_LT(worst, 6.0 / ticks) << c.tempo;  // never a row apart
    EXPECT_EQ(w.text(10, 0), "J47");
  }
  ASSERT_EQ(loadModuleFile(path("t.s3m")), 0);
  EXPECT_EQ(getCell(patternTrack(0, 1), 1).effect, 17);
}

// The voices' volumes on the row ticks of the first `rows` rows, channel by channel.
std::vector<int> playedVolumes(int rows) {
  restartSong();
  std::vector<int> volumes;
  for (int played = 0; played < rows;) {
    playerTick();
    if (player.tick != 0) continue;
    ++played;
    for (int ch = 0; ch < song.channelCount; ++ch) volumes.push_back(voices[ch].volume);
  }
  return volumes;
}

// An instrument without a note sets the voice's volume at once; the peers skip one that names
// an empty slot, and keep any other for the next note, which then gets the instrument's own
// volume. The writer spells out the volume the player has, where it knows it.
TEST_F(S3mWriteTest, VolumesOfInstrumentsWithoutNotes) {
  buildSong(4);
  ASSERT_EQ(pitchTableInit(22050), 0);
  song.sequenceLength = 1;
  instrumentSlot(2).volume = 0;
  setCell(patternTrack(0, 0), 0, 0, 1, 17, 0, 0);  // instrument 1 at volume 16, then a note
  setCell(patternTrack(0, 0), 1, 49, 0, 0, 0, 0);
  setCell(patternTrack(0, 1), 0, 0, 1, 0, 0, 0);   // instrument 1 at its own volume (50)
  setCell(patternTrack(0, 1), 1, 49, 0, 0, 0, 0);
  setCell(patternTrack(0, 2), 0, 0, 1, 17, 0, 0);  // a slide in between: the volume is unknown
  setCell(patternTrack(0, 2), 1, 0, 0, 0, 11, 0x0400);
  setCell(patternTrack(0, 2), 2, 49, 0, 0, 0, 0);
  setCell(patternTrack(0, 3), 0, 49, 1, 0, 0, 0);  // a playing note, then the empty slot
  setCell(patternTrack(0, 3), 1, 0, 2, 0, 0, 0);
  const std::vector<int> before = playedVolumes(3);
  ASSERT_EQ(writeS3m(path("v.s3m")), 0);
  ASSERT_EQ(loadModuleFile(path("v.s3m")), 0);
  struct Case {
    int ch, row, volume;  // the volume column read back
  } cases[] = {{0, 1, 17}, {1, 1, 51}, {2, 2, 0}, {3, 1, 1}, {3, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(getCell(patternTrack(0, c.ch), c.row).volume, c.volume) << c.ch << " " << c.row;
  ASSERT_EQ(pitchTableInit(22050), 0);
  EXPECT_EQ(playedVolumes(3), before);
  EXPECT_EQ(before[1 * 4 + 3], 0);  // the empty slot silences the playing note
}

// Channels go to the sides the song pans them to (a MOD's left, right, right, left), and the
// pan table after the pointers gives the peers each channel's position, centre included.
TEST_F(S3mWriteTest, ChannelsKeepTheSongsPanning) {
  buildSong(5);
  const ChannelPanning pans[5] = {{64, 0}, {0, 64}, {0, 64}, {64, 0}, {32, 32}};
  std::copy(pans, pans + 5, song.panning);
  ASSERT_EQ(writeS3m(path("pan.s3m")), 0);
  Bytes f = load("pan.s3m");
  EXPECT_EQ((Bytes(f.begin() + 64, f.begin() + 70)), (Bytes{0, 8, 9, 1, 2, 255}));
  EXPECT_EQ(f[53], 252);
  const size_t table = 64 + 32 + le16At(f, 32) + 2 * (le16At(f, 34) + le16At(f, 36));
  EXPECT_EQ((Bytes(f.begin() + table, f.begin() + table + 6)), (Bytes{0x20, 0x2F, 0x2F, 0x20, 0x28, 0}));
  ASSERT_EQ(loadModuleFile(path("pan.s3m")), 0);
  for (int ch = 0; ch < 5; ++ch) {
    EXPECT_EQ(song.panning[ch].left, pans[ch].left) << ch;
    EXPECT_EQ(song.panning[ch].right, pans[ch].right) << ch;
  }
  // Every position reads back as levels the writer turns into the same position; an entry
  // without the position mark, or a file without the table, leaves the setting's side.
  for (uint8_t p = 0; p < 16; ++p) {
    f[table] = uint8_t(0x20 | p);
    f[table + 1] = 0x0F;
    ASSERT_EQ(loadModuleFile(store("pos.s3m", f)), 0);
    EXPECT_EQ(song.panning[0].left + song.panning[0].right, 64) << int(p);
    EXPECT_EQ(s3mPanPosition(song.panning[0].left, song.panning[0].right), p);
    EXPECT_EQ(song.panning[1].left, 0);
    EXPECT_EQ(song.panning[1].right, 64);
  }
  f[53] = 0;
  ASSERT_EQ(loadModuleFile(store("none.s3m", f)), 0);
  EXPECT_EQ(song.panning[0].left, 64);
  EXPECT_EQ(song.panning[4].left, 64);  // centre, written on the left side
}

TEST_F(S3mWriteTest, FailedSaveKeepsTheOldFile) {
  buildSong(2);
  store("keep.s3m", {1, 2, 3});
  {
    // Files may not grow past 64 bytes: the song's header alone is larger.
    FileSizeLimit limit(64);
    EXPECT_EQ(writeS3m(path("keep.s3m")), kSongFileError);
  }
  EXPECT_EQ(load("keep.s3m"), (Bytes{1, 2, 3}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

// 32 enabled channels of which patterns use 6: the 6 are the song's channels, in their order and
// with their panning; the empty ones are left out.
TEST_F(S3mTest, ThirtyTwoChannelsWithSixUsedLoad) {
  S3mFile f;
  f.channels.resize(32);
  for (int c = 0; c < 32; ++c) f.channels[c] = uint8_t(c % 16);
  Rows r;
  for (uint8_t c : {1, 4, 9, 17, 25, 31}) r.entry(0x20 | c, {0x40, 0});
  r.end().entry(0x80 | 31, {1, 3});  // a command alone uses its channel too
  f.patterns = {r.end().done()};
  ASSERT_EQ(read(f), 0);
  ASSERT_EQ(song.channelCount, 6);
  const int left[6] = {64, 64, 0, 64, 0, 0};  // settings 1, 4, 9, 1, 9, 15
  for (int ch = 0; ch < 6; ++ch) {
    EXPECT_EQ(getCell(patternTrack(0, ch), 0).note, 49) << ch;
    EXPECT_EQ(song.panning[ch].left, left[ch]) << ch;
  }
  EXPECT_EQ(getCell(patternTrack(0, 5), 1).effect, 16);
}

// 16-bit and stereo samples become 8-bit mono: the high byte of each point, both sides' mean;
// pack 4 is 4-bit ADPCM (16 deltas, two points per byte, low nibble first), stored signed.
TEST_F(S3mTest, SixteenBitStereoAndAdpcmSamples) {
  S3mFile f;
  S3mFile::Ins wide{1, 3};
  wide.flags = 4;
  wide.data = {0x34, 0x80, 0xFF, 0x90, 0x00, 0x70};  // high bytes 0x80 0x90 0x70
  S3mFile::Ins stereo{1, 2};
  stereo.flags = 2;
  stereo.data = {0x80, 0xA0, 0x90, 0x60};  // left 0x80 0xA0, right 0x90 0x60
  S3mFile::Ins both{1, 1};
  both.flags = 6;
  both.data = {0x00, 0xC0, 0x00, 0xE0};
  S3mFile::Ins packed{1, 4};
  packed.pack = 4;
  packed.flags = 0;
  for (int k = 0; k < 16; ++k) packed.data.push_back(uint8_t(k < 8 ? k : k - 16));
  packed.data.insert(packed.data.end(), {0x21, 0x8F});
  f.instruments = {wide, stereo, both, packed};
  ASSERT_EQ(read(f), 0);
  auto points = [](int slot) {
    const int8_t* p = reinterpret_cast<const int8_t*>(flatPointer(instrumentSlot(slot).sample));
    return std::vector<int>(p, p + instrumentSlot(slot).length);
  };
  EXPECT_EQ(points(1), (std::vector<int>{0, 16, -16}));
  EXPECT_EQ(points(2), (std::vector<int>{8, 0}));
  EXPECT_EQ(points(3), (std::vector<int>{80}));
  EXPECT_EQ(points(4), (std::vector<int>{1, 3, 2, -6}));
  // A 16-bit sample cut by the end of the file keeps the whole points there are.
  S3mFile cut;
  S3mFile::Ins longer{1, 100};
  longer.flags = 4;
  longer.data = {0x00, 0x81, 0x00, 0x82, 0x00};
  cut.instruments = {longer};
  ASSERT_EQ(read(cut), 0);
  EXPECT_EQ(instrumentSlot(1).length, 2u);
}

}  // namespace
