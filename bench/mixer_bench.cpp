// Mixer benchmark. For 4, 8 and 16 active looping voices (of 16 channels) in each output format
// it prints the realtime factor and, counted by callgrind, the instructions each active voice
// costs per output frame: (instructions with V voices − instructions with none) ÷ (V × frames).
// Run it plainly; it starts itself under `valgrind --tool=callgrind` for the counts, which then
// do not depend on the machine. It never fails: without valgrind the counts are left out.
//
//   mixer_bench               everything
//   mixer_bench --count V F N mix N frames of V voices in format F with only that counted
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
// Without valgrind's headers the counted run cannot start; the counts are then left out.
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/model/flat_heap.h"
#include "engine/mixer.h"
#include "engine/player.h"
#include "engine/model/song.h"

extern char** environ;

namespace {

constexpr const char* kFormatNames[4] = {"8-bit mono", "8-bit stereo", "16-bit mono", "16-bit stereo"};

bool setUp(int voices, int format) {
  setenv("KORVAN_XMS_KB", "8192", 0);
  if (heapInit() != kHeapOk || pitchTableInit(44100) != kSongOk) return false;
  if (newSong(16) != kSongOk) return false;
  std::mt19937 rng(7);
  if (allocateInstrumentSample(1, 20000) != kSongOk) return false;
  Instrument& in = instrumentSlot(1);
  for (uint32_t i = 0; i < in.length; ++i) flatPointer(in.sample)[i] = uint8_t(rng());
  in.loopStart = 1000;
  in.loopEnd = in.length;
  in.volume = 64;
  in.c2Rate = 8363;
  for (int c = 0; c < voices; ++c) setCell(0, 0, 37 + c, 1, 65 - 2 * c, 0, 0);
  // Every channel names track 0, so the one row holds notes for the first `voices` channels only
  // when each channel has its own track.
  song.patternTable[0] = 0;
  for (int c = 1; c < 16; ++c) {
    if (createTrack() != kSongOk) return false;
    song.patternTable[c] = uint16_t(c);
    if (c < voices) setCell(c, 0, 37 + c, 1, 65 - 2 * c, 0, 0);
  }
  if (voices == 0) setCell(0, 0, 0, 0, 0, 0, 0);
  setDefaultPanning(1);
  restartSong();
  selectOutputStage(format & 1, format & 2);
  return true;
}

void mix(uint32_t frames) {
  static uint8_t buffer[kBufferFrames * 4];
  while (frames > 0) {
    uint32_t n = std::min<uint32_t>(frames, kBufferFrames);
    mixFrames(buffer, n);
    frames -= n;
  }
}

int countMode(int voices, int format, uint32_t frames) {
  if (!setUp(voices, format)) return 1;
  mix(kBufferFrames);  // the first row, so that the voices are running
  CALLGRIND_START_INSTRUMENTATION;
  mix(frames);
  CALLGRIND_STOP_INSTRUMENTATION;
  return 0;
}

// Runs this program under callgrind in count mode; the instruction total of the counted part.
long long countInstructions(int voices, int format, uint32_t frames) {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return -1;
  self[n] = 0;
  std::string out = "/tmp/korvan_mixer_bench." + std::to_string(getpid()) + ".cg";
  std::string outArg = "--callgrind-out-file=" + out;
  std::string v = std::to_string(voices), f = std::to_string(format), fr = std::to_string(frames);
  const char* argv[] = {"valgrind", "--tool=callgrind", "--instr-atstart=no", outArg.c_str(), "-q",
                        self, "--count", v.c_str(), f.c_str(), fr.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, "valgrind", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  std::ifstream in(out);
  std::string line;
  long long total = -1;
  while (std::getline(in, line)) {
    if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0) total = std::atoll(line.c_str() + line.find(':') + 1);
  }
  unlink(out.c_str());
  return total;
}

double realtimeFactor(int voices, int format) {
  if (!setUp(voices, format)) return 0;
  const uint32_t frames = 44100 * 20;
  auto t0 = std::chrono::steady_clock::now();
  mix(frames);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  heapShutdown();
  return seconds > 0 ? (frames / 44100.0) / seconds : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--count") == 0)
    return countMode(std::atoi(argv[2]), std::atoi(argv[3]), uint32_t(std::atol(argv[4])));

  const uint32_t countedFrames = 32 * kBufferFrames;
  const int voiceCounts[3] = {4, 8, 16};
  std::printf("mixer benchmark, 44,100 Hz, 16 channels, looping voices\n");
  std::printf("%-14s %6s %14s %14s %12s\n", "format", "voices", "instr/voice/fr", "fixed instr/fr",
              "realtime x");
  bool counted = true;
  for (int format = 0; format < 4; ++format) {
    long long base = counted ? countInstructions(0, format, countedFrames) : -1;
    if (base < 0) counted = false;
    for (int voices : voiceCounts) {
      double factor = realtimeFactor(voices, format);
      if (counted) {
        long long total = countInstructions(voices, format, countedFrames);
        double perVoice = double(total - base) / (double(voices) * countedFrames);
        std::printf("%-14s %6d %14.2f %14.2f %12.0f\n", kFormatNames[format], voices, perVoice,
                    double(base) / countedFrames, factor);
      } else {
        std::printf("%-14s %6d %14s %14s %12.0f\n", kFormatNames[format], voices, "-", "-", factor);
      }
    }
  }
  if (!counted) std::printf("(valgrind not found: no instruction counts)\n");
  std::printf("target: at most 8 instructions per active voice per frame\n");
  return 0;
}
