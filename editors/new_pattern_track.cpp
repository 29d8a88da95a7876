// "New Pattern" of the pattern editor and "New Track" of the track editor.
#include <algorithm>

#include "editors/pattern_editor.h"
#include "editors/popup_menu.h"
#include "editors/track_editor.h"
#include "ui/message_box.h"

namespace {

// A new pattern number patternCount with `tracks` (one per channel); the cursor entry plays it.
int appendPattern(EditorState& s, const uint16_t* tracks) {
  // Patterns count from 0, so the old count is the new number: with 5 patterns the new one is 5.
  const int pattern = song.patternCount;
  if (pattern >= kMaxPatterns) return kSongTableFull;
  // The table must grow before the new pattern's tracks are set; on failure the sequence is still
  // untouched.
  if (int rc = setPatternCount(pattern + 1)) return rc;
  for (int c = 0; c < song.channelCount; ++c) setPatternTrack(pattern, c, tracks[c]);
  setSequenceEntry(s.sequencePos, pattern);
  refreshCursor(s);
  patternTracksChanged();
  return 0;
}

void sayFailure(int rc, const char* title) {
  if (rc != 0) msgBox(songResultText(rc), title, mbOk);
}

}  // namespace

// A blank pattern names track 0 in every channel. A duplicate copies track numbers, not rows, so
// both patterns share their tracks and a cell edited in one changes in the other.
int newPattern(EditorState& s, int choice) {
  uint16_t tracks[MAX_CHANNELS] = {};
  if (choice == kDuplicatePattern)
    for (int c = 0; c < song.channelCount; ++c) tracks[c] = patternTrack(s.pattern, c);
  return appendPattern(s, tracks);
}

void newPatternMenu(EditorState& s) {
  const int choice = popupMenu("New Pattern", {{kBlankPattern, "~C~reate blank pattern"},
                                               {kDuplicatePattern, "~D~uplicate current pattern"}});
  if (choice != 0) sayFailure(newPattern(s, choice), " New Pattern ");
}

int newTrack(EditorState& s, int choice) {
  // Taken before anything is created, so it is the number of the first new track: with 20 tracks
  // and 4 channels, a whole pattern gets 20 to 23.
  const int first = song.trackCount;
  if (choice == kWholePattern) {
    // Tested before createTracks, so that a full pattern table does not leave behind tracks that
    // no pattern uses.
    if (song.patternCount >= kMaxPatterns || !patternCountFits(song.patternCount + 1)) return kSongTableFull;
    uint16_t tracks[MAX_CHANNELS] = {};
    if (int rc = createTracks(song.channelCount)) return rc;
    for (int c = 0; c < song.channelCount; ++c) tracks[c] = uint16_t(first + c);
    return appendPattern(s, tracks);
  }
  if (int rc = createTrack()) return rc;
  // s.track still names the old track here; the copy has to come before refreshCursor, which moves
  // it to the new one.
  if (choice == kDuplicateTrack) copyRows(song.trackTable[first], song.trackTable[s.track], kRowsPerTrack);
  setPatternTrack(s.pattern, s.channel, uint16_t(first));
  refreshCursor(s);
  patternTracksChanged();
  return 0;
}

void newTrackMenu(EditorState& s) {
  const int choice = popupMenu("New Track", {{kBlankTrack, "~C~reate a blank track"},
                                             {kDuplicateTrack, "~D~uplicate current track"},
                                             {0, ""},
                                             {kWholePattern, "Create a whole ~p~attern"}});
  // The separator line carries 0 as well, the value that does nothing here.
  if (choice != 0) sayFailure(newTrack(s, choice), " New Track ");
}
