#include "platform/write_behind.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <cstring>
#include <system_error>

namespace platform {

WriteBehind::WriteBehind(uint32_t bufferBytes, Write write, std::chrono::microseconds inlineBelow)
    : bufferBytes_(bufferBytes), write_(std::move(write)), inlineBelow_(inlineBelow),
      data_(new uint8_t[std::size_t(bufferBytes) * kBuffers]) {
  if (inlineBelow_.count() <= 0) startThread();
}

WriteBehind::~WriteBehind() { finish(); }

namespace {

// A thread for `body` that leaves the signals a user sends to the thread that started it, whose
// handlers (removing the temporary files) then run between its own steps as they did without
// the helper. False when no thread can be had.
template <class Body>
bool startQuietThread(std::thread& thread, Body body) {
  sigset_t blocked, old;
  sigemptyset(&blocked);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&blocked, s);
  pthread_sigmask(SIG_BLOCK, &blocked, &old);
  bool started = true;
  try {
    thread = std::thread(body);
  } catch (const std::system_error&) {
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return started;
}

}  // namespace

void WriteBehind::startThread() {
  // No thread to be had: the writing stays in place.
  if (!startQuietThread(thread_, [this] { writeLoop(); })) inPlaceOnly_ = true;
}

uint8_t* WriteBehind::buffer() {
  if (!thread_.joinable()) return failed_ ? nullptr : data_.get();
  std::unique_lock lock(mutex_);
  if (queued_ == kBuffers) {
    // Woken when half the ring is free, not one buffer: a wake-up then pays for several.
    producerWaits_ = true;
    changed_.wait(lock, [this] { return failed_ || queued_ <= kHalf; });
    producerWaits_ = false;
  }
  if (failed_) return nullptr;
  return data_.get() + std::size_t((next_ + queued_) % kBuffers) * bufferBytes_;
}

void WriteBehind::submit(uint32_t bytes) {
  // A slow write hands the next buffer to the thread; the last one never starts it.
  if (!thread_.joinable() && slow_ && !inPlaceOnly_) startThread();
  if (!thread_.joinable()) {
    if (failed_) return;
    const auto start = std::chrono::steady_clock::now();
    failed_ = !write_(data_.get(), bytes);
    slow_ = std::chrono::steady_clock::now() - start >= inlineBelow_;
    return;
  }
  std::lock_guard lock(mutex_);
  bytes_[(next_ + queued_) % kBuffers] = bytes;
  ++queued_;
  // The first buffer starts the writer at once; after that it is woken for half a ring.
  if (writerWaits_ && (queued_ >= kHalf || !writerStarted_)) changed_.notify_all();
}

bool WriteBehind::finish() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
      changed_.notify_all();
    }
    thread_.join();
  }
  return !failed_;
}

void WriteBehind::writeLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queued_ == 0) {
      writerWaits_ = true;
      changed_.wait(lock, [this] { return ending_ || queued_ >= (writerStarted_ ? kHalf : 1); });
      writerWaits_ = false;
      if (queued_ == 0) return;
    }
    writerStarted_ = true;
    const uint8_t* data = data_.get() + std::size_t(next_) * bufferBytes_;
    const uint32_t bytes = bytes_[next_];
    lock.unlock();
    const bool ok = write_(data, bytes);
    lock.lock();
    next_ = (next_ + 1) % kBuffers;
    --queued_;
    failed_ = !ok;
    if (producerWaits_ && (failed_ || queued_ <= kHalf)) changed_.notify_all();
    if (failed_) return;  // what is queued after a failed write is never written
  }
}

namespace {

// The two threads' writes go one at a time, the later one spinning for a while on the earlier's
// end before it blocks: the file system takes writes to one file one at a time anyway, and a
// writer waiting there soon sleeps and is woken through the hypervisor. That cost a render to
// tmpfs a sixth of its time (APATHY 16.1 -> 13.5 ms, medians of 15; on disk the same or a little
// less). A write of a piece takes tens of microseconds; the spin gives up after 200.
class WritingTurn {
 public:
  explicit WritingTurn(std::mutex& m) : m_(m) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
    while (!m_.try_lock()) {
      if (std::chrono::steady_clock::now() > until) {
        m_.lock();
        return;
      }
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
  }
  ~WritingTurn() { m_.unlock(); }
  WritingTurn(const WritingTurn&) = delete;
  WritingTurn& operator=(const WritingTurn&) = delete;

