// The loop editor's "Smoothen" on a 64,000-byte sample at 8,288 Hz (82 x 82 candidate pairs
// around a loop in the middle): CPU time of one search, the best of several rounds, against the
// 20 ms it may take. Prints the figures; never fails.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

#include "instruments/loop_edit.h"

namespace {

double cpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

}  // namespace

int main() {
  constexpr uint32_t kLength = 64000;
  std::vector<uint8_t> sample(kLength);
  std::mt19937 rng(11);
  for (uint32_t i = 0; i < kLength; ++i) sample[i] = uint8_t(int8_t(40.0 * ((i % 97) / 48.5 - 1.0)) + rng() % 7);
  const char* env = std::getenv("BENCH_ROUNDS");
  int rounds = env ? std::max(1, std::atoi(env)) : 50;
  double best = 1e9, total = 0;
  uint32_t pairs = 0;
  int32_t start = 0;
  uint32_t end = 0;
  for (int r = 0; r < rounds; ++r) {
    start = 20000;
    end = 52000;
    double t0 = cpuMilliseconds();
    pairs = smoothenLoop(sample.data(), kLength, 8288, start, end);
    double t = cpuMilliseconds() - t0;
    best = std::min(best, t);
    total += t;
  }
  std::printf("smoothen: 64000 bytes at 8288 Hz, %u pairs examined, loop %d..%u\n", pairs, start, end);
  std::printf("smoothen: best %.3f ms CPU, mean %.3f ms over %d rounds (limit 20 ms: %s)\n", best, total / rounds,
              rounds, best < 20.0 ? "met" : "MISSED");
  return 0;
}
