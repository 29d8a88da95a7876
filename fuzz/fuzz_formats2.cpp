// Feeds arbitrary bytes to one module reader (chosen at build time) and checks what it accepts.
#include <cstdlib>

#include "formats/f669.h"
#include "formats/med.h"
#include "formats/mtm.h"
#include "formats/okt.h"
#include "formats/stm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
  // An accepted image must fit the song: every check the store relies on holds.
  if (result == formats::kReadOk && image.checkLimits() != formats::kReadOk) std::abort();
  if (result == formats::kReadOk)
    for (const auto& track : image.tracks)
      for (const auto& cell : track)
        if (cell.note > 96 || cell.instrument > 64 || cell.volume > 65) std::abort();
  return 0;
}
