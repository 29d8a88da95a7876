/*
 * Passes events between threads through a fixed ring in arrival order, refusing new ones when
 * full. gCount changes only under gLock but is read without it, so polling an empty queue costs
 * one atomic load.
 */
#include "platform/async_events.h"

#include <atomic>
#include <mutex>

#include "platform/wake_up.h"

namespace platform {

namespace {

constexpr int kSize = 64;
std::mutex gLock;
AsyncEvent gRing[kSize];
int gHead = 0;
std::atomic<int> gCount{0};

}  // namespace

bool postAsyncEvent(const AsyncEvent& event) {
  std::lock_guard<std::mutex> hold(gLock);
  int count = gCount.load(std::memory_order_relaxed);
  if (count == kSize) return false;
  // With head 60 and 10 waiting, slot 70 % 64 = 6.
  gRing[(gHead + count) % kSize] = event;
  gCount.store(count + 1, std::memory_order_release);
  wakeMainThread();
  return true;
}

bool takeAsyncEvent(AsyncEvent& event) {
  if (gCount.load(std::memory_order_acquire) == 0) return false;
  std::lock_guard<std::mutex> hold(gLock);
  int count = gCount.load(std::memory_order_relaxed);
  // Another taker may have emptied the ring before the lock was gained.
  if (count == 0) return false;
  event = gRing[gHead];
  gHead = (gHead + 1) % kSize;
  gCount.store(count - 1, std::memory_order_release);
  return true;
}

bool asyncEventPending() { return gCount.load(std::memory_order_acquire) != 0; }

}  // namespace platform
