#include "platform/wake_up.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace platform {

namespace {
std::atomic<int> gDescriptor{-1};
}  // namespace

int wakeUpDescriptor() {
  int fd = gDescriptor.load();
  if (fd >= 0) return fd;
  fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  int expected = -1;
  if (fd >= 0 && !gDescriptor.compare_exchange_strong(expected, fd)) {
    close(fd);
    fd = expected;
  }
  return fd;
}

void wakeMainThread() {
  int fd = gDescriptor.load();
  if (fd < 0) return;
  uint64_t one = 1;
  // A full counter already wakes the wait; nothing else can go wrong that a caller could mend.
  ssize_t written = write(fd, &one, sizeof one);
  (void)written;
}

void clearWakeUp() {
  int fd = gDescriptor.load();
  if (fd < 0) return;
  uint64_t count;
  ssize_t got = read(fd, &count, sizeof count);
  (void)got;
}

}  // namespace platform
