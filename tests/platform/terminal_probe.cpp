// A small program on the terminal front end for terminal_front_end_test: draws a few cells, then
// writes the code of every key it reads to the file named by its argument. 'q' ends it normally,
// 'a' aborts it (a crash), 'w' starts a thread that posts an event when the probe gets SIGUSR1 (a dark
// face in the top right corner says it waits, a light one that the event came); anything else is
// recorded.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/async_events.h"
#include "platform/front_end.h"
#include "platform/keyboard.h"
#include "platform/text_screen.h"

namespace {
std::FILE* gOut = nullptr;
// Releases, where the terminal reports them, are recorded as R and the code.
void recordRelease(uint16_t code, uint8_t) {
  if (!gOut) return;
  std::fprintf(gOut, "R%04X\n", code);
  std::fflush(gOut);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  // A test that asks for key releases.
  if (std::getenv("KORVAN_PROBE_RELEASES")) {
    platform::setKeyReleasesWanted(true);
    platform::setKeyReleaseHandler(recordRelease);
  }
  // Only the posting thread takes SIGUSR1, so the signal itself cannot end the main thread's wait.
  sigset_t user;
  sigemptyset(&user);
  sigaddset(&user, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &user, nullptr);
  platform::screenSetMode(132, 34);
  std::string error;
  if (platform::frontEndOpen(platform::FrontEndChoice::terminal, "probe", error) != 0) {
    std::fprintf(stderr, "probe: %s\n", error.c_str());
    return 3;
  }
  const uint8_t frame[] = {0xC9, 0xCD, 0xBB};
  for (int i = 0; i < 3; ++i) platform::screenCellAt(i, 0) = uint16_t(0x1F00 | frame[i]);
  uint8_t block[14];
  for (uint8_t& row : block) row = 0xFF;
  platform::fontSetGlyph(1, 200, block);
  platform::screenCellAt(5, 0) = uint16_t(0x0F00 | 200);  // attribute bit 3: the second set
  platform::screenCellAt(7, 0) = uint16_t(0x4E00 | 0x84);  // yellow on red: a umlaut
  // The title a test asks for, sent with the frame.
  if (const char* title = std::getenv("KORVAN_PROBE_TITLE")) platform::frontEndSetTitle(title);
  platform::presentScreen();
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) return 4;
  gOut = out;
  for (;;) {
    platform::pollInput();
    platform::AsyncEvent posted;
    if (platform::takeAsyncEvent(posted)) {
      platform::screenCellAt(131, 0) = uint16_t(0x0F00 | 0x01);  // U+263A
      platform::presentScreen();
    }
    if (platform::keyQueueEmpty()) {
      platform::waitForInput();
      continue;
    }
    uint16_t code = platform::keyQueuePop();
    if (code == 'q') break;
    if (code == 'a') std::abort();
    if (code == 'w') {
      std::thread([user] {
        int sig = 0;
        sigwait(&user, &sig);
        platform::postAsyncEvent(platform::AsyncEvent{1, 0, 0, 0});
      }).detach();
      platform::screenCellAt(130, 0) = uint16_t(0x0F00 | 0x02);  // U+263B
      platform::presentScreen();
      continue;
    }
    std::fprintf(out, "%04X\n", code);
    std::fflush(out);
  }
  gOut = nullptr;
  std::fclose(out);
  platform::frontEndClose();
  return 0;
}
