#pragma once
// Waking the main thread's wait for input from elsewhere: another thread (a MIDI note, a request
// to quit) or a signal handler (a resized terminal, a termination request). The waits of the
// front ends block without a timeout when nothing on the screen moves by itself, so whatever
// changes what the main thread must look at wakes it here.
namespace platform {

// The descriptor the waits watch: readable after wakeMainThread(). Made on the first call, which
// the front ends make on the main thread before any other thread or handler needs it.
int wakeUpDescriptor();
// Async-signal-safe; callable from any thread. Before the descriptor exists it does nothing
// (no wait can be blocking on it yet).
void wakeMainThread();
// Empties the descriptor after a wait, so that the next wait blocks again.
void clearWakeUp();

}  // namespace platform
