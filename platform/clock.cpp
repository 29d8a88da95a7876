/*
 * Turns elapsed monotonic time into timer ticks, unless setTickSource has installed a source,
 * which then answers alone.
 */
#include "platform/clock.h"

#include <time.h>

namespace platform {

namespace {

TickSource gSource = nullptr;

uint64_t monotonicMicroseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

uint64_t gStart = monotonicMicroseconds();

}  // namespace

uint32_t clockTicks() {
  if (gSource) return gSource();
  // The PIT ran at 1193182 Hz / 65536 = 18.2065 ticks per second.
  uint64_t us = monotonicMicroseconds() - gStart;
  // Multiplying before dividing keeps the fraction: 1,000,000 us gives 1193182000000 / 65536 =
  // 18206512, then 18 ticks.
  return uint32_t(us * 1193182u / 65536u / 1000000u);
}

void setTickSource(TickSource source) { gSource = source; }

uint64_t monotonicMilliseconds() { return monotonicMicroseconds() / 1000u; }

}  // namespace platform
