// The loop editor's arithmetic: the overview levels, the loop columns and the loop-point search.
#include <algorithm>
#include <cstdlib>

#include "instruments/loop_edit.h"

namespace {

// A level times 56 divided by 128, rounded by the last bit shifted out.
uint8_t scaledLevel(uint64_t value) { return uint8_t((value >> 7) + ((value >> 6) & 1)); }

int absSigned(uint8_t byte) { return std::abs(int(int8_t(byte))); }

// The absolute value of an 8-bit two's complement difference (it wraps first).
int wrappedDistance(int a, int b) { return std::abs(int(int8_t(uint8_t(a - b)))); }

}  // namespace

void overviewLevels(const uint8_t* sample, uint32_t length, uint8_t levels[kOverviewColumns]) {
  std::fill(levels, levels + kOverviewColumns, 0);
  if (!sample || length == 0) return;
  if (length < uint32_t(kOverviewColumns)) {
    for (uint32_t i = 0; i < length; ++i) levels[i] = scaledLevel(uint64_t(absSigned(sample[i])) * 56);
    return;
  }
  uint32_t at = 0;
  for (int k = 0; k < kOverviewColumns; ++k) {
    uint32_t count = (length - at) / uint32_t(kOverviewColumns - k);
    uint64_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) sum += uint64_t(absSigned(sample[at + i]));
    at += count;
    levels[k] = count ? scaledLevel(sum * 56 / count) : 0;
  }
}

int loopColumn(uint32_t position, uint32_t length) {
  if (length == 0) return kNoLoopColumn;
  return int((uint64_t(position) * 124 + length / 2) / length);
}

uint32_t columnPosition(int column, uint32_t length) {
  return uint32_t((uint64_t(std::clamp(column, 0, 124)) * length + 62) / 124);
}

uint32_t smoothenLoop(const uint8_t* x, uint32_t length, uint16_t c2Rate, int32_t& loopStart,
                      uint32_t& loopEnd) {
  if (!x || length < 2) return 0;
  const int64_t r = c2Rate / 100, h = r / 2;
  const int64_t s0 = std::max<int64_t>(0, int64_t(loopStart) - h);
  const int64_t e0 = std::min<int64_t>(int64_t(length) - 1, int64_t(loopEnd) + h);
  uint32_t pairs = 0;
  int bestCost = 0;
  int64_t bestStart = -1, bestEnd = -1;
  for (int64_t i = 0; i < r; ++i) {
    int64_t e = e0 - i;
    for (int64_t j = 0; j < r; ++j) {
      int64_t s = s0 + j;
      if (s >= e) goto done;  // every later pair starts at or after its end as well
      int cost = 8 * wrappedDistance(x[s] - x[s + 1], x[e - 1] - x[e]) + wrappedDistance(x[s], x[e]);
      ++pairs;
      if (bestStart < 0 || cost <= bestCost) {
        bestCost = cost;
        bestStart = s;
        bestEnd = e;
      }
    }
  }
done:
  if (bestStart >= 0) {
    loopStart = int32_t(bestStart);
    loopEnd = uint32_t(bestEnd);
  }
  return pairs;
}
