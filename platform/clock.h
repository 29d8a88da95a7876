#pragma once
// The timer tick count: 18.2 ticks per second from a monotonic clock, counted from the first call.
// Tests replace the source so that time only moves when they move it.
#include <cstdint>

namespace platform {

uint32_t clockTicks();
using TickSource = uint32_t (*)();
void setTickSource(TickSource source);  // nullptr restores the monotonic clock
// Milliseconds of the monotonic clock, for the front ends' frame pacing.
uint64_t monotonicMilliseconds();

}  // namespace platform
