/*
 * Changes many track cells in one go. Each area tool gives applyToArea an operation on the rows of
 * one track; applyToArea gets the rows and tracks from areaRows and areaTracks, opens an UndoStep
 * and runs the operation on one track after another. Patterns and channels can share a track, so
 * areaTracks lists it once: otherwise a relative change such as a transposition would hit it
 * twice. After a new channel count, keepStateInSong brings the editing state back into range.
 */
#include "editors/tools.h"

#include <algorithm>

#include "editors/block.h"
#include "engine/model/undo_journal.h"

namespace {

// Never 0, since areaTracks uses it as a divisor.
int channels() { return std::max<int>(song.channelCount, 1); }

// Runs `op(track, first, count)` once on each track of the area, as one undo step.
template <typename Op>
int applyToArea(EditorState& s, ToolArea area, const char* description, Op op) {
  // Refused before the UndoStep exists, so a run without a block opens no step.
  if (area == ToolArea::block && !blockMarked(s)) return kBlockNotMarked;
  const AreaRows rows = areaRows(s, area);
  UndoStep step(description);
  for (int track : areaTracks(s, area)) op(track, rows.first, rows.count);
  return 0;
}

// Cells first .. first + count - 1 of a track, cut to the rows there are.
template <typename Cell>
void forRows(int track, int first, int count, Cell cell) {
  TrackCell* cells = trackCells(track);
  if (!cells) return;
  const int end = std::min(first + count, kRowsPerTrack);
  // The second argument counts from the requested first row, not from row 0; slideBlockVolumes
  // uses it as its position in the slide. First 60 with count 10 reaches rows 60..63.
  for (int r = std::max(first, 0); r < end; ++r) cell(cells[r], r - first);
}

}  // namespace

AreaRows areaRows(const EditorState& s, ToolArea area) {
  if (area == ToolArea::block) return {s.blockStartRow, blockRowCount(s)};
  return {0, kRowsPerTrack};
}

std::vector<int> areaTracks(const EditorState& s, ToolArea area) {
  std::vector<int> patterns, windows;
  if (area == ToolArea::song)
    for (int p = 0; p < song.patternCount; ++p) patterns.push_back(p);
  else
    patterns.push_back(s.pattern);
  // A block may run over the right edge and go on at window 0: with 8 channels, start window 6 and
  // 4 windows give 6, 7, 0, 1.
  if (area == ToolArea::block)
    for (int i = 0; i < blockWindowCount(s); ++i) windows.push_back((s.blockStartWindow + i) % channels());
  else if (area == ToolArea::track)
    windows.push_back(s.window);
  else
    for (int w = 0; w < song.channelCount; ++w) windows.push_back(w);
  std::vector<bool> done(song.trackCount, false);
  std::vector<int> tracks;
  for (int p : patterns)
    for (int w : windows) {
      const int t = patternTrack(p, windowChannelMap[w % MAX_CHANNELS]);
      // The range test has to come first, because done has just trackCount entries.
      if (t >= song.trackCount || done[t]) continue;
      done[t] = true;
      tracks.push_back(t);
    }
  return tracks;
}

void transposeRows(int track, int first, int count, int instrument, int delta) {
  forRows(track, first, count, [&](TrackCell& c, int) {
    if (c.note == 0 || c.note == kNoteKeyOff) return;
    if (instrument != -1 && c.instrument != instrument) return;
    // Added and tested as int, so note 3 with delta -5 gives -2 and is refused instead of wrapping
    // round in the byte.
    const int note = c.note + delta;
    if (note >= 1 && note <= kHighestNote) c.note = uint8_t(note);
  });
}

void changeInstrumentRows(int track, int first, int count, int from, int to) {
  forRows(track, first, count, [&](TrackCell& c, int) {
    if (from == -1 || c.instrument == from) c.instrument = uint8_t(to);
  });
}

