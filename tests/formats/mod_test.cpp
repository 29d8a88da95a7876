#include <gtest/gtest.h>

#include "engine/model/song.h"
#include "format_fixture.h"
#include "formats/adpcm.h"
#include "formats/readers.h"
#include "formats/recognize.h"

#include <cstring>
#include <vector>

namespace {

// A MOD file built in code: S sample headers, an order table, a signature (none for the
// 15-sample layout), patterns of C channels and the sample data.
struct ModFile {
  int samples = 31;
  const char* signature = "M.K.";
  int channels = 4;        // channels the pattern data is laid out for
  int patterns = 1;        // pattern blocks written
  int songLength = 1;
  std::vector<uint8_t> orders = {0};
  struct Sample {
    uint16_t words = 0, loopStart = 0, loopLength = 1;
    uint8_t finetune = 0, volume = 64;
  };
  std::vector<Sample> sampleHeaders;
  std::vector<std::tuple<int, int, int, uint32_t>> cells;  // pattern, row, channel, 4 bytes
  size_t cutAt = 0;                                         // truncate the file there

  Bytes bytes() const {
    Bytes b(20 + 30 * samples, 0);
    putText(b, 0, "mod name");
    for (size_t i = 0; i < sampleHeaders.size(); ++i) {
      size_t h = 20 + 30 * i;
      putText(b, h, ("sample " + std::to_string(i + 1)).c_str());
      putBe16At(b, h + 22, sampleHeaders[i].words);
      b[h + 24] = sampleHeaders[i].finetune;
      b[h + 25] = sampleHeaders[i].volume;
      putBe16At(b, h + 26, sampleHeaders[i].loopStart);
      putBe16At(b, h + 28, sampleHeaders[i].loopLength);
    }
    b.push_back(uint8_t(songLength));
    b.push_back(127);
    Bytes table(128, 0);
    std::copy(orders.begin(), orders.end(), table.begin());
    b.insert(b.end(), table.begin(), table.end());
    if (samples != 15) b.insert(b.end(), signature, signature + 4);
    size_t patternStart = b.size();
    b.resize(patternStart + 256 * channels * patterns, 0);
    for (auto [p, row, ch, v] : cells) {
      size_t at = patternStart + 256 * channels * p + 4 * (row * channels + ch);
      for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (24 - 8 * k));
    }
    for (const Sample& s : sampleHeaders)
      for (int i = 0; i < 2 * s.words; ++i) b.push_back(uint8_t(i));
    if (cutAt) b.resize(cutAt);
    return b;
  }
};

class ModTest : public FormatTest {
 protected:
  int read(const ModFile& m) { return loadModuleFile(store("m.mod", m.bytes())); }
};

TEST_F(ModTest, SignaturesGiveChannelCounts) {
  struct Case {
    const char* signature;
    int layoutChannels, patterns, expect;
  } cases[] = {
      {"6CHN", 6, 1, 6}, {"16CH", 16, 1, 16}, {"FLT8", 8, 1, 8}, {"OCTA", 8, 1, 8},
      {"CD81", 8, 1, 8}, {"TDZ3", 3, 1, 3},   {"CH12", 12, 1, 12}, {"CHN5", 5, 1, 5},
      {"M!K!", 4, 1, 4},
  };
  for (const Case& c : cases) {
    ModFile m;
    m.signature = c.signature;
    m.channels = c.layoutChannels;
    ASSERT_EQ(read(m), 0) << c.signature;
    EXPECT_EQ(song.channelCount, c.expect) << c.signature;
    EXPECT_EQ(song.sourceFormat, kFormatMod31) << c.signature;
    EXPECT_EQ(song.instrumentSlots, 31) << c.signature;
  }
}

TEST_F(ModTest, MkChannelsFromTheFileSize) {
  ModFile m;
  m.orders = {0, 1, 2};
  m.songLength = 3;
  m.patterns = 3;  // 3 KB: less than the 5 KB eight channels would need
  ASSERT_EQ(read(m), 0);
  EXPECT_EQ(song.channelCount, 4);
  EXPECT_EQ(song.patternCount, 3);
  EXPECT_EQ(song.trackCount, 13);
  m.patterns = 6;  // 6 KB: room for three 2-KB patterns
  ASSERT_EQ(read(m), 0);
  EXPECT_EQ(song.channelCount, 8);
  ModFile one;     // a single pattern is always 4 channels
  one.patterns = 2;
  ASSERT_EQ(read(one), 0);
  EXPECT_EQ(song.channelCount, 4);
}

