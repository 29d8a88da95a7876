#pragma once
// Writing beside the work that makes the data: the producer fills one buffer of a small ring
// while a thread of its own writes the ones filled before, so that a render to a file takes as
// long as the slower of mixing and writing rather than both. The buffers are written whole and
// in the order they were handed over; the first write that fails ends the writing, and the
// producer learns of it when it asks for its next buffer.
//
// Waking a thread costs several microseconds on the waker's side and tens before the other runs
// (more on a virtual machine), so the two sides hand over half the ring at a time, and writes
// that are quicker than a wake-up (the null device) stay on the producer's thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

class WriteBehind {
 public:
  // Called with one buffer at a time; false when the write failed.
  using Write = std::function<bool(const uint8_t* data, uint32_t bytes)>;
  // Writes quicker than this are done in place: a wake-up of the writer would cost more.
  static constexpr std::chrono::microseconds kInlineBelow{10};

  // A ring of buffers of `bufferBytes` each for `write`. Buffers are written in place until one
  // write takes `inlineBelow` or longer; the writer thread takes the buffers after that one (all
  // of them when `inlineBelow` is zero). When no thread can be started, every buffer is written in place, so
  // that the bytes and the errors stay the same.
  WriteBehind(uint32_t bufferBytes, Write write, std::chrono::microseconds inlineBelow = kInlineBelow);
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;
  // Writes what was handed over and ends the thread, as finish() does.
  ~WriteBehind();

  // The buffer to fill next, once the writer is done with what it held before; nullptr when a
  // write has failed.
  uint8_t* buffer();
  // Hands the buffer buffer() gave, its first `bytes` bytes filled, to the writer.
  void submit(uint32_t bytes);
  // Waits until every buffer handed over is written (or a write failed) and ends the thread.
  // True when every write succeeded.
  bool finish();

  // True once the writer thread has taken over the writing.
  bool writesBehind() const { return thread_.joinable(); }

 private:
  static constexpr int kBuffers = 4, kHalf = kBuffers / 2;
  void startThread();
  void writeLoop();

  const uint32_t bufferBytes_;
  Write write_;
  const std::chrono::microseconds inlineBelow_;
  std::unique_ptr<uint8_t[]> data_;
  uint32_t bytes_[kBuffers] = {};
  std::mutex mutex_;
  std::condition_variable changed_;
  int next_ = 0;    // the buffer the writer takes next
  int queued_ = 0;  // buffers handed over and not yet written (the one being written included)
  bool failed_ = false, ending_ = false, inPlaceOnly_ = false, slow_ = false;
  bool producerWaits_ = false, writerWaits_ = false, writerStarted_ = false;
  std::thread thread_;
};

// Two threads, the caller's and a helper started for the run (on a stack kept for the process,
// with both threads' pieces), take turns at making the pieces of a file, and each writes the
// piece it made at its place in the file while the other makes the next. The
// making runs in order, one piece at a time, and passes between the threads with what it keeps
// (the mutex that passes the turn orders it); each piece is written from the cache of the
// processor that made it. A writer thread fed by a ring (WriteBehind) reads every byte from the
// other processor's cache instead, which on disk cost a render up to a sixth of its time more.
class TakeTurns {
 public:
  // Fills `buffer` (bufferBytes) with the next piece: its bytes, 0 when there is no more, -1 when
  // making it failed. Called one at a time, in order, from either thread.
  using Make = std::function<int64_t(uint8_t* buffer)>;
  // Writes a piece at `offset` bytes after the first piece's start; false when that failed.
  using WriteAt = std::function<bool(const uint8_t* data, uint32_t bytes, uint64_t offset)>;
  // Told the bytes written without a gap from the first piece's start, each time they grow
  // (one call at a time).
  using Written = std::function<void(uint64_t bytes)>;

  // `threads` 1 has this thread make and write every piece itself, as when no thread of its own
  // can be started.
  TakeTurns(uint32_t bufferBytes, Make make, WriteAt write, Written written, int threads = 2);
  TakeTurns(const TakeTurns&) = delete;
  TakeTurns& operator=(const TakeTurns&) = delete;

  enum Result { kDone, kMakeFailed, kWriteFailed };
  // Makes and writes pieces until make() says there is no more or fails, or a write fails; then
  // waits for the other thread's last write. After a failure no piece is begun and none is
  // written (the other thread may end the piece it was making). `total` gets
  // the bytes made (all written, when kDone). When no thread can be started, or another run has
  // the helper, this thread makes and writes every piece itself.
  Result run(uint64_t& total);

 private:
  // Makes and writes pieces as the caller's thread or as the helper's.
  void takeTurns(uint8_t* buffer, bool helper);
  // Whether the turn is the helper's (helper) or the caller's (with mutex_ held).
  bool isTurnOf(bool helper) const;
  // Waits until the helper has ended its part of the run.
  void waitForOther();

  const uint32_t bufferBytes_;
  Make make_;
  WriteAt write_;
  Written written_;
  const int threads_;
  std::mutex mutex_;
  std::condition_variable turnPassed_, otherEnded_;
  std::mutex writing_;  // held by the thread whose write is under way
  static constexpr uint64_t kNever = ~uint64_t(0);
  uint64_t turn_ = 0, made_ = 0, contiguous_ = 0;
  uint64_t helperFrom_ = kNever;  // the first turn the helper takes, once it has come
  bool making_ = false;           // a piece is being made
  std::atomic<uint64_t> passes_{0};  // the pieces that have passed the turn on (looked at unlocked)
  uint64_t aheadFrom_ = 0, aheadTo_ = 0;  // a piece written before the one in front of it
  bool stopping_ = false;
  bool otherDone_ = false;  // set as the helper's last step
  Result result_ = kDone;
};

// Asking the system to start writing a file's pages to its disk while the file is still being
// written, so that the sync at its end waits only for the last of them. On a disk the request
// itself costs tens of microseconds a megabyte (the file system places the blocks then), time
// the writer would lose: a thread of its own makes the requests. The requests are hints and
// cannot fail; when no thread can be started they are made in place.
class WritebackHints {
 public:
  // Called with each range to start writing back, in order, together covering the bytes from 0
  // up to the last reach().
  using Start = std::function<void(int64_t offset, int64_t bytes)>;
  explicit WritebackHints(Start start);
  WritebackHints(const WritebackHints&) = delete;
  WritebackHints& operator=(const WritebackHints&) = delete;
  ~WritebackHints();

  // The file is written from its start up to `upTo`: those bytes may be sent on to the disk.
  void reach(int64_t upTo);
  // Makes the requests not yet made and ends the thread; reach() after it makes them in place.
  void stop();

 private:
  void run();

  Start start_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int64_t reached_ = 0, requested_ = 0;
  bool stopping_ = false, inPlace_ = false;
  std::thread thread_;
};

}  // namespace platform
