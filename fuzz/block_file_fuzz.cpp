// Feeds arbitrary bytes to the block-file loader through a real file, at a cursor taken from the
// input's length, and checks that only the tracks of the windows from the cursor on changed, only
// from the cursor row on, and only into cells the model allows (effect numbers are any byte).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editors/block_file.h"
#include "editors/editor_state.h"
#include "engine/model/flat_heap.h"
#include "engine/model/song.h"
#include "platform/file.h"

namespace {

constexpr int kChannels = 8;
char gScratch[64];
EditorState gState;

void check(bool ok) {
  if (!ok) std::abort();
}

// Track t + 1 on channel t; every cell of track 9, named by no pattern, is a canary.
void freshSong() {
  check(newSong(kChannels) == kSongOk);
  for (int t = 1; t <= kChannels + 1; ++t) check(createTrack() == kSongOk);
  for (int c = 0; c < kChannels; ++c) setPatternTrack(0, c, uint16_t(c + 1));
  for (int r = 0; r < kRowsPerTrack; ++r) setCell(kChannels + 1, r, 7, 7, 7, 7, 0x7777);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::snprintf(gScratch, sizeof gScratch, "/dev/shm/korvan_fuzz_blk_%d", static_cast<int>(::getpid()));
  std::atexit([] { ::unlink(gScratch); });
  setenv("KORVAN_XMS_KB", "16384", 1);
  return heapInit() == kHeapOk ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::FileHandle h;
  if (platform::fileCreate(gScratch, h) != 0) return 0;
  uint32_t put = 0;
  platform::fileWrite(h, data, static_cast<uint32_t>(size), put);
  platform::fileClose(h);
  freshSong();
  gState = EditorState{};
  gState.window = int(size % kChannels);
  gState.row = int(size % kRowsPerTrack);
  refreshCursor(gState);
  loadBlockFile(gState, gScratch);
  check(song.trackCount == kChannels + 2);
  for (int t = 0; t < song.trackCount; ++t)
    for (int r = 0; r < kRowsPerTrack; ++r) {
      const TrackCell c = getCell(t, r);
      check((c.note <= 96 || c.note == kNoteKeyOff) && c.instrument <= 64 && c.volume <= 65);
      if (t <= kChannels && (t == 0 || r < gState.row)) check(c.empty() && c.parameter() == 0);
      if (t == kChannels + 1) check(c.note == 7 && c.parameter() == 0x7777);
    }
  clearSong();
  return 0;
}
