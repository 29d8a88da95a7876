#pragma once
// Hang-up and termination requests (SIGHUP when the terminal goes away, SIGTERM from the system
// or the user) handled by the program itself: the signal handler only notes the signal, and the
// program's handler runs later in the main thread, from the next wait for input, where the song
// in memory is whole and files may be written.
namespace platform {

// Called with the signal number; it may save what must not be lost. When it returns, the program
// ends as the signal would have ended it.
using TerminationHandler = void (*)(int signal);

// Installs the signal handlers (once) and sets the handler; nullptr puts back the default
// handling of both signals.
void watchTermination(TerminationHandler handler);
bool terminationWatched();

// Runs the handler when a signal has arrived, then ends the program; does nothing otherwise.
// Called by every wait for input (front_end.cpp).
void handlePendingTermination();

}  // namespace platform
