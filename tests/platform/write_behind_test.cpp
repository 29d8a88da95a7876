// The writer beside a render: what it writes is what was handed over, in that order, through
// the thread as in place; a failed write stops the writing and the producer; and the thread is
// gone again on every way out.
#include "platform/write_behind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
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

// Pieces made in turns land at their places, whichever thread made them, in the order they were
// made; the bytes written without a gap grow to the whole; a failed write or make stops the
// making (the other thread may finish the piece it was making, but writes nothing more), and no
// thread is left on any way out.
TEST(TakeTurns, PiecesLandAtTheirPlacesAndFailuresStopTheMaking) {
  const std::size_t threads = threadCount();
  struct Case {
    const char* name;
    int failingWrite, failingMake;  // 1-based; 0 for none
    platform::TakeTurns::Result result;
    int threads;
    int pieces = 100;  // a run ends before the helper has begun when it is short
  };
  const Case kCases[] = {{"all written", 0, 0, platform::TakeTurns::kDone, 2},
                         {"the seventh write fails", 7, 0, platform::TakeTurns::kWriteFailed, 2},
                         {"the ninth piece cannot be made", 0, 9, platform::TakeTurns::kMakeFailed, 2},
                         {"all written by one thread", 0, 0, platform::TakeTurns::kDone, 1},
                         {"one thread, the seventh write fails", 7, 0, platform::TakeTurns::kWriteFailed, 1},
                         {"nothing to make", 0, 0, platform::TakeTurns::kDone, 2, 0},
                         {"one piece", 0, 0, platform::TakeTurns::kDone, 2, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::mutex fileMutex;
    std::string file(200 * 500, '\0');
    std::vector<uint64_t> contiguous;
    int made = 0, writes = 0, madeAfterFailure = 0;  // made and madeAfterFailure: by the turn's holder
    std::atomic<bool> failed{false};
    platform::TakeTurns turns(
        512,
        [&](uint8_t* buffer) -> int64_t {
          if (failed) ++madeAfterFailure;
          if (made == c.pieces) return 0;
          if (++made == c.failingMake) return -1;
          const std::string p = piece(made - 1);
          std::memcpy(buffer, p.data(), p.size());
          return int64_t(p.size());
        },
        [&](const uint8_t* data, uint32_t bytes, uint64_t offset) {
          std::lock_guard lock(fileMutex);
          if (++writes == c.failingWrite) {
            failed = true;
            return false;
          }
          file.replace(offset, bytes, reinterpret_cast<const char*>(data), bytes);
          return true;
        },
        [&](uint64_t bytes) { contiguous.push_back(bytes); }, c.threads);
    uint64_t total = 0;
    EXPECT_EQ(turns.run(total), c.result);
    EXPECT_EQ(threadCountAfterJoin(threads), threads);
    EXPECT_LE(madeAfterFailure, 1);
    EXPECT_TRUE(std::is_sorted(contiguous.begin(), contiguous.end()));
    if (c.result == platform::TakeTurns::kDone) {
      std::string expected;
      for (int i = 0; i < c.pieces; ++i) expected += piece(i);
      EXPECT_EQ(total, expected.size());
      EXPECT_EQ(file.substr(0, total), expected);
      EXPECT_EQ(contiguous.empty() ? 0 : contiguous.back(), total);
    } else {
      // Nothing after the failure is written: the file holds at most the pieces made before it.
      EXPECT_LT(writes, 12);
      EXPECT_LT(made, 12);
    }
  }
}

// Two runs at once (the second finds the helper taken and makes its pieces alone) both write
// every piece at its place; the helper is free again for a run after them, and no thread is left.
TEST(TakeTurns, TwoRunsAtOnceBothWriteEverything) {
  struct Run {
    std::string file = std::string(200 * 500, '\0');
    std::mutex fileMutex;
    int made = 0;
    uint64_t total = 0;
    platform::TakeTurns::Result result = platform::TakeTurns::kMakeFailed;
    void go() {
      platform::TakeTurns turns(
          512,
          [this](uint8_t* buffer) -> int64_t {
            if (made == 100) return 0;
            const std::string p = piece(made++);
            std::memcpy(buffer, p.data(), p.size());
            // Slow enough that the two runs overlap.
            std::this_thread::sleep_for(microseconds(20));
            return int64_t(p.size());
          },
          [this](const uint8_t* data, uint32_t bytes, uint64_t offset) {
            std::lock_guard lock(fileMutex);
            file.replace(offset, bytes, reinterpret_cast<const char*>(data), bytes);
            return true;
          },
          [](uint64_t) {});
      result = turns.run(total);
    }
  };
  const std::size_t threads = threadCount();
  std::string expected;
  for (int i = 0; i < 100; ++i) expected += piece(i);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "side by side" : "one after the other");
    Run a, b;
    if (round == 0) {
      std::thread other([&] { b.go(); });
      a.go();
      other.join();
    } else {
      a.go();
      b.go();
    }
    EXPECT_EQ(threadCountAfterJoin(threads), threads);
    for (Run* r : {&a, &b}) {
      EXPECT_EQ(r->result, platform::TakeTurns::kDone);
      EXPECT_EQ(r->total, expected.size());
      EXPECT_EQ(r->file.substr(0, r->total), expected);
    }
  }
}

// The writeback requests cover the file from its start to the last point reached, in order and
// without overlap, whether the thread made them or stop() left them to be made in place; after
// stop (and after the destructor, which stops) no thread is left.
TEST(WritebackHints, RequestsCoverWhatWasReachedInOrder) {
  const std::size_t threads = threadCount();
  std::vector<std::pair<int64_t, int64_t>> ranges;  // only the hints' thread appends until stop()
  auto covered = [&ranges] {
    int64_t end = 0;
    for (const auto& [offset, bytes] : ranges) {
      if (offset != end || bytes <= 0) return int64_t(-1);
      end = offset + bytes;
    }
    return end;
  };
  {
    platform::WritebackHints hints([&](int64_t offset, int64_t bytes) { ranges.emplace_back(offset, bytes); });
    for (int64_t mb = 1; mb <= 50; ++mb) hints.reach(mb << 20);
    hints.reach(10 << 20);  // a point already passed asks for nothing
    hints.stop();
    EXPECT_EQ(covered(), int64_t(50) << 20);
    EXPECT_EQ(threadCountAfterJoin(threads), threads);
    hints.reach(51 << 20);  // in place now
    EXPECT_EQ(covered(), int64_t(51) << 20);
    EXPECT_EQ(threadCount(), threads);
  }
  {
    platform::WritebackHints hints([&](int64_t offset, int64_t bytes) { ranges.emplace_back(offset, bytes); });
    ranges.clear();
    hints.reach(3 << 20);
  }
  EXPECT_EQ(covered(), int64_t(3) << 20);
  EXPECT_EQ(threadCountAfterJoin(threads), threads);
}

}  // namespace
