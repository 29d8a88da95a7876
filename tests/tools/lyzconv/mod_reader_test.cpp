// What lyzconv writes, read back by korvan's own MOD reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "formats/recognize.h"
#include "tests/engine/engine_fixture.h"
#include "okt_fixture.h"

namespace {

using namespace tooltest;

class ModReader : public EngineTest {
 protected:
  // Converts `okt` (a path) with lyzconv and loads the MOD it wrote.
  int convertAndLoad(const std::string& okt) {
    RunResult r = runTool("lyzconv", {okt, "OUT"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return loadModuleFile(dir / "OUT.MOD");
  }
  TempDir dir;
};

TEST_F(ModReader, LoadsTheCorpusModuleAsEightChannels) {
  std::string okt = std::string(KORVAN_CORPUS) + "/okt/OKT.Yes-PartII";
  if (!exists(okt)) GTEST_SKIP() << "corpus absent";
  ASSERT_EQ(convertAndLoad(okt), 0);
  EXPECT_EQ(song.sourceFormat, kFormatMod31);
  EXPECT_EQ(song.channelCount, 8);
  EXPECT_EQ(song.sequenceLength, 15);
  EXPECT_EQ(song.patternCount, 16);
  EXPECT_EQ(song.usedInstruments, 14);
  EXPECT_STREQ(song.instruments[0].name, "blower");
  EXPECT_EQ(song.instruments[0].length, 9100u);
  EXPECT_STREQ(song.instruments[13].name, "Perco");
  EXPECT_EQ(song.instruments[13].length, 4500u);
  // The sample data sits where the reader looks for it.
  Bytes source = readFile(okt);
  const uint8_t* last = static_cast<const uint8_t*>(flatPointer(song.instruments[13].sample));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(std::memcmp(last, source.data() + source.size() - 4500, 4500), 0);
}

TEST_F(ModReader, SplitPatternsPlayInTheirPatchedOrder) {
  Okt okt;
  Bytes first = emptyRows(100);
  setCell(first, 99, 0, {13, 0, 0, 0});
  okt.patterns = {first, emptyRows(64)};
  okt.orders = {0, 1, 0};
  okt.samples = {{"only", 6}};
  okt.sampleData = {{1, 2, 3, 4, 5, 6}};
  writeFile(dir / "SPLIT.OKT", okt.build());
  ASSERT_EQ(convertAndLoad(dir / "SPLIT.OKT"), 0);
  EXPECT_EQ(song.channelCount, 8);
  EXPECT_EQ(song.patternCount, 3);
  ASSERT_EQ(song.sequenceLength, 5);
  EXPECT_EQ(std::vector<uint8_t>(song.sequence, song.sequence + 5), (std::vector<uint8_t>{0, 1, 2, 0, 1}));
  EXPECT_EQ(song.instruments[0].length, 6u);
  // The last OKT row is row 35 of the second piece, which then breaks to the next order.
  TrackCell last = getCell(patternTrack(1, 0), 35);
  EXPECT_NE(last.note, 0);
  EXPECT_EQ(last.instrument, 1);
  TrackCell brk = getCell(patternTrack(1, 7), 35);
  EXPECT_EQ(brk.effect, 14) << "pattern break";
  EXPECT_EQ(getCell(patternTrack(1, 7), 34).effect, 0);
}

}  // namespace
