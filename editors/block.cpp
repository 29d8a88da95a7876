/*
 * Marks a block of pattern cells, copies it to a clipboard in flat memory and pastes it back in
 * four ways. Marks are kept as windows and rows in EditorState, and blockTracks turns the windows
 * into track numbers. Cutting and wiping first go through copyBlock, so they fail with its codes
 * before a cell is changed. The pastes share one template that finds the target cells and opens
 * the undo step, and each supplies only the rule for writing one track.
 */
#include "editors/block.h"

#include <algorithm>
#include <cstring>

#include "engine/model/undo_journal.h"

namespace {

// At least 1, because the window arithmetic takes remainders by this number.
int channels() { return std::max<int>(song.channelCount, 1); }

// The windows the clipboard's slot i is pasted into: from the cursor window on, wrapping.
int pasteWindow(const EditorState& s, int slot) { return (s.window + slot) % channels(); }

// Rows of the clipboard that fit from the cursor row to row 63.
int pasteRows(const EditorState& s) { return std::min(s.clipRows, kRowsPerTrack - s.row); }

}  // namespace

// An empty message means there is nothing to report, as for kBlockOk or an operation that cannot
// give that result. Lack of memory reads the same for each operation.
BlockMessage blockMessage(BlockOp op, int result) {
  static const char* kNotSet = " Block start and end not set!\nUse [F8] for clipboard menu";
  static const char* kEmpty = "       Clipboard is empty\nUse [F8] for clipboard menu";
  if (result == kSongNoMemory) return {" Clipboard ", "Not enough memory"};
  if (result == kBlockNotMarked) {
    switch (op) {
      case BlockOp::copy: return {" Copy To Clipboard ", kNotSet};
      case BlockOp::cut: return {" Cut Into Clipboard ", kNotSet};
      case BlockOp::wipe: return {" Wipe Clipboard ", " Block start and end not set!\nUse [F8] for menu"};
      case BlockOp::save: return {" Save Block ", " No block defined to save!"};
      default: return {};
    }
  }
  if (result == kClipboardEmpty) {
    switch (op) {
      case BlockOp::pasteInsert: return {" Insert Clipboard ", kEmpty};
      case BlockOp::pasteOverwrite:
      case BlockOp::pasteMask: return {" Overwrite with Clipboard ", kEmpty};
      case BlockOp::mix: return {" Mix with Clipboard ", kEmpty};
      default: return {};
    }
  }
  return {};
}

void markBlockBegin(EditorState& s) {
  s.blockStartWindow = s.window;
  s.blockStartRow = s.row;
  // Keeps the end at or below the start. Beginning at row 20 with the end at row 10, or with no
  // end, moves the end to the last row of the cursor's window.
  if (s.blockEndRow < 0 || s.blockEndRow < s.blockStartRow) {
    s.blockEndRow = kRowsPerTrack - 1;
    s.blockEndWindow = s.window;
  }
}

void markBlockEnd(EditorState& s) {
  s.blockEndWindow = s.window;
  s.blockEndRow = s.row;
  // The mirror case: ending at row 5 with the start at row 20, or with no start, moves the start
  // to row 0.
  if (s.blockStartRow < 0 || s.blockStartRow > s.blockEndRow) {
    s.blockStartRow = 0;
    s.blockStartWindow = s.window;
  }
}

// Repeated calls at one position step the block through 16, 32 and 64 rows and back to 16. A
// changed row or window begins again at 16.
void quickMarkBlock(EditorState& s) {
  if (s.blockStartRow != s.row) {
    s.blockStartRow = s.row;
    s.blockStartWindow = -1;  // forces the window change below
  }
  if (s.blockStartWindow != s.window) {
    s.blockStartWindow = s.blockEndWindow = s.window;
    s.blockEndRow = s.row;
  }
  const int start = s.blockStartRow, length = s.blockEndRow - start;
  // length is one less than the row count. From row 0 the end goes 15, 31, 63, 15; from row 40 it
  // goes 55, then 63 by the cap, then 55 again.
  const int next = length == 31 ? 63 : length == 15 ? 31 : 15;
  s.blockEndRow = std::min(start + next, kRowsPerTrack - 1);
}