int transposeArea(EditorState& s, ToolArea area) {
  // 0 stands for no active instrument and becomes -1, which transposeRows takes as any; passed on
  // as 0 it would match just the cells without an instrument.
  const int instrument = s.activeInstrument == 0 ? -1 : s.activeInstrument;
  const int delta = s.transposeDelta;
  return applyToArea(s, area, "Transpose", [&](int t, int first, int count) { transposeRows(t, first, count, instrument, delta); });
}

int changeInstrumentArea(EditorState& s, ToolArea area) {
  const int from = s.toolInstrument, to = s.activeInstrument;
  return applyToArea(s, area, "Change instrument",
                     [&](int t, int first, int count) { changeInstrumentRows(t, first, count, from, to); });
}

int wipeArea(EditorState& s, ToolArea area) {
  return applyToArea(s, area, "Wipe notes", [](int t, int first, int count) { clearRows(t, first, count); });
}

int fillAssistArea(EditorState& s, ToolArea area) {
  const int mask = assistMask();
  TrackCell assist;
  assist.note = uint8_t(s.assistNote);
  assist.instrument = uint8_t(s.assistInstrument);
  // Cells keep volumes one higher, with 0 for none: a negative assist volume is stored as 0,
  // volume 64 as 65.
  assist.volume = uint8_t(s.assistVolume < 0 ? 0 : s.assistVolume + 1);
  assist.effect = uint8_t(s.assistEffect);
  assist.setParameter(uint16_t(s.assistParam));
  return applyToArea(s, area, "Fill with assist data", [&](int t, int first, int count) {
    forRows(t, first, count, [&](TrackCell& c, int) {
      if (mask & kAssistNote) c.note = assist.note;
      if (mask & kAssistInstrument) c.instrument = assist.instrument;
      if (mask & kAssistVolume) c.volume = assist.volume;
      if (mask & kAssistEffect) c.effect = assist.effect;
      if (mask & kAssistParam) c.setParameter(assist.parameter());
    });
  });
}

int slideBlockVolumes(EditorState& s) {
  // The block's windows, each track once (a track shown twice would be slid twice to the same).
  return applyToArea(s, ToolArea::block, "Slide volumes", [](int t, int first, int n) {
    // With one or two rows there is nothing between the ends to fill.
    if (n < 3) return;
    const int f = int(getCell(t, first).volume) - 1, l = int(getCell(t, first + n - 1).volume) - 1;
    forRows(t, first, n, [&](TrackCell& c, int i) {
      // The end rows keep their volumes. Ends of 10 and 40 over 4 rows give 10 + 30 * 1 / 3 = 20
      // and then 30, stored as 21 and 31.
      if (i > 0 && i < n - 1) c.volume = uint8_t(f + (l - f) * i / (n - 1) + 1);
    });
  });
}

int calculateBlockParameters(EditorState& s) {
  if (!blockMarked(s)) return kBlockNotMarked;
  // Cut to 16 bits so that the product with a parameter, at most 65535 * 65535, fits 32 bits. The
  // zero test comes after the cut, so a divisor of 65536 is refused too.
  const uint32_t mul = uint16_t(s.multiplier), div = uint16_t(s.divisor);
  if (div == 0) return kToolDivisorZero;
  return applyToArea(s, ToolArea::block, "Calculate parameters", [&](int t, int first, int count) {
    forRows(t, first, count, [&](TrackCell& c, int) { c.setParameter(uint16_t(c.parameter() * mul / div)); });
  });
}

void keepStateInSong(EditorState& s) {
  const int channels = std::max<int>(song.channelCount, 1);
  repairWindowMap();
  // A block with either edge outside the remaining channels is dropped, not trimmed.
  if (s.blockStartWindow >= channels || s.blockEndWindow >= channels) unmarkBlock(s);
  s.clipTracks = std::min(s.clipTracks, channels);
  refreshCursor(s);
  readCursorCell(s);
}

int changeChannelCount(EditorState& s, int channels) {
  // Opened before setChannelCount so that the change falls inside the step. On failure the editing
  // state is left alone.
  UndoStep step("Channels");
  if (int rc = setChannelCount(channels)) return rc;
  keepStateInSong(s);
  return 0;
}
