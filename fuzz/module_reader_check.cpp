/*
 * Picks a parser by format name, runs it on the bytes and checks what it accepts in two stages:
 * first the image, then the song stored from it. The second stage runs only when the first found
 * nothing, so storeImage is not given an image already known to be at fault.
 */
#include "fuzz/module_reader_check.h"

#include <iterator>

#include "engine/model/flat_heap.h"
#include "engine/model/song.h"
#include "engine/model/song_invariants.h"
#include "formats/f669.h"
#include "formats/med.h"
#include "formats/mtm.h"
#include "formats/okt.h"
#include "formats/readers.h"
#include "formats/stm.h"

namespace fuzzcheck {

namespace {

struct Reader {
  std::string_view format;
  int (*parse)(formats::ByteView file, formats::ModuleImage& image);
};

constexpr Reader kReaders[] = {
    {"kvs", formats::parseKvs}, {"mod", formats::parseMod}, {"s3m", formats::parseS3m},
    {"stm", formats::parseStm}, {"mtm", formats::parseMtm}, {"669", formats::parse669},
    {"okt", formats::parseOkt}, {"med", formats::parseMed},
};

// Null for an unknown name, which isModuleFormat turns into false and moduleReaderFault into a
// fault text.
const Reader* readerOf(std::string_view format) {
  for (const Reader& r : kReaders)
    if (r.format == format) return &r;
  return nullptr;
}

std::string imageFault(const formats::ModuleImage& image) {
  if (image.fitsSong() != kReadOk) return "the image does not fit the song";
  for (size_t t = 0; t < image.tracks.size(); ++t)
    for (int r = 0; r < kRowsPerTrack; ++r) {
      const std::string fault = invariants::cellFault(image.tracks[t][r]);
      if (!fault.empty()) return "image track " + std::to_string(t) + " row " + std::to_string(r) + ": " + fault;
    }
  return "";
}

std::string storedFault(const formats::ModuleImage& image) {
  // Cleared first, so that the invariants judge this image alone.
  clearSong();
  const int stored = formats::storeImage(image);
  std::string fault;
  // Running out of memory matches neither branch and leaves the fault empty: an image may be valid
  // and still too big for the heap.
  if (stored == kReadOk)
    fault = invariants::songInvariantFault();
  else if (stored != kReadNoMemory)
    fault = "storing the image gave " + std::to_string(stored);
  clearSong();
  return fault;
}

}  // namespace

bool isModuleFormat(std::string_view format) { return readerOf(format) != nullptr; }

std::string moduleReaderFault(std::string_view format, formats::ByteView file) {
  const Reader* reader = readerOf(format);
  if (!reader) return "no reader for " + std::string(format);
  if (!heapReady()) return "the flat heap is not up";
  formats::ModuleImage image;
  const int result = reader->parse(file, image);
  // One list serves every format, so a rejection with any of these codes is no fault.
  if (result != kReadOk && result != kReadDamaged && result != kReadNoMemory && result != kS3mTooManyChannels)
    return "the reader gave " + std::to_string(result);
  if (result != kReadOk) return "";
  std::string fault = imageFault(image);
  if (fault.empty()) fault = storedFault(image);
  return fault;
}

}  // namespace fuzzcheck