 private:
  std::mutex& m_;
};

}  // namespace

TakeTurns::TakeTurns(uint32_t bufferBytes, Make make, WriteAt write, Written written, int threads)
    : bufferBytes_(bufferBytes), make_(std::move(make)), write_(std::move(write)), written_(std::move(written)),
      threads_(threads) {}

// The other thread's end comes within about a write's time, and a thread that sleeps for it is
// woken through the hypervisor, which can cost as much again: the caller looks on for a while
// before it sleeps. (Looking on while the other thread makes a piece, on the other hand, slowed
// the making down: the two processors may share one core.)
void TakeTurns::waitForOther() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
  for (int i = 0; !otherDone_.load(std::memory_order_acquire); ++i) {
    if (i % 64 == 63 && std::chrono::steady_clock::now() > until) break;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  std::unique_lock lock(mutex_);
  otherEnded_.wait(lock, [this] { return otherDone_.load(); });
}

namespace {

// The thread that takes turns with the callers of TakeTurns::run, and the two threads' pieces,
// made by the first run and kept for the process. A thread started and ended for each run gave
// back its stack and its piece while the caller finished the file, and each of those calls
// stopped the caller's processor as well (the page tables of every thread of the process
// change). Never destroyed: the thread waits on it until the process ends.
class TurnHelper {
 public:
  // A new thread starts on its creator's processor, where it runs only when the creator waits
  // (the creator of a render mostly does not): the helper is sent to the creator's other
  // processors before it first runs, and once there it leaves its placing to the system again.
  static void startElsewhere(std::thread& thread, const cpu_set_t& allowed) {
    const int cpu = sched_getcpu();
    if (cpu < 0 || !CPU_ISSET(cpu, &allowed) || CPU_COUNT(&allowed) < 2) return;
    cpu_set_t others = allowed;
    CPU_CLR(cpu, &others);
    pthread_setaffinity_np(thread.native_handle(), sizeof others, &others);
  }

  static TurnHelper& get() {
    static TurnHelper* helper = new TurnHelper;
    return *helper;
  }
  // Takes the helper and its pieces for one run; false while another run has them.
  bool take() {
    std::lock_guard lock(mutex_);
    if (taken_) return false;
    taken_ = true;
    return true;
  }
  void give() {
    std::lock_guard lock(mutex_);
    taken_ = false;
  }
  // Piece `which` (0 the caller's, 1 the helper's) of at least `bytes`, for the run that took the
  // helper; `fresh` tells a piece just allocated, whose pages are not touched yet.
  uint8_t* piece(int which, uint32_t bytes, bool& fresh) {
    fresh = pieceBytes_[which] < bytes;
    if (fresh) {
      pieces_[which].reset(new uint8_t[bytes]);
      pieceBytes_[which] = bytes;
    }
    return pieces_[which].get();
  }
  // Runs `job` on the helper's thread, started on the first call; false when no thread can be had.
  bool start(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    if (!started_) {
      std::thread thread;
      cpu_set_t allowed;
      const bool placed = sched_getaffinity(0, sizeof allowed, &allowed) == 0;
      if (!startQuietThread(thread, [this, placed, allowed] {
            if (placed) sched_setaffinity(0, sizeof allowed, &allowed);
            serve();
          }))
        return false;
      if (placed) startElsewhere(thread, allowed);
      thread.detach();
      started_ = true;
    }
    job_ = std::move(job);
    jobCame_.notify_one();
    return true;
  }

 private:
  void serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      jobCame_.wait(lock, [this] { return bool(job_); });
      std::function<void()> job = std::move(job_);
      job_ = nullptr;
      lock.unlock();
      job();
      job = nullptr;
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable jobCame_;
  std::function<void()> job_;
  bool started_ = false, taken_ = false;
  std::unique_ptr<uint8_t[]> pieces_[2];
  uint32_t pieceBytes_[2] = {0, 0};
};

}  // namespace

