#include "shell/song_end.h"

namespace {
constexpr uint8_t kEffectJump = 12, kEffectBreak = 14;
}

void SongEndWatch::reset() {
  played_.reset();
  lastEntry_ = lastRow_ = -1;
}

// Whether a cell of this row leaves the row by a position jump or a pattern break.
bool SongEndWatch::rowJumps(int entry, int row) const {
  if (entry < 0 || entry >= kSequenceSize) return false;
  int pattern = song.sequence[entry];
  for (int ch = 0; ch < song.channelCount; ++ch) {
    uint8_t effect = getCell(patternTrack(pattern, ch), row).effect;
    if (effect == kEffectJump || effect == kEffectBreak) return true;
  }
  return false;
}

bool SongEndWatch::rowStarted(int entry, int row) {
  if (entry < 0 || entry >= kSequenceSize || row < 0 || row >= kRowsPerTrack) return false;
  // A pattern delay plays the same row again.
  if (entry == lastEntry_ && row == lastRow_) return false;
  // Going back inside the same entry without a jump or a break is a pattern loop.
  bool loop = entry == lastEntry_ && row < lastRow_ && !rowJumps(lastEntry_, lastRow_);
  lastEntry_ = entry;
  lastRow_ = row;
  size_t at = static_cast<size_t>(entry) * kRowsPerTrack + row;
  if (played_.test(at)) return !loop;
  played_.set(at);
  return false;
}
