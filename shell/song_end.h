#pragma once
// Tells when a song has played once, from the rows the player starts: the first row that would
// wrap from the last sequence entry to the first, or that a jump or a break reaches although it
// was played already, ends the song (a jump or a break to the row itself included). Repeats made
// by pattern loops do not count, and pattern delays read no row.
#include <bitset>

#include "engine/model/song.h"

class SongEndWatch {
 public:
  void reset();
  // The player has just started row `row` of sequence entry `entry` (a row tick). True when
  // that row was played before, so the song is over.
  bool rowStarted(int entry, int row);

 private:
  bool rowLoops(int entry, int row) const;

  std::bitset<kSequenceSize * kRowsPerTrack> played_;
  // lastEntry_ and lastRow_ before the first row.
  static constexpr int kNoRow = -1;
  int lastEntry_ = kNoRow, lastRow_ = kNoRow;
  int loopBacks_ = 0;
  // Nested loops of 15 repeats each stay below this; more is a loop that never ends.
  static constexpr int kMostLoopBacks = 256;
};
