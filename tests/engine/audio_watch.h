#pragma once
// Watches what the audio thread does while it holds the audio lock, which is where the buffer-fill
// routine (the mixer and the player's tick) runs: every allocation, every free and every lock
// other than the audio lock taken there is counted. A program that links audio_watch.cpp has the
// allocator and the lock functions interposed for that.
#include <cstdint>

namespace audiowatch {

struct Counts {
  uint64_t allocations = 0;
  uint64_t frees = 0;
  uint64_t otherLocks = 0;   // mutexes other than the audio lock, rwlocks, spin locks, waits
  uint64_t audioWindows = 0; // times a thread other than the watching one took the audio lock
};

// Starts counting afresh; the calling thread is the main program, whose own use of the audio
// lock is not counted.
void start();
void stop();
Counts counts();

}  // namespace audiowatch