TEST_F(ModTest, FifteenSampleLayout) {
  ModFile m;
  m.samples = 15;
  m.orders = {0, 1};
  m.songLength = 2;
  m.patterns = 2;
  m.sampleHeaders = {{4, 0, 1, 0, 48}};
  m.cells = {{1, 2, 3, (0x1u << 28) | (856u << 16) | 0x0C20}};  // sample 16 (beyond 15), C20
  Bytes b = m.bytes();
  ASSERT_EQ(b.size(), 600u + 2048 + 8);
  ASSERT_EQ(read(m), 0);
  EXPECT_EQ(song.sourceFormat, kFormatMod15);
  EXPECT_EQ(song.instrumentSlots, 15);
  EXPECT_EQ(song.channelCount, 4);
  EXPECT_EQ(song.sequenceLength, 2);
  EXPECT_EQ(song.sequence[1], 1);
  TrackCell c = getCell(patternTrack(1, 3), 2);
  EXPECT_EQ(c.note, 37);
  EXPECT_EQ(c.instrument, 0);  // no slot 16 in a 15-sample module
  EXPECT_EQ(c.volume, 33);
  EXPECT_EQ(c.effect, 0);
  ASSERT_EQ(instrumentSlot(1).length, 8u);
  EXPECT_EQ(flatPointer(instrumentSlot(1).sample)[7], 7);
  EXPECT_STREQ(instrumentSlot(1).fileName, "sample1.NTI");
}

TEST_F(ModTest, SampleHeadersAndCells) {
  ModFile m;
  m.sampleHeaders = {{200, 0, 1, 15, 64}, {400, 100, 50, 8, 70}, {0, 0, 0, 0, 0}};
  m.cells = {
      {0, 0, 0, (0x2u << 12) | (113u << 16) | 0x0A12},  // sample 2, period 113, A12
      {0, 1, 1, (428u << 16) | 0x0D12},                  // period 428, D12
      {0, 2, 2, 0x0000F1F},                              // F1F
      {0, 3, 3, 0x0000F7D},                              // F7D
  };
  ASSERT_EQ(read(m), 0);
  const Instrument& a = instrumentSlot(1);
  EXPECT_EQ(a.length, 400u);
  EXPECT_EQ(a.loopStart, -1);  // loop length of 1 word: no loop
  EXPECT_EQ(a.loopEnd, 400u);
  EXPECT_EQ(a.c2Rate, 8228);   // finetune -1
  const Instrument& b = instrumentSlot(2);
  EXPECT_EQ(b.loopStart, 200);
  EXPECT_EQ(b.loopEnd, 300u);
  EXPECT_EQ(b.c2Rate, 7823);   // finetune -8
  EXPECT_EQ(b.volume, 64);     // capped
  EXPECT_EQ(song.usedInstruments, 2);
  EXPECT_EQ(flatPointer(b.sample)[0], 0);  // the second sample starts behind the first
  EXPECT_EQ(flatPointer(b.sample)[5], 5);
  uint16_t t0 = patternTrack(0, 0);
  TrackCell c = getCell(t0, 0);
  EXPECT_EQ(c.note, 72);
  EXPECT_EQ(c.instrument, 2);
  EXPECT_EQ(c.effect, 11);
  EXPECT_EQ(c.parameter(), 256);
  EXPECT_EQ(getCell(patternTrack(0, 1), 1).note, 49);
  EXPECT_EQ(getCell(patternTrack(0, 1), 1).parameter(), 12);
  EXPECT_EQ(getCell(patternTrack(0, 2), 2).parameter(), 7936);
  EXPECT_EQ(getCell(patternTrack(0, 3), 3).effect, 17);
  // Left, right, right, left.
  EXPECT_EQ(song.panning[0].left, 64);
  EXPECT_EQ(song.panning[1].right, 64);
  EXPECT_EQ(song.panning[2].right, 64);
  EXPECT_EQ(song.panning[3].left, 64);
  EXPECT_EQ(song.instrumentCount, 3);  // counted after the load: slot 3 has a name
}

