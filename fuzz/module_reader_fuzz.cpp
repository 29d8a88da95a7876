// Feeds arbitrary bytes to one module reader (chosen at build time): what it accepts must fit the
// song, and storing it must leave a song whose tables point only at what exists and whose
// samples are really there.
#include <cstdlib>

#include "engine/model/flat_heap.h"
#include "engine/model/song.h"
#include "formats/f669.h"
#include "formats/med.h"
#include "formats/mtm.h"
#include "formats/okt.h"
#include "formats/readers.h"
#include "formats/stm.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool cellFits(const TrackCell& cell) {
  return (cell.note <= kHighestNote || cell.note == kNoteKeyOff) && cell.instrument <= kInstrumentCount && cell.volume <= 65;
}

void checkSong() {
  check(song.channelCount >= 1 && song.channelCount <= MAX_CHANNELS);
  check(song.sequenceLength <= kSequenceSize && song.trackCount <= kMaxTracks);
  check(song.patternCount * song.channelCount <= kPatternTableSize);
  for (int k = 0; k < song.patternCount * song.channelCount; ++k) check(song.patternTable[k] < song.trackCount);
  for (int t = 0; t < song.trackCount; ++t) {
    const TrackCell* cells = trackCells(t);
    check(cells != nullptr);
    for (int r = 0; r < kRowsPerTrack; ++r) check(cellFits(cells[r]));
  }
  for (int i = 1; i <= kInstrumentCount; ++i) {
    const Instrument& in = instrumentSlot(i);
    check((in.length == 0) == (in.sample == 0));
    check(in.loopEnd <= in.length);
    if (in.length == 0) continue;
    check(in.loopStart < 0 || static_cast<uint32_t>(in.loopStart) <= in.loopEnd);
    // The sample must really be there: its first and last bytes are readable.
    volatile uint8_t first = flatPointer(in.sample)[0], last = flatPointer(in.sample)[in.length - 1];
    (void)first;
    (void)last;
  }
}

int parse(formats::ByteView file, formats::ModuleImage& image) {
#if defined(KORVAN_FUZZ_FORMAT_kvs)
  return formats::parseKvs(file, image);
#elif defined(KORVAN_FUZZ_FORMAT_mod)
  return formats::parseMod(file, image);
#elif defined(KORVAN_FUZZ_FORMAT_s3m)
  return formats::parseS3m(file, image);
#elif defined(KORVAN_FUZZ_FORMAT_stm)
  return formats::parseStm(file, image);
#elif defined(KORVAN_FUZZ_FORMAT_mtm)
  return formats::parseMtm(file, image);
#elif defined(KORVAN_FUZZ_FORMAT_669)
  return formats::parse669(file, image);
#elif defined(KORVAN_FUZZ_FORMAT_okt)
  return formats::parseOkt(file, image);
#else
  return formats::parseMed(file, image);
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool heap = [] {
    setenv("KORVAN_XMS_KB", "262144", 1);
    return heapInit() == kHeapOk;
  }();
  formats::ModuleImage image;
  const int result = parse(formats::ByteView(data, size), image);
  check(result == kReadOk || result == kReadDamaged || result == kReadNoMemory || result == kS3mTooManyChannels);
  if (result != kReadOk) return 0;
  check(image.fitsSong() == kReadOk);
  for (const auto& track : image.tracks)
    for (const auto& cell : track) check(cellFits(cell));
  if (!heap) return 0;
  clearSong();
  const int stored = formats::storeImage(image);
  check(stored == kReadOk || stored == kReadNoMemory);
  if (stored == kReadOk) checkSong();
  clearSong();
  return 0;
}
