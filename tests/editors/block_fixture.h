#pragma once
// A song for the block and tool tests: 8 channels, two patterns; pattern 0 names tracks 1..8 on
// channels 0..7, pattern 1 names tracks 9..16, and every cell of track t row r holds a value that
// tells both apart: note 1 + (t * 11 + r) % 96, instrument t, volume byte r + 1, effect 1,
// parameter t * 256 + r. The editing state stands on pattern 0 with a clipboard.
#include <gtest/gtest.h>

#include "editors/block.h"
#include "editors/editor_state.h"
#include "engine/model/undo_journal.h"
#include "tests/formats/format_fixture.h"

class BlockTest : public FormatTest {
 protected:
  void SetUp() override {
    FormatTest::SetUp();
    for (int w = 0; w < MAX_CHANNELS; ++w) windowChannelMap[w] = uint8_t(w);
    ASSERT_EQ(newSong(8), kSongOk);
    ASSERT_EQ(setPatternCount(2), kSongOk);
    song.sequenceLength = 2;
    song.sequence[1] = 1;
    for (int t = 1; t <= 16; ++t) {
      ASSERT_EQ(createTrack(), kSongOk);
      for (int r = 0; r < 64; ++r) setCell(t, r, 1 + (t * 11 + r) % 96, t, r + 1, 1, t * 256 + r);
    }
    for (int c = 0; c < 8; ++c) {
      setPatternTrack(0, c, uint16_t(c + 1));
      setPatternTrack(1, c, uint16_t(c + 9));
    }
    s = EditorState{};
    refreshCursor(s);
    ASSERT_EQ(ensureClipboard(s), 0);
    songModified = false;
  }
  void TearDown() override {
    freeClipboard(s);
    FormatTest::TearDown();
  }
  static TrackCell original(int track, int row) {
    TrackCell c;
    c.note = uint8_t(1 + (track * 11 + row) % 96);
    c.instrument = uint8_t(track);
    c.volume = uint8_t(row + 1);
    c.effect = 1;
    c.setParameter(uint16_t(track * 256 + row));
    return c;
  }
  void mark(int startWindow, int startRow, int endWindow, int endRow) {
    s.blockStartWindow = startWindow;
    s.blockStartRow = startRow;
    s.blockEndWindow = endWindow;
    s.blockEndRow = endRow;
  }
  void cursor(int window, int row) {
    s.window = window;
    s.row = row;
    refreshCursor(s);
  }
  EditorState s;
};
