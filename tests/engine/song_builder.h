#pragma once
// Songs built in code for the player and mixer tests: every pattern channel has its own track,
// instruments hold known sample bytes.
#include <cstring>
#include <vector>

#include "engine/mixer.h"
#include "engine/player.h"
#include "engine/player_internal.h"
#include "engine/model/song.h"
#include "engine_fixture.h"

inline void buildSong(int channels, int patterns, std::vector<int> sequence) {
  ASSERT_EQ(newSong(channels), kSongOk);
  song.patternCount = uint16_t(patterns);
  ASSERT_EQ(makeDistinctTracks(), kSongOk);
  song.sequenceLength = uint16_t(sequence.size());
  for (size_t i = 0; i < sequence.size(); ++i) song.sequence[i] = uint8_t(sequence[i]);
}

inline void put(int pattern, int channel, int row, int note, int instrument, int volume, int effect = 0,
                int parameter = 0) {
  setCell(patternTrack(pattern, channel), row, note, instrument, volume, effect, parameter);
}

inline void setSample(int slot, const std::vector<int>& bytes, int32_t loopStart = -1, uint32_t loopEnd = 0,
                      uint16_t c2Rate = 8288, uint8_t volume = 64) {
  ASSERT_EQ(allocateInstrumentSample(slot, uint32_t(bytes.size())), kSongOk);
  Instrument& in = instrumentSlot(slot);
  for (size_t i = 0; i < bytes.size(); ++i) flatPointer(in.sample)[i] = uint8_t(bytes[i]);
  in.loopStart = loopStart;
  in.loopEnd = loopStart >= 0 ? loopEnd : uint32_t(bytes.size());
  in.c2Rate = c2Rate;
  in.volume = volume;
}

// A sample of `n` bytes of one value.
inline std::vector<int> flat(int n, int value) { return std::vector<int>(size_t(n), value); }

class PlayerFixture : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(pitchTableInit(22050), kSongOk);
    selectOutputStage(false, false);
    setBoost(64);
  }
  void TearDown() override {
    pitchTableFree();
    EngineTest::TearDown();
  }
  // Runs whole rows: `rows` row ticks and the ticks between them.
  void runTicks(int ticks) {
    for (int i = 0; i < ticks; ++i) playerTick();
  }
  // (pattern, row) of every row read during `ticks` ticks.
  std::vector<std::pair<int, int>> visitedRows(int ticks) {
    std::vector<std::pair<int, int>> rows;
    for (int i = 0; i < ticks; ++i) {
      uint32_t before = player.rowsRead;
      playerTick();
      if (player.rowsRead != before) rows.push_back({player.currentPattern, player.playingRow});
    }
    return rows;
  }
};
