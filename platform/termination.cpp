#include "platform/termination.h"

#include <csignal>
#include <cstring>

#include "platform/front_end.h"
#include "platform/wake_up.h"

namespace platform {

namespace {

volatile sig_atomic_t gPendingSignal = 0;
TerminationHandler gHandler = nullptr;

void onTermination(int sig) {
  if (gPendingSignal == 0) gPendingSignal = sig;
  // The signal may have been delivered to another thread, leaving the main one asleep.
  wakeMainThread();
}

void setDisposition(void (*handler)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = handler;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace

void watchTermination(TerminationHandler handler) {
  gHandler = handler;
  setDisposition(handler ? onTermination : SIG_DFL);
}

bool terminationWatched() { return gHandler != nullptr; }

void handlePendingTermination() {
  int sig = gPendingSignal;
  if (sig == 0 || !gHandler) return;
  TerminationHandler handler = gHandler;
  gHandler = nullptr;  // once only, even if the handler waits for input itself
  handler(sig);
  // The terminal is put back before the program ends the way the signal ends it.
  frontEndClose();
  setDisposition(SIG_DFL);
  raise(sig);
}

}  // namespace platform
