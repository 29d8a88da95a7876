#pragma once
// The monkey: the whole tracker, started as korvan starts, driven through the headless front end
// by random keys (every key and modifier the front ends can deliver, and plain characters), mouse
// presses, drags and releases at random cells, MIDI notes and window-close requests. It runs in a
// child process whose file system is read-only except for a scratch directory, with the sound
// played by the silent driver at a pace the monkey sets, so that a seed always gives the same
// run. After every event the song model's invariants are checked, and that the audio callback
// allocated nothing, freed nothing and took no lock but the audio lock.
#include <cstdint>
#include <string>
#include <vector>

namespace monkey {

struct Options {
  uint64_t seed = 1;
  uint64_t events = 1000;
  // A module copied into the scratch directory and named on the command line; empty for none.
  std::string module;
};

struct Report {
  uint64_t events = 0;  // events given before the run ended
  uint32_t starts = 0;  // times the program started (a confirmed Quit starts it again)
  uint64_t audioCallbacks = 0;  // buffers the audio thread filled (under the allocation watch)
  bool clean = false;   // every event given, every check passed
  bool skipped = false; // the file system could not be made read-only: nothing ran
  std::string failure;  // what went wrong (an invariant, a signal, an exit code)
  std::vector<std::string> lastEvents;  // up to 50, oldest first
  std::vector<std::string> titles;      // window titles seen on the screen
  double seconds = 0;
};

// Runs one seeded monkey in a child process and waits for it.
Report run(const Options& options);

// The seed, the failure and the last events, for a failing test or the benchmark.
std::string describe(const Options& options, const Report& report);

}  // namespace monkey