TEST_F(ModTest, TruncatedAndOversizedFiles) {
  // A file cut inside its last sample keeps what is there.
  ModFile m;
  m.sampleHeaders = {{100, 0, 1, 0, 64}};
  m.cutAt = 1084 + 1024 + 50;
  ASSERT_EQ(read(m), 0);
  EXPECT_EQ(instrumentSlot(1).length, 50u);
  EXPECT_EQ(instrumentSlot(1).loopEnd, 50u);
  // More channels than the model has: refused.
  ModFile wide;
  wide.signature = "32CH";
  EXPECT_EQ(read(wide), kReadDamaged);
  wide.signature = "0CHN";
  EXPECT_EQ(read(wide), kReadDamaged);
  // Order entries only the unplayed part names may exceed the patterns the model holds at 16
  // channels (254, each with 16 tracks of its own); a played one may not.
  ModFile many;
  many.signature = "16CH";
  many.channels = 16;
  many.orders = {0, 0, 0};
  many.orders.resize(128, 0);
  many.orders[100] = 254;
  ASSERT_EQ(read(many), 0);
  EXPECT_EQ(song.patternCount, 254);
  EXPECT_EQ(song.trackCount, 4065);
  EXPECT_EQ(song.sequence[100], 0);
  many.songLength = 101;
  EXPECT_EQ(read(many), kReadDamaged);
}

// FLT8 keeps each 8-channel pattern as two 4-channel halves (all rows of channels 1-4, then all
// rows of 5-8), and its order table numbers the halves.
TEST_F(ModTest, Flt8PatternsAreTwoHalves) {
  ModFile m;
  m.signature = "FLT8";
  m.channels = 4;  // the file's blocks are 4-channel halves
  m.patterns = 4;
  m.orders = {0, 2};
  m.songLength = 2;
  m.sampleHeaders = {{2, 0, 1, 0, 64}};
  m.cells = {{0, 5, 1, (0x1u << 12) | (428u << 16)},  // pattern 0, first half: channel 2
             {1, 5, 1, (856u << 16) | 0x0C20},         // pattern 0, second half: channel 6
             {3, 63, 3, (214u << 16)}};                // pattern 1, second half: channel 8
  ASSERT_EQ(read(m), 0);
  EXPECT_EQ(song.channelCount, 8);
  EXPECT_EQ(song.patternCount, 2);
  EXPECT_EQ(song.sequence[1], 1);
  EXPECT_EQ(getCell(patternTrack(0, 1), 5).note, 49);
  EXPECT_EQ(getCell(patternTrack(0, 1), 5).instrument, 1);
  EXPECT_EQ(getCell(patternTrack(0, 5), 5).note, 37);
  EXPECT_EQ(getCell(patternTrack(0, 5), 5).volume, 33);
  EXPECT_EQ(getCell(patternTrack(1, 7), 63).note, 61);
  // The sample follows the four halves.
  ASSERT_EQ(instrumentSlot(1).length, 4u);
  EXPECT_EQ(flatPointer(instrumentSlot(1).sample)[3], 3);
}

// An M.K. file with data behind its samples as long as four more channels would need: read as
// 8 channels its samples would be cells naming samples beyond 31, so it stays at 4.
TEST_F(ModTest, MkWithTrailingDataStaysAtFourChannels) {
  ModFile m;
  m.orders = {0, 1, 2};
  m.songLength = 3;
  m.patterns = 3;
  m.sampleHeaders = {{1536, 0, 1, 0, 64}};  // 3 KB of sample data, written as 0, 1, 2, ...
  Bytes b = m.bytes();
  for (size_t k = b.size() - 3072; k < b.size(); ++k) b[k] = uint8_t(0xF0 | k);
  b.resize(b.size() + 3072, 0xEE);  // 3 KB of trailing data: 6 KB behind the 3 patterns
  ASSERT_EQ(loadModuleFile(store("tail.mod", b)), 0);
  EXPECT_EQ(song.channelCount, 4);
  EXPECT_EQ(instrumentSlot(1).length, 3072u);
}

// A sample packed as 4-bit deltas: "ADPCM", 16 deltas, two points per byte (low nibble first).
// The next sample starts behind the packed bytes.
TEST_F(ModTest, AdpcmSamplesAreDecoded) {
  ModFile m;
  m.sampleHeaders = {{4, 0, 1, 0, 64}, {1, 0, 1, 0, 64}};
  Bytes b = m.bytes();
  b.resize(1084 + 1024);
  const char tag[] = "ADPCM";
  b.insert(b.end(), tag, tag + 5);
  for (int k = 0; k < 16; ++k) b.push_back(uint8_t(k < 8 ? k : k - 16));  // 0..7, -8..-1
  b.insert(b.end(), {0x21, 0x0F, 0x83, 0x00});  // +1 +2, -1 0, +3 -8, 0 0
  b.insert(b.end(), {0x7F, 0x80});               // the second sample, plain
  ASSERT_EQ(loadModuleFile(store("adpcm.mod", b)), 0);
  const int8_t* a = reinterpret_cast<const int8_t*>(flatPointer(instrumentSlot(1).sample));
  ASSERT_EQ(instrumentSlot(1).length, 8u);
  const int8_t want[8] = {1, 3, 2, 2, 5, -3, -3, -3};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(a[k], want[k]) << k;
  const int8_t* second = reinterpret_cast<const int8_t*>(flatPointer(instrumentSlot(2).sample));
  EXPECT_EQ(second[0], 127);
  EXPECT_EQ(second[1], -128);
}

