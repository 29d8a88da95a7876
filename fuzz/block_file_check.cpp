/*
 * Loads the input as a block file into a song of known content and looks for changes where none
 * may occur. loadedFault relies on the track numbering that freshSong lays out, so the two have to
 * change together.
 */
#include "fuzz/block_file_check.h"

#include "editors/block_file.h"
#include "editors/editor_state.h"
#include "engine/model/song.h"
#include "engine/model/song_invariants.h"
#include "platform/file.h"

namespace fuzzcheck {

namespace {

constexpr int kChannels = 8;

// Track t + 1 on channel t; every cell of track 9, named by no pattern, is a canary.
bool freshSong() {
  if (newSong(kChannels) != kSongOk) return false;
  for (int t = 1; t <= kChannels + 1; ++t)
    if (createTrack() != kSongOk) return false;
  for (int c = 0; c < kChannels; ++c) setPatternTrack(0, c, uint16_t(c + 1));
  for (int r = 0; r < kRowsPerTrack; ++r) setCell(kChannels + 1, r, 7, 7, 7, 7, 0x7777);
  return true;
}

std::string loadedFault(const EditorState& state) {
  // Track 0 and the nine tracks that freshSong creates make 8 + 2 = 10.
  if (song.trackCount != kChannels + 2) return "the load made or lost tracks";
  for (int t = 0; t < song.trackCount; ++t)
    for (int r = 0; r < kRowsPerTrack; ++r) {
      const TrackCell c = getCell(t, r);
      const std::string at = "track " + std::to_string(t) + " row " + std::to_string(r);
      // Track 0 has to stay blank in every row, tracks 1 to 8 only above the cursor row.
      if (t <= kChannels && (t == 0 || r < state.row) && !(c.empty() && c.parameter() == 0))
        return at + " changed before the cursor";
      if (t == kChannels + 1 && !(c.note == 7 && c.parameter() == 0x7777)) return at + " (the canary) changed";
    }
  return invariants::songInvariantFault();
}

}  // namespace

std::string blockFileFault(const uint8_t* data, size_t size, const std::string& scratch) {
  platform::FileHandle h;
  if (platform::fileCreate(scratch, h) != 0) return "";
  uint32_t put = 0;
  platform::fileWrite(h, data, static_cast<uint32_t>(size), put);
  platform::fileClose(h);
  if (!freshSong()) return "no room for the test song";
  EditorState state;
  // The remainders keep the cursor inside the song for every size: 21 bytes give window 21 % 8 =
  // 5.
  state.window = int(size % kChannels);
  state.row = int(size % kRowsPerTrack);
  refreshCursor(state);
  loadBlockFile(state, scratch);
  // Taken before clearSong, which would remove the evidence.
  const std::string fault = loadedFault(state);
  clearSong();
  return fault;
}

}  // namespace fuzzcheck