TakeTurns::Result TakeTurns::run(uint64_t& total) {
  TurnHelper& helper = TurnHelper::get();
  if (threads_ > 1 && helper.take()) {
    bool ignored = false, touch = false;
    uint8_t* mine = helper.piece(0, bufferBytes_, ignored);
    uint8_t* theirs = helper.piece(1, bufferBytes_, touch);
    if (helper.start([this, theirs, touch] {
          // A new piece's pages are touched while the caller makes the first piece, not in this
          // thread's first turn, where the caller's first write would wait for them.
          if (touch) std::memset(theirs, 0, bufferBytes_);
          takeTurns(theirs, 1, 2);
          // The last step here: the caller may end the run (and this object) once it is told.
          std::lock_guard lock(mutex_);
          otherDone_ = true;
          otherEnded_.notify_all();
        })) {
      takeTurns(mine, 0, 2);
      waitForOther();
      helper.give();
      total = made_;
      return result_;
    }
    helper.give();
  }
  std::unique_ptr<uint8_t[]> mine(new uint8_t[bufferBytes_]);
  takeTurns(mine.get(), 0, 1);
  total = made_;
  return result_;
}

void TakeTurns::takeTurns(uint8_t* buffer, uint64_t first, uint64_t stride) {
  for (uint64_t turn = first;; turn += stride) {
    // The pieces are made by the two threads in turn. (Given to whichever thread came for it
    // first, the next piece mostly went to the thread that had just written, before the other,
    // asleep, was woken.)
    uint64_t offset = 0;
    {
      std::unique_lock lock(mutex_);
      turnPassed_.wait(lock, [&] { return turn_ == turn || stopping_; });
      if (stopping_) return;
      offset = made_;
    }
    const int64_t bytes = make_(buffer);
    {
      std::lock_guard lock(mutex_);
      if (bytes <= 0) {
        if (bytes < 0) result_ = kMakeFailed;
        stopping_ = true;
      } else if (!stopping_) {  // else a write failed while this piece was made: it stays unwritten
        made_ += uint64_t(bytes);
        ++turn_;
      }
      turnPassed_.notify_all();
      if (stopping_) return;
    }
    bool ok;
    {
      WritingTurn turn(writing_);
      ok = write_(buffer, uint32_t(bytes), offset);
    }
    std::lock_guard lock(mutex_);
    if (!ok) {
      if (result_ == kDone) result_ = kWriteFailed;
      stopping_ = true;
      turnPassed_.notify_all();
      return;
    }
    // With two threads at most one piece is written ahead of the one before it.
    if (offset == contiguous_) {
      contiguous_ = offset + uint64_t(bytes);
      if (aheadTo_ > aheadFrom_ && aheadFrom_ == contiguous_) contiguous_ = aheadTo_;
      aheadFrom_ = aheadTo_ = 0;
      written_(contiguous_);
    } else {
      aheadFrom_ = offset;
      aheadTo_ = offset + uint64_t(bytes);
    }
  }
}

WritebackHints::WritebackHints(Start start) : start_(std::move(start)) {}

WritebackHints::~WritebackHints() { stop(); }

void WritebackHints::reach(int64_t upTo) {
  {
    std::lock_guard lock(mutex_);
    if (upTo <= reached_) return;
    reached_ = upTo;
    if (!inPlace_ && !thread_.joinable() && !stopping_ &&
        !startQuietThread(thread_, [this] { run(); }))
      inPlace_ = true;
    if (!inPlace_ && !stopping_) {
      changed_.notify_one();
      return;
    }
  }
  // In place: no thread, or after stop().
  start_(requested_, upTo - requested_);
  requested_ = upTo;
}

void WritebackHints::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_one();
  }
  if (thread_.joinable()) thread_.join();
}

void WritebackHints::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || reached_ > requested_; });
    if (reached_ > requested_) {
      const int64_t from = requested_, to = reached_;
      lock.unlock();
      start_(from, to - from);
      lock.lock();
      requested_ = to;
    } else if (stopping_) {
      return;
    }
  }
}

}  // namespace platform
