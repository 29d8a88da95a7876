#include "engine/model/flat_heap.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kHeader = 16;
constexpr char kRootTag[4] = {'R', 'O', 'O', 'T'};
constexpr char kBlockTag[4] = {'X', 'M', 'S', 'B'};

struct HeapState {
  uint32_t flags = 0;  // bit 0: ready
  uint32_t heapBase = 0;
  uint32_t heapSize = 0;
  // A header with no free byte between any block before it and the next: allocation and the
  // largest-gap search start there. A load appends block after block, and without it every
  // allocation walked the whole chain twice.
  uint32_t firstGap = 0;
} gHeap;

bool ready() { return gHeap.flags & 1; }

// Header fields are little-endian words at fixed offsets: tag 0, size 4, next 8, prev 12.
uint32_t get32(uint32_t at) {
  const uint8_t* p = flatPointer(at);
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void put32(uint32_t at, uint32_t v) {
  uint8_t* p = flatPointer(at);
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
bool tagIs(uint32_t header, const char (&tag)[4]) { return std::memcmp(flatPointer(header), tag, 4) == 0; }
uint32_t sizeOf(uint32_t h) { return get32(h + 4); }
uint32_t nextOf(uint32_t h) { return get32(h + 8); }
uint32_t prevOf(uint32_t h) { return get32(h + 12); }
void writeHeader(uint32_t h, const char (&tag)[4], uint32_t size, uint32_t next, uint32_t prev) {
  std::memcpy(flatPointer(h), tag, 4);
  put32(h + 4, size);
  put32(h + 8, next);
  put32(h + 12, prev);
}

uint64_t heapEnd() { return uint64_t(gHeap.heapBase) + gHeap.heapSize; }

}  // namespace

int heapInit() {
  // The processor and real-mode checks of the DOS program always pass here.
  uint32_t linear = 0, kb = 0;
  if (!platform::arenaOpen(linear, kb)) return kHeapNoXms;
  gHeap.heapBase = (linear + 3) & ~3u;
  gHeap.heapSize = kb * 1024 - 16;
  writeHeader(gHeap.heapBase, kRootTag, kHeader, 0, 0);
  gHeap.firstGap = gHeap.heapBase;
  gHeap.flags |= 1;
  return kHeapOk;
}

bool heapReady() { return ready(); }
uint32_t heapBaseAddress() { return gHeap.heapBase; }
uint32_t heapSizeBytes() { return gHeap.heapSize; }

FlatAddress heapAlloc(uint32_t size) {
  if (!ready()) return 0;
  uint64_t need64 = ((uint64_t(size) + 3) & ~uint64_t{3}) + kHeader;
  if (need64 > gHeap.heapSize) return 0;
  uint32_t need = uint32_t(need64);
  uint32_t b = gHeap.firstGap;
  for (;;) {
    uint32_t s = nextOf(b);
    uint32_t endOfB = b + sizeOf(b);
    if (s == 0 ? heapEnd() - endOfB >= need : s - endOfB >= need) {
      writeHeader(endOfB, kBlockTag, need, s, b);
      put32(b + 8, endOfB);
      if (s) put32(s + 12, endOfB);
      // The new block closes the gap behind b; when b was the first with one, no gap lies
      // before the new block either.
      if (b == gHeap.firstGap) gHeap.firstGap = endOfB;
      return endOfB + kHeader;
    }
    if (s == 0) return 0;
    b = s;
  }
}

bool heapFree(FlatAddress address) {
  if (!ready() || address < gHeap.heapBase + 2 * kHeader || uint64_t(address) > heapEnd()) return false;
  uint32_t h = address - kHeader;
  if (!tagIs(h, kBlockTag)) return false;
  uint32_t prev = prevOf(h), next = nextOf(h);
  // The tag alone can be forged by data that happens to hold "XMSB" (a stale address into a
  // sample); a real block is the one its neighbours point at, so nothing outside the chain is
  // ever written.
  auto inHeap = [](uint32_t at) { return at >= gHeap.heapBase && uint64_t(at) + kHeader <= heapEnd(); };
  if (!inHeap(prev) || nextOf(prev) != h || (next && (!inHeap(next) || prevOf(next) != h))) return false;
  put32(prev + 8, next);
  if (next) put32(next + 12, prev);
  if (prev < gHeap.firstGap) gHeap.firstGap = prev;  // the gap opens behind prev
  // The tag is overwritten so that freeing the same address twice cannot unlink a neighbour
  // that has changed since.
  std::memcpy(flatPointer(h), "FREE", 4);
  return true;
}

bool heapLargestFree(uint32_t& bytes) {
  bytes = 0;
  if (!ready()) return false;
  // Every gap before the first-gap header is empty; that header itself must still be a block of
  // the chain.
  uint32_t b = gHeap.firstGap, best = 0;
  if (b != gHeap.heapBase) {
    uint32_t p = prevOf(b);
    if (!tagIs(b, kBlockTag) || p < gHeap.heapBase || p >= b || nextOf(p) != b) return false;
  }
  for (uint32_t guard = 0;; ++guard) {
    uint32_t s = nextOf(b);
    uint64_t endOfB = uint64_t(b) + sizeOf(b);
    if (s == 0) {
      if (endOfB > heapEnd()) return false;
      best = std::max<uint32_t>(best, uint32_t(heapEnd() - endOfB));
      break;
    }
    if (s < endOfB || uint64_t(s) + kHeader > heapEnd() || !tagIs(s, kBlockTag) || prevOf(s) != b) return false;
    best = std::max<uint32_t>(best, uint32_t(s - endOfB));
    b = s;
    if (guard > gHeap.heapSize / kHeader) return false;
  }
  bytes = best;
  return true;
}

void heapShutdown() {
  if (!ready()) return;
  platform::arenaClose();
  gHeap = HeapState{};
}

FlatAddress flatAlloc(uint32_t size) {
  uint32_t largest = 0;
  if (heapLargestFree(largest) && largest >= size) {
    if (FlatAddress a = heapAlloc(size)) return a;
  }
  return platform::poolAlloc(size);
}

void flatFree(FlatAddress address) {
  if (address == 0) return;
  if (address > 0x9FFFF)
    heapFree(address);
  else
    platform::poolFree(address);
}

bool flatWouldHold(const std::vector<FlatAddress>& freed, const std::vector<uint32_t>& sizes) {
  // The arena's gaps as they would be with the freed blocks gone: address -> length, in chain
  // order, so that the first fit below takes what heapAlloc would.
  std::vector<std::pair<uint32_t, uint32_t>> gaps;
  if (ready()) {
    std::vector<FlatAddress> gone(freed.begin(), freed.end());
    std::sort(gone.begin(), gone.end());
    uint32_t endOfKept = gHeap.heapBase + kHeader;
    for (uint32_t b = nextOf(gHeap.heapBase), guard = 0; b != 0; b = nextOf(b), ++guard) {
      if (guard > gHeap.heapSize / kHeader || uint64_t(b) + kHeader > heapEnd()) return false;
      if (std::binary_search(gone.begin(), gone.end(), b + kHeader)) continue;
      if (b > endOfKept) gaps.emplace_back(endOfKept, b - endOfKept);
      endOfKept = b + sizeOf(b);
    }
    if (heapEnd() > endOfKept) gaps.emplace_back(endOfKept, uint32_t(heapEnd() - endOfKept));
  }
  std::vector<uint32_t> toPool;
  std::vector<uint32_t> poolFreed;
  for (FlatAddress a : freed)
    if (a != 0 && a <= 0x9FFFF) poolFreed.push_back(a);
  for (uint32_t size : sizes) {
    uint32_t largest = 0;
    for (const auto& gap : gaps) largest = std::max(largest, gap.second);
    uint64_t need = ((uint64_t(size) + 3) & ~uint64_t{3}) + kHeader;
    auto fit = std::find_if(gaps.begin(), gaps.end(), [&](const auto& gap) { return gap.second >= need; });
    if (largest >= size && fit != gaps.end()) {
      fit->first += uint32_t(need);
      fit->second -= uint32_t(need);
    } else {
      toPool.push_back(size);
    }
  }
  return platform::poolWouldHold(poolFreed, toPool);
}

int flatCompare(FlatAddress a, FlatAddress b, uint32_t length) {
  const uint8_t* p = flatPointer(a);
  const uint8_t* q = flatPointer(b);
  for (uint32_t i = 0; i < length; ++i)
    if (p[i] != q[i]) return int(p[i]) - int(q[i]);
  return 0;
}

namespace {

// The transfer buffer comes from the conventional pool: at most 65,520 bytes, at most what is
// free there (in whole paragraphs), at most the length.
template <typename Step>
int transfer(uint32_t length, uint32_t* moved, Step step) {
  if (moved) *moved = 0;
  if (length == 0) return 0;
  uint32_t chunk = std::min<uint32_t>({65520u, platform::poolLargestFree() & ~15u, length});
  if (chunk == 0) return -1;
  FlatAddress buffer = platform::poolAlloc(chunk);
  if (!buffer) return -1;
  uint32_t done = 0;
  int rc = 0;
  while (done < length) {
    uint32_t want = std::min(chunk, length - done), got = 0;
    rc = step(flatPointer(buffer), done, want, got);
    done += got;
    if (rc != 0 || got < want) break;
  }
  platform::poolFree(buffer);
  if (moved) *moved = done;
  return rc;
}

}  // namespace

int fileToFlat(platform::FileHandle file, FlatAddress address, uint32_t length, uint32_t* moved) {
  return transfer(length, moved, [&](uint8_t* buf, uint32_t done, uint32_t want, uint32_t& got) {
    int rc = platform::fileRead(file, buf, want, got);
    std::memcpy(flatPointer(address + done), buf, got);
    return rc;
  });
}

int flatToFile(platform::FileHandle file, FlatAddress address, uint32_t length, uint32_t* moved) {
  return transfer(length, moved, [&](uint8_t* buf, uint32_t done, uint32_t want, uint32_t& got) {
    std::memcpy(buf, flatPointer(address + done), want);
    return platform::fileWrite(file, buf, want, got);
  });
}