// Only the rows are reset; the window marks keep their old values.
void unmarkBlock(EditorState& s) { s.blockStartRow = s.blockEndRow = kNoBlock; }

int blockWindowCount(const EditorState& s) {
  if (!blockMarked(s)) return 0;
  const int n = channels();
  // The block may wrap past the last window. With 8 channels, start 6 and end 1, the remainder is
  // -5, adding 8 gives 3, and the count is 4: windows 6, 7, 0 and 1.
  return ((s.blockEndWindow - s.blockStartWindow) % n + n) % n + 1;
}

int blockRowCount(const EditorState& s) {
  return blockMarked(s) ? s.blockEndRow - s.blockStartRow + 1 : 0;
}

int windowTrack(const EditorState& s, int window) {
  return patternTrack(s.pattern, windowChannelMap[window % MAX_CHANNELS]);
}

// The order matters: copyBlock stores track i of this list in clipboard slot i.
std::vector<int> blockTracks(const EditorState& s) {
  std::vector<int> tracks;
  for (int i = 0; i < blockWindowCount(s); ++i) tracks.push_back(windowTrack(s, (s.blockStartWindow + i) % channels()));
  return tracks;
}

int ensureClipboard(EditorState& s) {
  const int slots = channels();
  // The clipboard grows but does not shrink, so a song with fewer channels goes on using the
  // larger one.
  if (s.clipboard != 0 && s.clipSlots >= slots) return kBlockOk;
  FlatAddress fresh = flatAlloc(uint32_t(slots) * kTrackBytes);
  // Nothing has been touched yet, so the old clipboard and its contents survive a failed
  // allocation.
  if (fresh == 0) return kSongNoMemory;
  std::memset(flatPointer(fresh), 0, size_t(slots) * kTrackBytes);
  // Without an old clipboard the count drops to 0, so a count left over from freeClipboard cannot
  // pass zeroed slots off as copied tracks.
  s.clipTracks = std::min(s.clipTracks, s.clipboard ? s.clipSlots : 0);
  if (s.clipboard != 0) std::memcpy(flatPointer(fresh), flatPointer(s.clipboard), size_t(s.clipTracks) * kTrackBytes);
  flatFree(s.clipboard);
  s.clipboard = fresh;
  s.clipSlots = slots;
  return kBlockOk;
}

// clipTracks and clipRows keep their values; paste therefore tests the address as well as the
// count.
void freeClipboard(EditorState& s) {
  flatFree(s.clipboard);
  s.clipboard = 0;
  s.clipSlots = 0;
}

// The pointer leads into the current allocation and must not be kept across ensureClipboard or
// freeClipboard, which can release it.
TrackCell* clipboardCells(const EditorState& s, int slot) {
  if (s.clipboard == 0 || slot < 0 || slot >= s.clipSlots) return nullptr;
  return reinterpret_cast<TrackCell*>(flatPointer(s.clipboard + uint32_t(slot) * kTrackBytes));
}

int copyBlock(EditorState& s) {
  if (!blockMarked(s)) return kBlockNotMarked;
  // This makes a slot for each channel, and a block spans at most that many windows, so the slots
  // below suffice.
  if (int rc = ensureClipboard(s)) return rc;
  const std::vector<int> tracks = blockTracks(s);
  const int rows = blockRowCount(s);
  for (size_t i = 0; i < tracks.size(); ++i) {
    TrackCell* slot = clipboardCells(s, int(i));
    for (int r = 0; r < rows; ++r) slot[r] = getCell(tracks[i], s.blockStartRow + r);
  }
  s.clipTracks = int(tracks.size());
  s.clipRows = rows;
  return kBlockOk;
}

