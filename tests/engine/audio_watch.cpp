// The allocator and the lock functions of a test program, interposed so that what the audio
// thread does under the audio lock can be counted. With AddressSanitizer the sanitizer owns
// malloc; its allocation hooks see every allocation instead.
#include "tests/engine/audio_watch.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>

#include "platform/audio.h"

namespace {

std::atomic<bool> gOn{false};
std::atomic<pthread_mutex_t*> gAudio{nullptr};
pthread_t gMain;
// The audio lock nesting of this thread (only threads other than the main one count).
thread_local int tlAudioDepth = 0;

std::atomic<uint64_t> gAllocations{0}, gFrees{0}, gOtherLocks{0}, gWindows{0};

bool watched() { return tlAudioDepth > 0 && gOn.load(std::memory_order_relaxed); }
void noteAllocation() {
  if (watched()) gAllocations.fetch_add(1, std::memory_order_relaxed);
}
void noteFree(const volatile void* p) {
  if (p && watched()) gFrees.fetch_add(1, std::memory_order_relaxed);
}
void noteOtherLock() {
  if (watched()) gOtherLocks.fetch_add(1, std::memory_order_relaxed);
}

// The next definition of a function, looked up once. Written without a guarded static, whose
// guard would itself take a lock.
template <typename F>
F next(std::atomic<void*>& slot, const char* name) {
  void* f = slot.load(std::memory_order_acquire);
  if (!f) {
    f = dlsym(RTLD_NEXT, name);
    if (!f) std::abort();
    slot.store(f, std::memory_order_release);
  }
  return reinterpret_cast<F>(f);
}

bool isAudioLock(pthread_mutex_t* m) { return m == gAudio.load(std::memory_order_relaxed) && m != nullptr; }

}  // namespace

namespace audiowatch {

void start() {
  gMain = pthread_self();
  gAudio.store(platform::audioMutex().native_handle());
  gAllocations = gFrees = gOtherLocks = gWindows = 0;
  gOn.store(true);
}

void stop() { gOn.store(false); }

Counts counts() { return {gAllocations.load(), gFrees.load(), gOtherLocks.load(), gWindows.load()}; }

}  // namespace audiowatch

extern "C" {

int pthread_mutex_lock(pthread_mutex_t* m) {
  static std::atomic<void*> real{nullptr};
  auto lock = next<int (*)(pthread_mutex_t*)>(real, "pthread_mutex_lock");
  if (isAudioLock(m) && !pthread_equal(pthread_self(), gMain)) {
    int rc = lock(m);
    if (rc == 0 && gOn.load(std::memory_order_relaxed)) {
      ++tlAudioDepth;
      gWindows.fetch_add(1, std::memory_order_relaxed);
    }
    return rc;
  }
  noteOtherLock();
  return lock(m);
}

int pthread_mutex_unlock(pthread_mutex_t* m) {
  static std::atomic<void*> real{nullptr};
  auto unlock = next<int (*)(pthread_mutex_t*)>(real, "pthread_mutex_unlock");
  if (isAudioLock(m) && tlAudioDepth > 0) --tlAudioDepth;
  return unlock(m);
}

int pthread_mutex_trylock(pthread_mutex_t* m) {
  static std::atomic<void*> real{nullptr};
  noteOtherLock();
  return next<int (*)(pthread_mutex_t*)>(real, "pthread_mutex_trylock")(m);
}

int pthread_mutex_timedlock(pthread_mutex_t* m, const struct timespec* t) {
  static std::atomic<void*> real{nullptr};
  noteOtherLock();
  return next<int (*)(pthread_mutex_t*, const struct timespec*)>(real, "pthread_mutex_timedlock")(m, t);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
  static std::atomic<void*> real{nullptr};
  noteOtherLock();
  return next<int (*)(pthread_rwlock_t*)>(real, "pthread_rwlock_rdlock")(l);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
  static std::atomic<void*> real{nullptr};
  noteOtherLock();
  return next<int (*)(pthread_rwlock_t*)>(real, "pthread_rwlock_wrlock")(l);
}

int pthread_spin_lock(pthread_spinlock_t* l) {
  static std::atomic<void*> real{nullptr};
  noteOtherLock();
  return next<int (*)(pthread_spinlock_t*)>(real, "pthread_spin_lock")(l);
}

}  // extern "C"

#if defined(__SANITIZE_ADDRESS__)

// The sanitizer runtime's interface (GCC ships the runtime without its header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));

namespace {

void mallocHook(const volatile void*, size_t) { noteAllocation(); }
void freeHook(const volatile void* p) { noteFree(p); }

// Installed before main, so that every allocation of the test passes the hooks.
[[maybe_unused]] const int gHooks = __sanitizer_install_malloc_and_free_hooks(mallocHook, freeHook);

}  // namespace

#else

extern "C" {

void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
  noteAllocation();
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  noteAllocation();
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  noteAllocation();
  if (p) noteFree(p);
  return __libc_realloc(p, n);
}
void free(void* p) {
  noteFree(p);
  __libc_free(p);
}
void* memalign(size_t alignment, size_t n) {
  noteAllocation();
  return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
  noteAllocation();
  return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
  noteAllocation();
  void* p = __libc_memalign(alignment, n);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
void* valloc(size_t n) {
  noteAllocation();
  return __libc_memalign(4096, n);
}

}  // extern "C"

#endif
