// The editing screen's cost per key: CPU time of one track-editor key with the redraw of the
// whole screen, over 10,000 keys through the headless front end (the screen's own loop with its
// event context), and the bytes the terminal front end writes per key on a pseudo-terminal (only
// changed cells go out). The keys are typing: 32 notes down a track, then 32 rows back up.
// Prints figures; never fails.
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "editors/editing_screen.h"
#include "editors/editor_keys.h"
#include "editors/track_editor.h"
#include "engine/model/flat_heap.h"
#include "engine/model/song.h"
#include "platform/front_end.h"
#include "platform/keyboard.h"
#include "ui/screen.h"

namespace {

constexpr int kKeys = 10000;

uint16_t keyNumber(int i) {
  static const char kNotes[] = "yxcvbnmasdfghjqw";
  const int k = i % 64;
  return k < 32 ? uint16_t(kNotes[k % 16]) : platform::key::kUp;
}

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

bool prepareSong() {
  setenv("KORVAN_XMS_KB", "16384", 0);
  if (heapInit() != kHeapOk || newSong(4) != kSongOk) return false;
  resetEditorState(editorState);
  return newTrack(editorState, kWholePattern) == 0;
}

// Headless: the idle handler gives the next key whenever the screen waits.
int gGiven = 0;
void giveKey(void*) {
  platform::keyQueuePush(gGiven < kKeys ? keyNumber(gGiven) : editkey::kF4);
  ++gGiven;
}

void headlessRun() {
  setTextMode(34);
  platform::headlessSetIdleHandler(&giveKey, nullptr);
  const double start = cpuSeconds();
  runEditingScreen(editorState);
  const double seconds = cpuSeconds() - start;
  platform::headlessSetIdleHandler(nullptr, nullptr);
  std::printf("headless: %d keys, %.4f ms CPU per key (target below 0.2 ms)\n", kKeys,
              seconds * 1000.0 / kKeys);
}

// Terminal: a child draws on a pseudo-terminal, key by key as the screen's loop does, and the
// parent counts what arrives. The pipe says when the set-up is done and when the keys are.
void terminalChild(int signal) {
  setenv("TERM", "xterm-256color", 1);
  setTextMode(34);
  std::string error;
  if (platform::frontEndOpen(platform::FrontEndChoice::terminal, "bench", error) != 0) _exit(3);
  drawEditingScreen(editorState);
  platform::presentScreen();
  const int keys = 2000;
  if (write(signal, "r", 1) != 1) _exit(4);
  sleep(1);  // the parent drains the set-up
  for (int i = 0; i < keys; ++i) {
    dispatchEditorKey(editorState, keyNumber(i));
    drawEditingScreen(editorState);
    platform::presentScreen();
  }
  sleep(1);
  if (write(signal, "d", 1) != 1) _exit(4);
  sleep(1);
  platform::frontEndClose();
  _exit(0);
}

void terminalRun() {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return;
  int master = -1;
  winsize size{34, 132, 0, 0};
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) {
    std::printf("terminal: no pseudo-terminal\n");
    return;
  }
  if (child == 0) {
    close(pipeEnds[0]);
    terminalChild(pipeEnds[1]);
  }
  close(pipeEnds[1]);
  long counted = 0;
  int phase = 0;  // 0 set-up, 1 keys, 2 done
  char buffer[65536];
  for (;;) {
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(master, &fds);
    if (phase < 2) FD_SET(pipeEnds[0], &fds);
    timeval wait{0, 200000};
    const int n = select(std::max(master, pipeEnds[0]) + 1, &fds, nullptr, nullptr, &wait);
    if (n < 0) break;
    if (FD_ISSET(master, &fds)) {
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) break;
      if (phase == 1) counted += got;
    }
    if (phase < 2 && FD_ISSET(pipeEnds[0], &fds)) {
      char c = 0;
      if (read(pipeEnds[0], &c, 1) == 1) phase = c == 'r' ? 1 : 2;
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::printf("terminal: the front end did not run (status %d)\n", status);
    return;
  }
  std::printf("terminal: %.0f bytes written per key (a whole screen is about 30000 bytes)\n", double(counted) / 2000);
}

}  // namespace

int main() {
  if (!prepareSong()) {
    std::printf("no song\n");
    return 0;
  }
  headlessRun();
  resetEditorState(editorState);
  terminalRun();
  return 0;
}
