// Feeds arbitrary bytes to one reader (chosen at build time) through a real file, as Open does,
// and checks that what a successful load leaves is a song the player can trust.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/model/flat_heap.h"
#include "engine/model/song.h"
#include "formats/readers.h"
#include "platform/file.h"

namespace {

// A plain array: the exit handler that removes the file runs after static strings are gone.
char gScratch[64];
const char* scratchPath() {
  if (!gScratch[0]) std::snprintf(gScratch, sizeof gScratch, "/dev/shm/korvan_fuzz_%d", static_cast<int>(::getpid()));
  return gScratch;
}

void check(bool ok) {
  if (!ok) std::abort();
}

void checkSong() {
  check(song.channelCount >= 1 && song.channelCount <= MAX_CHANNELS);
  check(song.sequenceLength <= kSequenceSize && song.trackCount <= kMaxTracks);
  check(song.patternCount * song.channelCount <= kPatternTableSize);
  for (int i = 0; i < song.patternCount * song.channelCount; ++i)
    check(song.patternTable[i] < std::max<int>(song.trackCount, 1));
  for (int t = 0; t < song.trackCount; ++t) {
    const TrackCell* cells = trackCells(t);
    check(cells != nullptr);
    for (int r = 0; r < kRowsPerTrack; ++r)
      check((cells[r].note <= 96 || cells[r].note == kNoteKeyOff) && cells[r].instrument <= 64 &&
            cells[r].volume <= 65 && cells[r].effect <= 23);
  }
  for (int i = 1; i <= kInstrumentCount; ++i) {
    const Instrument& in = instrumentSlot(i);
    check((in.length == 0) == (in.sample == 0));
    if (in.length == 0) continue;
    check(in.loopEnd <= in.length);
    check(in.loopStart < 0 || static_cast<uint32_t>(in.loopStart) <= in.loopEnd);
    // The sample must really be there: its first and last bytes are readable.
    volatile uint8_t first = flatPointer(in.sample)[0], last = flatPointer(in.sample)[in.length - 1];
    (void)first;
    (void)last;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scratchPath();
  std::atexit([] { ::unlink(gScratch); });
  setenv("KORVAN_XMS_KB", "65536", 1);
  return heapInit() == kHeapOk ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::FileHandle h;
  if (platform::fileCreate(scratchPath(), h) != 0) return 0;
  uint32_t put = 0;
  platform::fileWrite(h, data, static_cast<uint32_t>(size), put);
  platform::fileClose(h);
  if (platform::fileOpen(scratchPath(), platform::OpenMode::read, h) != 0) return 0;
  clearSong();
#if defined(KORVAN_FUZZ_FORMAT_kvs)
  int rc = readKvs(h);
#elif defined(KORVAN_FUZZ_FORMAT_s3m)
  int rc = readS3m(h);
#else
  int rc = readMod(h);
#endif
  platform::fileClose(h);
  if (rc == 0) checkSong();
  clearSong();
  return 0;
}
