#include "shell/song_end.h"

#include "engine/model/effect_numbers.h"


void SongEndWatch::reset() {
  played_.reset();
  lastEntry_ = lastRow_ = kNoRow;
  loopBacks_ = 0;
}

// Whether a cell of this row sends the player back by a pattern loop.
bool SongEndWatch::rowLoops(int entry, int row) const {
  if (entry < 0 || entry >= kSequenceSize) return false;
  int pattern = song.sequence[entry];
  for (int ch = 0; ch < song.channelCount; ++ch) {
    TrackCell c = getCell(patternTrack(pattern, ch), row);
    if (c.effect == kFxExtended && (c.parameter() >> 8) == kExtPatternLoop && (c.parameter() & 255))
      return true;
  }
  return false;
}

bool SongEndWatch::rowStarted(int entry, int row) {
  if (entry < 0 || entry >= kSequenceSize || row < 0 || row >= kRowsPerTrack) return false;
  // A loop of a single row plays the same row again (a pattern delay reads no row at all); any
  // other way back to it is a jump or a break to the row itself, which has been played.
  if (entry == lastEntry_ && row == lastRow_) {
    if (!rowLoops(entry, row)) return true;
    return ++loopBacks_ > kMostLoopBacks;
  }
  // Going back inside the same entry from a row with a loop command is a pattern loop.
  bool loop = entry == lastEntry_ && row < lastRow_ && rowLoops(lastEntry_, lastRow_);
  // Loops in several channels can feed each other for ever; a song that has gone back this
  // often without leaving its entry is over.
  loopBacks_ = entry == lastEntry_ ? loopBacks_ + (loop ? 1 : 0) : 0;
  if (loopBacks_ > kMostLoopBacks) return true;
  lastEntry_ = entry;
  lastRow_ = row;
  size_t at = static_cast<size_t>(entry) * kRowsPerTrack + row;
  // The loop body plays again: its rows count as new until the loop is over.
  if (loop)
    for (int r = row; r < kRowsPerTrack; ++r) played_.reset(static_cast<size_t>(entry) * kRowsPerTrack + r);
  if (played_.test(at)) return true;
  played_.set(at);
  return false;
}
