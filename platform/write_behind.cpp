#include "platform/write_behind.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>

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

// While one is in scope, the threads started leave the signals a user sends to the thread that
// started them, whose handlers (removing the temporary files) then run between its own steps as
// they did without the helper.
class QuietSignals {
 public:
  QuietSignals() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&blocked, s);
    pthread_sigmask(SIG_BLOCK, &blocked, &old_);
  }
  ~QuietSignals() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  QuietSignals(const QuietSignals&) = delete;
  QuietSignals& operator=(const QuietSignals&) = delete;

 private:
  sigset_t old_;
};

// A thread for `body` that leaves the user's signals to its starter (QuietSignals). False when no
// thread can be had.
template <class Body>
bool startQuietThread(std::thread& thread, Body body) {
  QuietSignals quiet;
  try {
    thread = std::thread(body);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

// A new thread starts on its creator's processor, where it runs only when the creator waits,
// and the creator of a render mostly does not. The processors this thread may use (`allowed`)
// and those of them other than the one it runs on (`others`); false when there are no others.
bool otherProcessors(cpu_set_t& allowed, cpu_set_t& others) {
  const int cpu = sched_getcpu();
  if (cpu < 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !CPU_ISSET(cpu, &allowed) ||
      CPU_COUNT(&allowed) < 2)
    return false;
  others = allowed;
  CPU_CLR(cpu, &others);
  return true;
}

// A thread that does little (the writeback hints, the writer of a stream) is kept off its
// creator's processor for good.
void keepOffThisProcessor(std::thread& thread) {
  cpu_set_t allowed, others;
  if (otherProcessors(allowed, others)) pthread_setaffinity_np(thread.native_handle(), sizeof others, &others);
}

}  // namespace

void WriteBehind::startThread() {
  // No thread to be had: the writing stays in place.
  if (startQuietThread(thread_, [this] { writeLoop(); }))
    keepOffThisProcessor(thread_);
  else
    inPlaceOnly_ = true;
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

// (Looking on for the helper's end for a while before sleeping, as the writes' turn does, made
// no difference on tmpfs and cost a render to disk up to a fifth: the looking on takes a
// processor the disk's own work may want.)
void TakeTurns::waitForOther() {
  std::unique_lock lock(mutex_);
  otherEnded_.wait(lock, [this] { return otherDone_; });
}

namespace {

// The two threads' pieces and the helper's stack, made by the first run and kept for the
// process, and the helper thread of each run. Given back after every run, the stack and the
// helper's piece went while the caller finished its file, and each of those calls stopped the
// caller's processor as well (the page tables of every thread of the process change); the thread
// itself ends on its own once its part is done, so that the process need not wake it to end.
// Never destroyed: a helper may still be ending on its stack when the process ends.
class TurnHelper {
 public:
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
  // helper; `fresh` (where given) tells a piece just allocated, whose pages are not touched yet.
  uint8_t* piece(int which, uint32_t bytes, bool* fresh = nullptr) {
    const bool allocate = pieceBytes_[which] < bytes;
    if (fresh) *fresh = allocate;
    if (allocate) {
      pieces_[which].reset(new uint8_t[bytes]);
      pieceBytes_[which] = bytes;
    }
    return pieces_[which].get();
  }
  // Starts the helper thread of a run with `job`; false when no thread can be had.
  bool start(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    // The last run's thread ended long ago (it told its end before that run ended): its stack
    // is free again.
    if (running_) pthread_join(thread_, nullptr);
    running_ = false;
    if (!stack_) {
      void* p = ::mmap(nullptr, kStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
      if (p == MAP_FAILED) return false;
      ::mprotect(p, kGuardBytes, PROT_NONE);  // a stack that overflows stops at its guard
      stack_ = static_cast<uint8_t*>(p);
    }
    job_ = std::move(job);
    state_.store(kPending);
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    pthread_attr_setstack(&attr, stack_ + kGuardBytes, kStackBytes - kGuardBytes);
    // The helper starts on the creator's other processors (see otherProcessors), and once
    // there it leaves its placing to the system again.
    cpu_set_t others;
    placed_ = otherProcessors(allowed_, others);
    if (placed_) pthread_attr_setaffinity_np(&attr, sizeof others, &others);
    {
      QuietSignals quiet;
      running_ = pthread_create(&thread_, &attr, &TurnHelper::body, this) == 0;
    }
    pthread_attr_destroy(&attr);
    return running_;
  }
  // Takes back the job of start() if the thread has not begun it; false once it has.
  bool withdraw() {
    int pending = kPending;
    return state_.compare_exchange_strong(pending, kWithdrawn);
  }

 private:
  static constexpr std::size_t kStackBytes = std::size_t(1) << 20, kGuardBytes = 4096;
  enum { kPending, kBegun, kWithdrawn };

  static void* body(void* self) {
    auto* helper = static_cast<TurnHelper*>(self);
    if (helper->placed_) sched_setaffinity(0, sizeof helper->allowed_, &helper->allowed_);
    int pending = kPending;
    if (helper->state_.compare_exchange_strong(pending, kBegun)) helper->job_();
    return nullptr;
  }

  std::mutex mutex_;
  bool taken_ = false, running_ = false, placed_ = false;
  pthread_t thread_{};
  cpu_set_t allowed_{};
  uint8_t* stack_ = nullptr;
  std::function<void()> job_;  // the running thread's; replaced only after it is joined
  std::atomic<int> state_{kPending};
  std::unique_ptr<uint8_t[]> pieces_[2];
  uint32_t pieceBytes_[2] = {0, 0};
};

}  // namespace

TakeTurns::Result TakeTurns::run(uint64_t& total) {
  TurnHelper& helper = TurnHelper::get();
  if (threads_ > 1 && helper.take()) {
    bool touch = false;
    uint8_t* mine = helper.piece(0, bufferBytes_);
    uint8_t* theirs = helper.piece(1, bufferBytes_, &touch);
    if (helper.start([this, theirs, touch] {
          // A new piece's pages are touched while the caller makes the first piece, not in this
          // thread's first turn, where the caller's first write would wait for them.
          if (touch) std::memset(theirs, 0, bufferBytes_);
          takeTurns(theirs, true);
          // The last step here: the caller may end the run (and this object) once it is told.
          std::lock_guard lock(mutex_);
          otherDone_ = true;
          otherEnded_.notify_all();
        })) {
      takeTurns(mine, false);
      // A short run can end before the helper has begun its part: then it is not waited for.
      if (!helper.withdraw()) waitForOther();
      helper.give();
      total = made_;
      return result_;
    }
    helper.give();
  }
  std::unique_ptr<uint8_t[]> mine(new uint8_t[bufferBytes_]);
  takeTurns(mine.get(), false);
  total = made_;
  return result_;
}

bool TakeTurns::isTurnOf(bool helper) const {
  if (helperFrom_ == kNever || turn_ < helperFrom_) return !helper;
  return ((turn_ - helperFrom_) % 2 == 0) == helper;
}

void TakeTurns::takeTurns(uint8_t* buffer, bool helper) {
  for (;;) {
    // The caller makes the pieces alone until the helper comes (a new thread needs a while to
    // start, and its first piece meets cold caches); from then on the two make them in turn, the
    // helper beginning with the next piece nobody is making yet. (Given to whichever thread came
    // for it first, the next piece mostly went to the thread that had just written, before the
    // other, asleep, was woken.)
    uint64_t offset = 0;
    {
      std::unique_lock lock(mutex_);
      const bool first = helper && helperFrom_ == kNever;
      if (first) helperFrom_ = making_ ? turn_ + 1 : turn_;
      if (first && !isTurnOf(helper) && !stopping_) {
        // The helper's first turn comes within a piece's making: it looks on for it rather than
        // sleep, as a thread woken through the hypervisor comes late. (Looking on for every turn
        // slowed the making down: the two processors may share one core.)
        const uint64_t seen = passes_.load(std::memory_order_relaxed);
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
        for (int i = 0; passes_.load(std::memory_order_acquire) == seen; ++i) {
          if (i % 64 == 63 && std::chrono::steady_clock::now() > until) break;
#if defined(__x86_64__) || defined(__i386__)
          __builtin_ia32_pause();
#endif
        }
        lock.lock();
      }
      turnPassed_.wait(lock, [&] { return isTurnOf(helper) || stopping_; });
      if (stopping_) return;
      offset = made_;
      making_ = true;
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
      making_ = false;
      passes_.fetch_add(1, std::memory_order_release);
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
    if (!inPlace_ && !thread_.joinable() && !stopping_) {
      if (startQuietThread(thread_, [this] { run(); }))
        keepOffThisProcessor(thread_);
      else
        inPlace_ = true;
    }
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
