// Underrun benchmark: a song of 16 channels, every channel playing, goes through the SDL sound
// device (a real one when there is one, else SDL's dummy driver) for each buffer length the
// [Sound] BufferFrames key offers, while threads spin beside it (as many as the machine has
// processors unless KORVAN_BUSY_THREADS says how many: a machine shared with others is busy
// enough with fewer). It prints the underruns the output counted (pulls that came after the
// device ran dry), the refills mixed, and the longest wait between a key and its sound. It never
// fails.
//
//   underrun_bench [seconds per length, default 600] [buffer lengths, default 128 256 512 1024]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/driver_file.h"
#include "engine/mixer.h"
#include "engine/model/flat_heap.h"
#include "engine/model/song.h"
#include "engine/player.h"
#include "engine/sound_driver.h"
#include "platform/audio.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr int kChannels = 16;

// Sixteen channels, each with its own track and a looping sample, a note every eight rows at
// pitches and volumes that differ from channel to channel.
bool makeSong() {
  if (newSong(kChannels) != kSongOk) return false;
  std::mt19937 rng(7);
  if (allocateInstrumentSample(1, 30000) != kSongOk) return false;
  Instrument& in = instrumentSlot(1);
  for (uint32_t i = 0; i < in.length; ++i) flatPointer(in.sample)[i] = uint8_t(rng());
  in.loopStart = 2000;
  in.loopEnd = in.length;
  in.volume = 64;
  in.c2Rate = 8363;
  for (int c = 0; c < kChannels; ++c) {
    if (c > 0) {
      if (createTrack() != kSongOk) return false;
      song.patternTable[c] = uint16_t(c);
    }
    for (int row = 0; row < 64; row += 8) setCell(c, row, 25 + (c * 5 + row) % 48, 1, 64 - 3 * c, 0, 0);
  }
  setDefaultPanning(1);
  return true;
}

bool loadDevice() {
  const std::string path = "/tmp/korvan_underrun_bench." + std::to_string(getpid()) + ".drv";
  std::vector<uint8_t> image = driverfile::soundDriverImage(kDriverStereo | kDriver16Bit, "sdl", "bench");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  int rc = loadSoundDriver(path.c_str());
  std::remove(path.c_str());
  if (rc != 0) {
    // No device: SDL's dummy driver plays into nothing at the device's pace.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::allowInaudibleSdlDrivers(true);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    rc = loadSoundDriver(path.c_str());
    std::remove(path.c_str());
  }
  if (rc != 0) return false;
  setSampleRate(kRate);
  buildPitchTable(uint16_t(soundSampleRate()));
  setOutputFormat(true, true);
  return true;
}

std::atomic<bool> gSpinning{false};

void spin() {
  volatile uint64_t x = 1;
  while (gSpinning.load(std::memory_order_relaxed)) x = x * 6364136223846793005ull + 1;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 600;
  std::vector<uint32_t> lengths;
  for (int i = 2; i < argc; ++i) lengths.push_back(uint32_t(std::atoi(argv[i])));
  if (lengths.empty()) lengths = {128, 256, 512, 1024};
  setenv("KORVAN_XMS_KB", "8192", 0);
  if (heapInit() != kHeapOk || pitchTableInit(kRate) != kSongOk || !makeSong()) {
    std::printf("underrun_bench: cannot set up the song\n");
    return 0;
  }
  if (!loadDevice()) {
    std::printf("underrun_bench: no SDL audio device, not even the dummy one\n");
    return 0;
  }
  const char* asked = std::getenv("KORVAN_BUSY_THREADS");
  const unsigned busy = asked ? unsigned(std::atoi(asked)) : std::thread::hardware_concurrency();
  gSpinning = true;
  std::vector<std::thread> spinners;
  for (unsigned i = 0; i < busy; ++i) spinners.emplace_back(spin);
  std::printf("16 channels at %u Hz, 16-bit stereo, %.0f s per length, %u busy threads, load %s\n", kRate,
              seconds, busy, [] {
                static char text[64] = "?";
                std::ifstream("/proc/loadavg").getline(text, sizeof text);
                return text;
              }());
  // What a first start would keep on this machine as it is now.
  std::printf("the first start's probe (0.3 s of silence per length) keeps %u frames\n", probeBufferFrames(300));
  std::printf("%8s %10s %10s %10s\n", "frames", "worst ms", "refills", "underruns");
  for (uint32_t frames : lengths) {
    setOutputBufferFrames(frames);
    restartSong();
    if (setPlayback(true) != 0) {
      std::printf("%8u  output does not start\n", frames);
      continue;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const uint64_t underruns = soundUnderruns();
    const uint64_t refills = uint64_t(seconds * kRate / outputBufferFrames());
    setPlayback(false);
    std::printf("%8u %10.1f %10llu %10llu\n", outputBufferFrames(), platform::worstOutputLatencyMs(frames, kRate),
                (unsigned long long)refills, (unsigned long long)underruns);
    std::fflush(stdout);
  }
  gSpinning = false;
  for (std::thread& t : spinners) t.join();
  unloadSoundDriver();
  return 0;
}
