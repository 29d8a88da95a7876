#include "editors/editor_mouse.h"

#include <algorithm>

#include "editors/block.h"
#include "editors/editing_screen.h"
#include "editors/track_display.h"

namespace {

constexpr int kLastRow = kRowsPerTrack - 1;
constexpr int kPageRows = 8;  // as PgUp and PgDn

// Column and digit of a character of a cell's text ("C-3 01[40]A0102"): the blank after the note
// belongs to the note, each bracket to the volume beside it.
void cellColumn(int offset, EditorSpot& spot) {
  struct Place {
    int first, column, digitBase, lastDigit;
  };
  static constexpr Place kPlaces[] = {
      {0, kNoteColumn, 0, 0},       {4, kInstrumentColumn, 4, 1}, {6, kVolumeColumn, 6, 0},
      {7, kVolumeColumn, 7, 1},     {9, kVolumeColumn, 8, 1},     {10, kEffectColumn, 10, 0},
      {11, kParameterColumn, 11, 3},
  };
  const Place* p = kPlaces;
  for (const Place& q : kPlaces)
    if (offset >= q.first) p = &q;
  spot.column = p->column;
  spot.digit = std::clamp(offset - p->digitBase, 0, p->lastDigit);
}

// The window and row of a track cell, with the pointer held inside the track view (a drag past
// its edges marks up to the edge).
void trackCellAt(const EditorState& s, int x, int y, int& window, int& row) {
  const int windows = std::max(visibleTrackWindows(), 1);
  window = 0;
  for (int w = 1; w < windows; ++w)
    if (x >= trackWindowColumn(w)) window = w;
  y = std::clamp(y, kTrackFirstLine, kTrackFirstLine + kTrackLines - 1);
  row = std::clamp(s.row + y - kTrackCurrentLine, 0, kLastRow);
}

void moveCursorTo(EditorState& s, const EditorSpot& spot) {
  switch (spot.area) {
    case EditorSpot::track:
      if (s.activeEditor != kTrackEditor) switchEditor(s, kTrackEditor);
      s.window = spot.window;
      s.row = spot.row;
      s.column = spot.column;
      s.digit = spot.digit;
      refreshCursor(s);
      readCursorCell(s);
      break;
    case EditorSpot::sequenceList:
      if (s.activeEditor != kSequenceEditor) switchEditor(s, kSequenceEditor);
      s.sequencePos = spot.entry;
      s.digit = 0;
      refreshCursor(s);
      break;
    case EditorSpot::patternList: {
      // The list shows the windows' channels until the pattern editor is active, then its own
      // page of channels from patternTop.
      const int channel = s.activeEditor == kPatternEditor ? s.patternTop + spot.line : windowChannelMap[spot.line];
      if (s.activeEditor != kPatternEditor) switchEditor(s, kPatternEditor);
      if (channel < s.patternTop || channel >= s.patternTop + kListLines)
        s.patternTop = std::clamp(channel, 0, std::max(0, song.channelCount - kListLines));
      s.patternLine = channel - s.patternTop;
      s.digit = 0;
      break;
    }
    case EditorSpot::none: break;
  }
}

// The block from the press cell to the cell under the pointer, marked as Ctrl-B at its top left
// and Ctrl-E at its bottom right would mark it.
void markDraggedBlock(EditorState& s, const EditorDrag& drag, int window, int row) {
  EditorState marks = s;
  marks.blockStartRow = marks.blockEndRow = kNoBlock;
  marks.window = std::min(drag.window, window);
  marks.row = std::min(drag.row, row);
  markBlockBegin(marks);
  marks.window = std::max(drag.window, window);
  marks.row = std::max(drag.row, row);
  markBlockEnd(marks);
  s.blockStartWindow = marks.blockStartWindow;
  s.blockStartRow = marks.blockStartRow;
  s.blockEndWindow = marks.blockEndWindow;
  s.blockEndRow = marks.blockEndRow;
}

void turnWheel(EditorState& s, uint32_t wheel) {
  const int rows = wheel & platform::kWheelShift ? kPageRows : s.rowDistance;
  s.row = std::clamp(s.row + (wheel & platform::kWheelUp ? -rows : rows), 0, kLastRow);
  readCursorCell(s);
}

}  // namespace

EditorSpot editorSpotAt(const EditorState& s, int x, int y) {
  EditorSpot spot;
  if (y >= kTrackFirstLine && y < kTrackFirstLine + kTrackLines) {
    for (int w = 0; w < visibleTrackWindows(); ++w) {
      const int offset = x - trackWindowColumn(w);
      const int row = s.row + y - kTrackCurrentLine;
      if (offset < 0 || offset >= kCellTextLength || row < 0 || row > kLastRow) continue;
      spot.area = EditorSpot::track;
      spot.window = w;
      spot.row = row;
      cellColumn(offset, spot);
      return spot;
    }
    return spot;
  }
  if (y < kListFirstLine || y >= kListFirstLine + kListLines) return spot;
  const int line = y - kListFirstLine;
  if (x >= kSequenceListX1 && x <= kSequenceListX2) {
    const int entry = s.sequencePos - 3 + line;  // the cursor entry is the list's fourth line
    if (entry < 0 || entry >= song.sequenceLength) return spot;
    spot.area = EditorSpot::sequenceList;
    spot.entry = entry;
  } else if (x >= kPatternListX1 && x <= kPatternListX2) {
    const bool own = s.activeEditor == kPatternEditor;
    if (line >= (own ? song.channelCount - s.patternTop : visibleTrackWindows())) return spot;
    spot.area = EditorSpot::patternList;
    spot.line = line;
  }
  return spot;
}

bool editorMouseEvent(EditorState& s, const Event& e, EditorDrag& drag) {
  switch (e.kind) {
    case evMouseWheel: turnWheel(s, e.buttons); return true;
    case evMouseDown:
    case evMouseDoubleClick: {
      const EditorSpot spot = editorSpotAt(s, e.x, e.y);
      drag = {spot.area == EditorSpot::track, false, spot.window, spot.row, e.x, e.y};
      if (spot.area == EditorSpot::none) return false;
      moveCursorTo(s, spot);
      return true;
    }
    case evMouseDrag:
    case evMouseDragOutside:
    case evMouseUpMoved:
    case evMouseUpOutside: {
      if (!drag.active) return false;
      if (e.x != drag.x || e.y != drag.y) drag.moved = true;
      int window, row;
      trackCellAt(s, e.x, e.y, window, row);
      if (drag.moved) markDraggedBlock(s, drag, window, row);
      if (e.kind == evMouseUpMoved || e.kind == evMouseUpOutside) drag.active = false;
      return true;
    }
    case evMouseClick:
      drag.active = false;
      return false;
    default: return false;
  }
}
