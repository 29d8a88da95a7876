#pragma once
// Checks of the song model that hold after every operation, for the tests that drive the program
// and the fuzz targets that store what a reader accepted: every table entry and every cell inside
// its limits, the flat heap's chain intact, and the unsaved flag set whenever the song's bytes
// changed. Each check returns "" when all is well, else what is wrong, so that a caller can print
// it beside the input that broke it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "engine/model/flat_heap.h"
#include "engine/model/song.h"
#include "platform/memory.h"

namespace invariants {

inline uint32_t read32(FlatAddress at) {
  const uint8_t* p = flatPointer(at);
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// What the chain of the flat heap holds: its blocks and the bytes they take, headers included.
struct HeapCensus {
  uint32_t blocks = 0;
  uint64_t bytes = 0;
  uint32_t poolFree = 0;
  bool operator==(const HeapCensus&) const = default;
};

// Walks the chain from the root: tags, sizes, links both ways, every block inside the arena and
// after the one before it. Fills `census` when the chain is intact.
inline std::string flatHeapFault(HeapCensus* census = nullptr) {
  if (!heapReady()) return "";
  const uint32_t base = heapBaseAddress();
  const uint64_t end = uint64_t(base) + heapSizeBytes();
  if (std::memcmp(flatPointer(base), "ROOT", 4) != 0 || read32(base + 4) != 16 || read32(base + 12) != 0)
    return "the root block is damaged";
  HeapCensus c;
  uint32_t b = base;
  for (;;) {
    const uint32_t next = read32(b + 8);
    const uint64_t endOfB = uint64_t(b) + read32(b + 4);
    if (endOfB > end) return "block " + std::to_string(b) + " runs past the arena";
    if (next == 0) break;
    if (next < endOfB || uint64_t(next) + 16 > end) return "block " + std::to_string(b) + " links outside the order";
    if (std::memcmp(flatPointer(next), "XMSB", 4) != 0) return "block " + std::to_string(next) + " lost its tag";
    const uint32_t size = read32(next + 4);
    if (size < 16 || size % 4 != 0) return "block " + std::to_string(next) + " has size " + std::to_string(size);
    if (read32(next + 12) != b) return "block " + std::to_string(next) + " does not link back";
    ++c.blocks;
    c.bytes += size;
    b = next;
  }
  c.poolFree = platform::poolTotalFree();
  if (census) *census = c;
  return "";
}

// Bytes that may be used at a flat address: the block's user size, or, for the conventional
// pool (which keeps no headers the song can read), the size asked for is trusted.
inline bool blockHolds(FlatAddress a, uint64_t bytes) {
  if (a < platform::kArenaLinear) return a >= platform::kPoolLinear && a + bytes <= platform::kPoolEnd;
  if (std::memcmp(flatPointer(a - 16), "XMSB", 4) != 0) return false;
  return read32(a - 16 + 4) >= bytes + 16;
}

inline bool terminated(const char* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

inline std::string instrumentFault(int slot) {
  const Instrument& in = instrumentSlot(slot);
  const std::string at = "instrument " + std::to_string(slot) + ": ";
  if ((in.length == 0) != (in.sample == 0)) return at + "length and sample disagree";
  if (in.sample && !blockHolds(in.sample, in.length)) return at + "sample block smaller than its length";
  if (in.loopEnd > in.length) return at + "loop end past the sample";
  if (in.loopStart < -1) return at + "loop start below -1";
  if (in.loopStart >= 0 && uint32_t(in.loopStart) > in.loopEnd) return at + "loop starts after its end";
  if (in.volume > 64) return at + "volume above 64";
  if (in.bits != 8 && in.bits != 0) return at + "not an 8-bit sample";
  if (!terminated(in.name, sizeof in.name) || !terminated(in.fileName, sizeof in.fileName))
    return at + "name not terminated";
  return "";
}

inline std::string tableFault() {
  const Song& s = song;
  if (s.channelCount > MAX_CHANNELS) return "channel count " + std::to_string(s.channelCount);
  if (s.trackCount > kMaxTracks) return "track count " + std::to_string(s.trackCount);
  if (s.patternCount > kMaxPatterns || s.patternCount * std::max<int>(s.channelCount, 1) > kPatternTableSize)
    return "pattern count " + std::to_string(s.patternCount);
  if (s.sequenceLength > kSequenceSize) return "sequence length " + std::to_string(s.sequenceLength);
  if (s.channelCount == 0) {
    if (s.trackCount || s.patternCount || s.sequenceLength) return "a song without channels holds music";
  } else if (s.trackCount == 0 || s.patternCount == 0 || s.sequenceLength == 0) {
    return "a song with channels lacks tracks, patterns or sequence";
  }
  // Sequence entries may name patterns that do not exist (the S3M markers 254 and 255 are kept
  // as they are): the player and the editors skip them, so a byte is their only limit.
  for (int k = 0; k < s.patternCount * s.channelCount; ++k)
    if (s.patternTable[k] >= s.trackCount)
      return "pattern entry " + std::to_string(k) + " names track " + std::to_string(s.patternTable[k]);
  std::set<FlatAddress> seen;
  for (int t = 0; t < kMaxTracks; ++t) {
    const FlatAddress a = s.trackTable[t];
    if (t >= s.trackCount) {
      if (a != 0) return "track table entry " + std::to_string(t) + " beyond the count";
      continue;
    }
    if (a == 0 || !blockHolds(a, kTrackBytes))
      return "track " + std::to_string(t) + " has no block of 384 bytes at " + std::to_string(a) + " (" +
             (a >= platform::kArenaLinear ? "tag " + std::to_string(read32(a - 16)) + ", " +
                                                std::to_string(read32(a - 12)) + " bytes"
                                          : std::string("pool")) +
             ")";
    if (!seen.insert(a).second) return "track " + std::to_string(t) + " shares its block";
  }
  if (s.instrumentCount > kInstrumentCount) return "instrument count " + std::to_string(s.instrumentCount);
  for (const ChannelPanning& p : s.panning)
    if (p.left > 64 || p.right > 64) return "panning above 64";
  if (!terminated(s.songName, sizeof s.songName)) return "song name not terminated";
  return "";
}

// What a cell may hold, as sanitizeCell leaves a cell from a file: a note up to 96 or key-off,
// an instrument up to 64, a volume up to 65. Effect numbers and parameters may be any value: the
// player leaves the running effect alone for a number it does not know.
inline std::string cellFault(const TrackCell& c) {
  if (c.note > kHighestNote && c.note != kNoteKeyOff) return "note " + std::to_string(c.note);
  if (c.instrument > kInstrumentCount) return "instrument " + std::to_string(c.instrument);
  if (c.volume > 65) return "volume " + std::to_string(c.volume);
  return "";
}

// Every row of every track; the tables must have been found sound first.
inline std::string trackCellsFault() {
  for (int t = 0; t < song.trackCount; ++t) {
    const TrackCell* cells = trackCells(t);
    if (!cells) return "track " + std::to_string(t) + " has no cells";
    for (int r = 0; r < kRowsPerTrack; ++r) {
      const std::string fault = cellFault(cells[r]);
      if (!fault.empty()) return "track " + std::to_string(t) + " row " + std::to_string(r) + ": " + fault;
    }
  }
  return "";
}

inline std::string songInvariantFault() {
  std::string fault = tableFault();
  if (fault.empty()) fault = trackCellsFault();
  for (int slot = 1; fault.empty() && slot <= kSlotCount; ++slot) fault = instrumentFault(slot);
  if (fault.empty()) fault = flatHeapFault();
  return fault;
}

// A hash of what the user would lose: the song values, the tables in use, the rows of every
// track (by number) and the bytes of every sample. Display settings kept in the record (row
// colours, the mono switch) are left out.
class ContentHash {
 public:
  void add(const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      mix(w);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p + i, n - i);
    mix(tail ^ (uint64_t(n) << 56));
  }
  template <typename T>
  void value(const T& v) {
    add(&v, sizeof v);
  }
  uint64_t result() const { return h_; }

 private:
  void mix(uint64_t w) {
    h_ ^= w;
    h_ *= 0x9E3779B97F4A7C15ull;
    h_ ^= h_ >> 29;
  }
  uint64_t h_ = 0x243F6A8885A308D3ull;
};

inline uint64_t songContentHash() {
  const Song& s = song;
  ContentHash h;
  h.value(s.channelCount);
  h.value(s.sequenceLength);
  h.value(s.patternCount);
  h.value(s.trackCount);
  h.value(s.initialSpeed);
  h.value(s.initialTempo);
  h.add(s.panning, sizeof s.panning);
  h.add(s.songName, sizeof s.songName);
  h.value(s.instrumentSlots);
  h.add(s.sequence, s.sequenceLength);
  h.add(s.patternTable, sizeof s.patternTable[0] * std::min(s.patternCount * s.channelCount, kPatternTableSize));
  for (int t = 0; t < s.trackCount && t < kMaxTracks; ++t)
    if (s.trackTable[t]) h.add(flatPointer(s.trackTable[t]), kTrackBytes);
  for (const Instrument& in : s.instruments) {
    h.value(in.length);
    h.value(in.loopStart);
    h.value(in.loopEnd);
    h.value(in.c2Rate);
    h.value(in.volume);
    h.add(in.fileName, sizeof in.fileName);
    h.add(in.name, sizeof in.name);
    if (in.sample && in.length) h.add(flatPointer(in.sample), in.length);
  }
  return h.result();
}

// Watches the unsaved flag: whenever the song's bytes changed, the flag must be set, except when
// the song was replaced as a whole (Open and New clear the song first).
class ModifiedWatch {
 public:
  void reset() {
    hash_ = songContentHash();
    clears_ = songClearCount;
  }
  // Call after each step of the program.
  std::string check() {
    const uint64_t now = songContentHash();
    std::string fault;
    if (now != hash_ && !songModified && clears_ == songClearCount)
      fault = "the song changed but songModified is clear";
    hash_ = now;
    clears_ = songClearCount;
    return fault;
  }

 private:
  uint64_t hash_ = 0;
  uint32_t clears_ = 0;
};

}  // namespace invariants
