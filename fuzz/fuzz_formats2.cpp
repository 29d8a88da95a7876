// Feeds arbitrary bytes to one module reader (chosen at build time): what it accepts must fit the
// song, and storing it must leave a song whose tables point only at what exists.
#include <cstdlib>

#include "engine/model/flat_heap.h"
#include "engine/model/song.h"
#include "formats/f669.h"
#include "formats/med.h"
#include "formats/mtm.h"
#include "formats/okt.h"
#include "formats/stm.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool heap = [] {
    setenv("KORVAN_XMS_KB", "262144", 1);
    return heapInit() == kHeapOk;
  }();
  formats::ByteView file(data, size);
  formats::ModuleImage image;
#if defined(KORVAN_FUZZ_FORMAT_stm)
  int result = formats::parseStm(file, image);
#elif defined(KORVAN_FUZZ_FORMAT_mtm)
  int result = formats::parseMtm(file, image);
#elif defined(KORVAN_FUZZ_FORMAT_669)
  int result = formats::parse669(file, image);
#elif defined(KORVAN_FUZZ_FORMAT_okt)
  int result = formats::parseOkt(file, image);
#else
  int result = formats::parseMed(file, image);
#endif
  check(result == formats::kReadOk || result == kReadDamaged);
  if (result != formats::kReadOk) return 0;
  check(image.checkLimits() == formats::kReadOk);
  for (const auto& track : image.tracks)
    for (const auto& cell : track) check(cell.note <= 96 && cell.instrument <= 64 && cell.volume <= 65);
  if (!heap) return 0;
  clearSong();
  int stored = formats::storeImage(image);
  check(stored == formats::kReadOk || stored == kReadNoMemory);
  if (stored == formats::kReadOk) {
    for (int k = 0; k < song.patternCount * song.channelCount; ++k)
      check(song.patternTable[k] < song.trackCount);
    for (int i = 1; i <= kInstrumentCount; ++i)
      check(instrumentSlot(i).loopEnd <= instrumentSlot(i).length);
  }
  clearSong();
  return 0;
}
