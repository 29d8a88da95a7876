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

}  // namespace platform