int cutBlock(EditorState& s) {
  if (int rc = copyBlock(s)) return rc;
  UndoStep step("Cut");
  // The same row is deleted clipRows times, because the rows below move up into its place.
  // clipRows is the block height that copyBlock has just set.
  for (int track : blockTracks(s))
    for (int r = 0; r < s.clipRows; ++r) deleteRow(track, s.blockStartRow);
  return kBlockOk;
}

int wipeBlock(EditorState& s) {
  if (int rc = copyBlock(s)) return rc;
  UndoStep step("Wipe");
  // Unlike a cut, this empties the rows where they are, and those below keep their position.
  for (int track : blockTracks(s)) clearRows(track, s.blockStartRow, s.clipRows);
  return kBlockOk;
}

namespace {

// Runs `write(track cells, clipboard cells, rows)` for each clipboard slot at its window.
template <typename Write>
int paste(EditorState& s, const char* description, Write write) {
  // Tested before the undo step is opened, so a paste from an empty clipboard adds no step.
  if (s.clipTracks <= 0 || s.clipboard == 0) return kClipboardEmpty;
  UndoStep step(description);
  // With the cursor at row 50, a clip of 32 rows is cut to the 14 that are left in the track.
  const int rows = pasteRows(s);
  for (int i = 0; i < s.clipTracks; ++i) {
    TrackCell* cells = trackCells(windowTrack(s, pasteWindow(s, i)));
    const TrackCell* clip = clipboardCells(s, i);
    if (cells && clip && rows > 0) write(cells + s.row, clip, rows);
  }
  return kBlockOk;
}

}  // namespace

int pasteInsert(EditorState& s) {
  return paste(s, "Paste insert", [&](TrackCell* at, const TrackCell* clip, int rows) {
    // The rows from the cursor on move down by the block's rows; those past row 63 are lost.
    const int kept = kRowsPerTrack - s.row - rows;
    // The ranges can overlap, so this has to be memmove, and it has to run before the clip is
    // written. At row 10 with 16 rows, kept is 38: rows 10 to 47 move to 26 to 63.
    std::memmove(static_cast<void*>(at + rows), at, size_t(kept) * kCellBytes);
    std::copy(clip, clip + rows, at);
  });
}

int pasteOverwrite(EditorState& s) {
  return paste(s, "Paste overwrite", [](TrackCell* at, const TrackCell* clip, int rows) { std::copy(clip, clip + rows, at); });
}

int pasteWithMask(EditorState& s) {
  // Read once, so one mask applies to all tracks of the paste. Cell parts whose bit is not set
  // keep what the pattern had.
  const int mask = assistMask();
  return paste(s, "Paste with mask", [mask](TrackCell* at, const TrackCell* clip, int rows) {
    for (int r = 0; r < rows; ++r) {
      if (mask & kAssistNote) at[r].note = clip[r].note;
      if (mask & kAssistInstrument) at[r].instrument = clip[r].instrument;
      if (mask & kAssistVolume) at[r].volume = clip[r].volume;
      if (mask & kAssistEffect) at[r].effect = clip[r].effect;
      if (mask & kAssistParam) at[r].setParameter(clip[r].parameter());
    }
  });
}

int mixWithClipboard(EditorState& s) {
  return paste(s, "Mix", [](TrackCell* at, const TrackCell* clip, int rows) {
    // The clip fills only cells that empty() reports as empty; a cell that is partly filled stays
    // as it is and is not merged part by part.
    for (int r = 0; r < rows; ++r)
      if (at[r].empty()) at[r] = clip[r];
  });
}

int runBlockOp(EditorState& s, BlockOp op) {
  switch (op) {
    case BlockOp::copy: return copyBlock(s);
    case BlockOp::cut: return cutBlock(s);
    case BlockOp::wipe: return wipeBlock(s);
    case BlockOp::pasteInsert: return pasteInsert(s);
    case BlockOp::pasteOverwrite: return pasteOverwrite(s);
    case BlockOp::pasteMask: return pasteWithMask(s);
    case BlockOp::mix: return mixWithClipboard(s);
    // Operations without a case here, such as save, do nothing and return kBlockOk.
    default: return kBlockOk;
  }
}
