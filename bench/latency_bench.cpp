// Output latency benchmark: how many frames lie queued between a note event and the device, for
// each buffer length the [Sound] BufferFrames key offers, with the SDL back end (on SDL's dummy
// driver, so that no sound card is needed) and with the WAVE back end. A note event changes what
// the next refill mixes; everything already in the two buffers, and in the device's own buffer,
// is heard first. At random moments the program takes the audio lock (as a note event does) and
// counts: frames mixed so far − frames the device has taken + frames the device holds. It prints
// the mean and the worst of them in milliseconds at 44,100 Hz. It never fails.
//
//   latency_bench [seconds per run, default 1.5]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/audio.h"

namespace {

constexpr uint32_t kRate = 44100;

// What the refill routine keeps: how many buffers it has filled.
struct Counter {
  uint64_t refills = 0;
};

// Runs under the audio lock on the back end's thread, as the mixer's routine does.
void refill(void* context) { ++static_cast<Counter*>(context)->refills; }

struct Result {
  bool ran = false;
  double meanMs = 0, worstMs = 0;
  uint32_t deviceFrames = 0;
  int samples = 0;
};

Result measure(const std::string& backEnd, uint32_t frames, double seconds) {
  Result r;
  platform::AudioFormat format;
  format.rate = kRate;
  std::unique_ptr<platform::AudioOutput> out;
  if (platform::openAudioOutput(backEnd, format, out) != 0) return r;
  if (out->setRate(kRate) != 0) return r;
  std::vector<uint8_t> a(frames * format.frameBytes()), b(a.size());
  Counter counter;
  platform::AudioRing ring;
  ring.buffer[0] = a.data();
  ring.buffer[1] = b.data();
  ring.frames = frames;
  ring.refill = &refill;
  ring.context = &counter;
  if (out->start(ring) != 0) return r;
  r.deviceFrames = out->deviceFrames();

  std::mt19937 random(7);
  std::uniform_int_distribution<int> pause(200, 3000);  // microseconds between note events
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  double sum = 0, worst = 0;
  // The first pulls prime both buffers; before them nothing is queued in a meaningful way.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
    uint64_t queued;
    {
      std::lock_guard<std::mutex> lock(platform::audioMutex());
      uint32_t buffer = 0, frame = 0;
      out->position(buffer, frame);
      // Two refills prime the ring; every later one follows a buffer the device has used up.
      uint64_t mixed = counter.refills * frames;
      uint64_t taken = (counter.refills >= 2 ? counter.refills - 2 : 0) * frames + frame;
      queued = mixed - taken + r.deviceFrames;
    }
    double ms = 1000.0 * double(queued) / kRate;
    sum += ms;
    worst = std::max(worst, ms);
    ++r.samples;
  }
  out->stop();
  r.ran = r.samples > 0;
  r.meanMs = r.ran ? sum / r.samples : 0;
  r.worstMs = worst;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 1.5;
  if (seconds <= 0) seconds = 1.5;
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  platform::allowInaudibleSdlDrivers(true);
  std::string wave = "/tmp/korvan-latency-" + std::to_string(getpid()) + ".wav";
  setenv("KORVAN_WAVE_FILE", wave.c_str(), 1);
  std::printf("Frames queued between a note event and the device, at %u Hz\n", kRate);
  std::printf("%-8s %7s %14s %10s %10s %8s\n", "back end", "buffer", "device frames", "mean ms", "worst ms",
              "events");
  bool ok256 = true;
  for (const char* backEnd : {"sdl", "wave"}) {
    for (uint32_t frames : {128u, 256u, 512u, 1024u}) {
      Result r = measure(backEnd, frames, seconds);
      if (!r.ran) {
        std::printf("%-8s %7u   (the back end cannot start here)\n", backEnd, frames);
        continue;
      }
      std::printf("%-8s %7u %14u %10.1f %10.1f %8d\n", backEnd, frames, r.deviceFrames, r.meanMs, r.worstMs,
                  r.samples);
      if (frames == 256 && r.worstMs >= 15.0) ok256 = false;
    }
  }
  std::remove(wave.c_str());
  std::printf("At 256 frames every note event is heard within 15 ms: %s\n", ok256 ? "yes" : "NO");
  return 0;
}