// Long packed samples go by 32 points at a time: every length around that block, and deltas that
// wrap the 8-bit points both ways, decode as adding each delta to the point before does.
TEST(AdpcmTest, EveryLengthMatchesThePointByPointSum) {
  uint8_t table[16];
  for (int k = 0; k < 16; ++k) table[k] = uint8_t(k * 37 + 101);  // large deltas of both signs
  std::vector<uint8_t> packed(600);
  uint32_t seed = 12345;
  for (uint8_t& byte : packed) byte = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
  for (uint32_t points : {0u, 1u, 31u, 32u, 33u, 63u, 64u, 65u, 1001u, 1200u}) {
    std::vector<int8_t> got(points + 1, 99), want(points);
    int8_t value = 0;
    for (uint32_t i = 0; i < points; ++i) {
      const int nibble = (packed[i / 2] >> (4 * (i % 2))) & 15;
      want[i] = value = int8_t(value + int8_t(table[nibble]));
    }
    decodeAdpcm(table, packed.data(), points, got.data());
    EXPECT_EQ(std::vector<int8_t>(got.begin(), got.begin() + points), want) << points << " points";
    EXPECT_EQ(got[points], 99) << "written past " << points << " points";
  }
}

// Without a signature a file must look like the 15-sample layout, else it is no module; a
// foreign format's signature is named.
TEST_F(ModTest, FilesThatCannotBeModsAreRefused) {
  auto fifteen = [] {
    ModFile m;
    m.samples = 15;
    m.sampleHeaders = {{4, 0, 1, 0, 48}};
    return m.bytes();
  };
  ASSERT_EQ(loadModuleFile(store("ok.mod", fifteen())), 0);
  const int tracks = song.trackCount;
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  } cases[] = {
      {"volume 65", 20 + 25, 65},     {"finetune 16", 20 + 24, 16},
      {"sample of 32,769 words", 20 + 22, 0x80}, {"song length 0", 470, 0},
      {"song length 129", 470, 129},  {"order entry 128", 472, 128},
      {"a played pattern missing", 472, 1},
  };
  for (const Case& c : cases) {
    Bytes b = fifteen();
    b[c.at] = c.value;
    if (c.at == 20 + 22) b[c.at + 1] = 1;
    EXPECT_EQ(loadModuleFile(store("bad.mod", b)), kReadNotModule) << c.what;
    EXPECT_EQ(moduleRefusalText(), "Not a module: korvan reads MOD, S3M, STM, MTM, 669, OKT, MED and KVS")
        << c.what;
    EXPECT_EQ(song.trackCount, tracks) << c.what;  // the song read before stays
  }
  for (size_t size : {0, 1, 599, 600 + 1023}) {
    Bytes b = fifteen();
    b.resize(size);
    EXPECT_EQ(loadModuleFile(store("short.mod", b)), kReadNotModule) << size << " bytes";
  }
  Bytes xm = fifteen();
  std::memcpy(xm.data(), "Extended Module: ", 17);
  EXPECT_EQ(loadModuleFile(store("song.mod", xm)), kReadForeign);
  EXPECT_EQ(moduleRefusalText(), "This is an XM module; korvan reads MOD, S3M, STM, MTM, 669, OKT, MED and KVS");
  // A signature at 1080 makes a MOD whatever the name says.
  ModFile named;
  Bytes b = named.bytes();
  std::memcpy(b.data(), "IMPM", 4);
  EXPECT_EQ(loadModuleFile(store("impm.mod", b)), 0);
}

TEST_F(ModTest, RunningOutOfFlatMemoryIsCode128) {
  // 31 samples of 128 KB do not fit a 256 KB arena and the conventional pool together.
  heapShutdown();
  setenv("KORVAN_XMS_KB", "256", 1);
  ASSERT_EQ(heapInit(), kHeapOk);
  ModFile m;
  m.sampleHeaders.assign(31, {65535, 0, 1, 0, 64});
  EXPECT_EQ(read(m), kReadNoMemory);
  EXPECT_EQ(song.trackCount, 0);  // the empty song stays as it was
  EXPECT_EQ(instrumentSlot(1).sample, 0u);
}

}  // namespace
