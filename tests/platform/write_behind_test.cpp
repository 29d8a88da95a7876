// The writer beside a render: what it writes is what was handed over, in that order, through
// the thread as in place; a failed write stops the writing and the producer; and the thread is
// gone again on every way out.
#include "platform/write_behind.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using std::chrono::hours;
using std::chrono::microseconds;

std::size_t threadCount() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// The thread count once it is down to `expected`: a joined thread has ended, but the system may
// list it for a moment after the join returns, so a count above is looked at again (many times,
// never for ever).
std::size_t threadCountAfterJoin(std::size_t expected) {
  std::size_t n = threadCount();
  for (int i = 0; i < 100000 && n > expected; ++i) {
    std::this_thread::yield();
    n = threadCount();
  }
  return n;
}

// Buffer i holds `i` repeated, 1 + i * 37 % 500 bytes of it: lengths and contents all differ.
std::string piece(int i) { return std::string(1 + i * 37 % 500, char('a' + i % 26)); }

struct Mode {
  const char* name;
  microseconds inlineBelow;
  bool behind;  // the writer thread does the writing
};
const Mode kModes[] = {{"thread", microseconds(0), true}, {"in place", hours(1), false}};

// Hands over `count` pieces (or until buffer() refuses); the pieces handed over.
int produce(platform::WriteBehind& writer, int count) {
  int i = 0;
  for (; i < count; ++i) {
    uint8_t* b = writer.buffer();
    if (!b) break;
    const std::string p = piece(i);
    std::memcpy(b, p.data(), p.size());
    writer.submit(uint32_t(p.size()));
  }
  return i;
}

TEST(WriteBehind, WritesEveryBufferInOrder) {
  const std::size_t threads = threadCount();
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    std::string out, expected;
    {
      platform::WriteBehind writer(
          512, [&](const uint8_t* d, uint32_t n) { out.append(reinterpret_cast<const char*>(d), n); return true; },
          mode.inlineBelow);
      EXPECT_EQ(produce(writer, 100), 100);  // many times round the ring
      EXPECT_EQ(writer.writesBehind(), mode.behind);
      EXPECT_TRUE(writer.finish());
      EXPECT_EQ(threadCountAfterJoin(threads), threads);
    }
    for (int i = 0; i < 100; ++i) expected += piece(i);
    EXPECT_EQ(out, expected);
  }
}

// The seventh write fails: nothing after it is written, the producer is told at a later
// buffer, finish() says so, and the thread ends also when only the destructor is left to end it.
TEST(WriteBehind, AFailedWriteStopsTheWriting) {
  const std::size_t threads = threadCount();
  for (const Mode& mode : kModes) {
    for (bool finished : {true, false}) {
      SCOPED_TRACE(std::string(mode.name) + (finished ? ", finished" : ", destroyed"));
      int calls = 0;
      std::string out;
      {
        platform::WriteBehind writer(
            512,
            [&](const uint8_t* d, uint32_t n) {
              if (++calls == 7) return false;
              out.append(reinterpret_cast<const char*>(d), n);
              return true;
            },
            mode.inlineBelow);
        EXPECT_LT(produce(writer, 1000), 1000);
        if (finished) {
          EXPECT_FALSE(writer.finish());
        }
      }
      EXPECT_EQ(calls, 7);
      std::string expected;
      for (int i = 0; i < 6; ++i) expected += piece(i);
      EXPECT_EQ(out, expected);
      EXPECT_EQ(threadCountAfterJoin(threads), threads);
    }
  }
}

// A producer that stops early (a render broken off) leaves the destructor to write what it
// handed over; nothing is lost and no thread stays.
TEST(WriteBehind, TheDestructorWritesWhatWasHandedOver) {
  const std::size_t threads = threadCount();
  std::string out;
  {
    platform::WriteBehind writer(
        512, [&](const uint8_t* d, uint32_t n) { out.append(reinterpret_cast<const char*>(d), n); return true; },
        microseconds(0));
    produce(writer, 3);
  }
  EXPECT_EQ(out, piece(0) + piece(1) + piece(2));
  EXPECT_EQ(threadCountAfterJoin(threads), threads);
}

}  // namespace
