#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>

namespace platform {

namespace detail {
uint8_t* gArenaBase = nullptr;
uint8_t* gPoolBase = nullptr;
}  // namespace detail

namespace {

// Mapped length including the slack page, kept because munmap needs it again.
size_t gArenaBytes = 0;
// Both regions are mapped one page longer than they are, so that a read of up to kReadSlack bytes
// from any byte of a region stays inside the mapping.
constexpr size_t kReadSlackPage = 4096;
static_assert(kReadSlack <= kReadSlackPage);

// The pool is mapped on first use; its free space is kept as address -> length of each free run.
std::map<uint32_t, uint32_t> gPoolFree;
// Start address -> rounded length of each block handed out; with gPoolFree it covers the pool
// without gaps or overlaps.
std::map<uint32_t, uint32_t> gPoolUsed;

bool poolReady() {
  if (detail::gPoolBase) return true;
  void* p = mmap(nullptr, kPoolEnd - kPoolLinear + kReadSlackPage, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return false;
  detail::gPoolBase = static_cast<uint8_t*>(p);
  gPoolFree.clear();
  gPoolUsed.clear();
  // The slack page is left out of the free run, so it is never allocated.
  gPoolFree[kPoolLinear] = kPoolEnd - kPoolLinear;
  return true;
}

constexpr char kSizeVariable[] = "KORVAN_XMS_KB";

bool parseKB(const char* text, unsigned long& kb) {
  char* end = nullptr;
  kb = std::strtoul(text, &end, 10);
  // strtoul would also take leading blanks or a sign; asking for a digit first rejects " 64" and
  // "-1", and empty text too.
  return *end == '\0' && text[0] >= '0' && text[0] <= '9';
}

// Unreadable text and a plain "0" both give 0, which arenaOpen treats as failure.
uint32_t configuredKB() {
  const char* text = std::getenv(kSizeVariable);
  if (!text || !*text) return 65536;
  unsigned long kb = 0;
  if (!parseKB(text, kb)) return 0;
  // The linear map ends at 4 GB; keep the arena below it.
  const unsigned long maxKB = (0xFFFFFFFFul - kArenaLinear) / 1024;
  return static_cast<uint32_t>(kb > maxKB ? maxKB : kb);
}

}  // namespace

bool arenaSizeValid() {
  const char* text = std::getenv(kSizeVariable);
  unsigned long kb = 0;
  return !text || !*text || parseKB(text, kb);
}

std::string arenaSizeError() {
  const char* text = std::getenv(kSizeVariable);
  return std::string(kSizeVariable) + "=" + (text ? text : "") +
         " is no size: give the KB of extended memory as a whole number (65536 when unset)";
}

bool arenaOpen(uint32_t& linearOut, uint32_t& kbOut) {
  // Pointers into an earlier arena die here, even if the new mapping then fails.
  arenaClose();
  linearOut = 0;
  kbOut = 0;
  uint32_t kb = configuredKB();
  if (kb == 0) return false;
  size_t bytes = static_cast<size_t>(kb) * 1024 + kReadSlackPage;
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                 -1, 0);
  if (p == MAP_FAILED) return false;
  detail::gArenaBase = static_cast<uint8_t*>(p);
  gArenaBytes = bytes;
  linearOut = kArenaLinear;
  kbOut = kb;
  return true;
}

void arenaClose() {
  if (detail::gArenaBase) munmap(detail::gArenaBase, gArenaBytes);
  detail::gArenaBase = nullptr;
  gArenaBytes = 0;
}

bool arenaIsOpen() { return detail::gArenaBase != nullptr; }

namespace {

// First fit in `free`: the address of `size` bytes (16-byte granular), taken from its run, or 0.
uint32_t takeRun(std::map<uint32_t, uint32_t>& free, uint32_t size, uint32_t& taken) {
  uint64_t need = (static_cast<uint64_t>(size) + 15) & ~uint64_t{15};
  if (need == 0) need = 16;
  for (auto it = free.begin(); it != free.end(); ++it) {
    if (it->second < need) continue;
    uint32_t at = it->first;
    uint32_t rest = it->second - static_cast<uint32_t>(need);
    free.erase(it);
    if (rest) free[at + static_cast<uint32_t>(need)] = rest;
    taken = static_cast<uint32_t>(need);
    return at;
  }
  return 0;
}

// Gives the run of `len` bytes at `at` back to `free`, joined to the runs it touches.
void giveRun(std::map<uint32_t, uint32_t>& free, uint32_t at, uint32_t len) {
  auto next = free.lower_bound(at);
  if (next != free.end() && next->first == at + len) {
    len += next->second;
    next = free.erase(next);
  }
  if (next != free.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == at) {
      prev->second += len;
      return;
    }
  }
  free[at] = len;
}

}  // namespace

uint32_t poolAlloc(uint32_t size) {
  if (!poolReady()) return 0;
  uint32_t taken = 0;
  uint32_t at = takeRun(gPoolFree, size, taken);
  if (at) gPoolUsed[at] = taken;
  return at;
}

void poolFree(uint32_t linear) {
  auto used = gPoolUsed.find(linear);
  if (used == gPoolUsed.end()) return;
  uint32_t at = used->first, len = used->second;
  gPoolUsed.erase(used);
  giveRun(gPoolFree, at, len);
}

bool poolWouldHold(const std::vector<uint32_t>& freed, const std::vector<uint32_t>& sizes) {
  if (sizes.empty()) return true;
  if (!poolReady()) return false;
  std::map<uint32_t, uint32_t> free = gPoolFree;
  for (uint32_t at : freed) {
    auto used = gPoolUsed.find(at);
    if (used != gPoolUsed.end()) giveRun(free, used->first, used->second);
  }
  uint32_t taken = 0;
  for (uint32_t size : sizes)
    if (!takeRun(free, size, taken)) return false;
  return true;
}

uint32_t poolLargestFree() {
  if (!poolReady()) return 0;
  uint32_t best = 0;
  for (auto& [at, len] : gPoolFree) best = len > best ? len : best;
  return best;
}

// Can exceed poolLargestFree when the pool is fragmented, so a request of this size may still
// fail.
uint32_t poolTotalFree() {
  if (!poolReady()) return 0;
  uint32_t total = 0;
  for (auto& [at, len] : gPoolFree) total += len;
  return total;
}

}  // namespace platform
