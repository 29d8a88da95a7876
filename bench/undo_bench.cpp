// Tools and undo benchmark. Loads every corpus module, takes the one with the most tracks, and
// prints the CPU time of the transpose tool over the whole song, of undoing it and of redoing it
// (the best and the median of the rounds), and the bytes the journal keeps for that step and,
// on average, for a step of one typed cell. It never fails.
//
//   undo_bench [rounds]     (default 25; BENCH_ROUNDS also sets it)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editors/editor_state.h"
#include "editors/tools.h"
#include "engine/model/flat_heap.h"
#include "engine/model/song.h"
#include "engine/model/undo_journal.h"
#include "formats/recognize.h"

namespace {

double cpuMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

template <typename F>
double timed(F f) {
  const double start = cpuMicroseconds();
  f();
  return cpuMicroseconds() - start;
}

struct Figures {
  std::vector<double> values;
  void add(double v) { values.push_back(v); }
  double best() const { return *std::min_element(values.begin(), values.end()); }
  double median() {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  }
};

// The module of the corpus with the most tracks, loaded; its path, or "" when there is none.
std::string loadLargest() {
  std::string best;
  int tracks = -1;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(KORVAN_CORPUS, ec)) {
    if (!entry.is_regular_file()) continue;
    if (loadModuleFile(entry.path().string()) != 0) continue;
    if (song.trackCount > tracks) {
      tracks = song.trackCount;
      best = entry.path().string();
    }
  }
  if (!best.empty() && loadModuleFile(best) != 0) best.clear();
  return best;
}

// FNV-1a over every track's cells, to see that undo gives the song back.
uint64_t songHash() {
  uint64_t h = 1469598103934665603ull;
  for (int t = 0; t < song.trackCount; ++t) {
    const auto* p = reinterpret_cast<const uint8_t*>(trackCells(t));
    for (uint32_t i = 0; p && i < kTrackBytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : std::getenv("BENCH_ROUNDS") ? std::atoi(std::getenv("BENCH_ROUNDS")) : 25;
  rounds = std::max(rounds, 1);
  setenv("KORVAN_XMS_KB", "65536", 0);
  if (heapInit() != kHeapOk) {
    std::printf("undo_bench: no flat memory\n");
    return 0;
  }
  const std::string path = loadLargest();
  if (path.empty()) {
    std::printf("undo_bench: no corpus module at %s\n", KORVAN_CORPUS);
    return 0;
  }
  std::printf("module %s: %d channels, %d patterns, %d tracks\n", path.c_str(), song.channelCount,
              song.patternCount, song.trackCount);
  EditorState s;
  refreshCursor(s);
  s.transposeDelta = 1;
  s.activeInstrument = 0;
  Figures tool, undo, redo;
  size_t stepBytes = 0;
  std::string what;
  const uint64_t before = songHash();
  bool restored = true;
  for (int i = 0; i < rounds; ++i) {
    undoClear();
    tool.add(timed([&] { transposeArea(s, ToolArea::song); }));
    stepBytes = undoJournalBytes();
    undo.add(timed([&] { undoLastStep(what); }));
    redo.add(timed([&] { redoLastStep(what); }));
    undoLastStep(what);
    restored = restored && songHash() == before;
  }
  std::printf("transpose over the song: best %.0f us, median %.0f us CPU (target under 5000)\n", tool.best(),
              tool.median());
  std::printf("undo of it:              best %.0f us, median %.0f us CPU (target under 5000)\n", undo.best(),
              undo.median());
  std::printf("undo gave the song back: %s\n", restored ? "yes" : "NO");
  std::printf("redo of it:              best %.0f us, median %.0f us CPU\n", redo.best(), redo.median());
  std::printf("journal bytes of the tool step: %zu (%.1f per changed track of %d)\n", stepBytes,
              double(stepBytes) / std::max<int>(1, song.trackCount), song.trackCount);

  // Typed cells: one step each, as a key in the track editor makes them.
  undoClear();
  const int cells = 1000;
  for (int i = 0; i < cells; ++i) {
    UndoStep step("Note");
    const int track = i % song.trackCount, row = (i * 7) % 64;
    setCell(track, row, 1 + (getCell(track, row).note % 96), -1, -1, -1, -1);
  }
  std::printf("journal bytes per typed-cell step: %.1f (%zu steps kept in %zu bytes; cap %zu)\n",
              double(undoJournalBytes()) / double(std::max<size_t>(undoStepCount(), 1)), undoStepCount(),
              undoJournalBytes(), kUndoDefaultCap);
  const double cellStep = timed([&] {
    UndoStep step("Note");
    setCell(0, 0, 5, -1, -1, -1, -1);
  });
  std::printf("one typed-cell step (snapshot and compare of the whole song): %.0f us CPU\n", cellStep);
  return 0;
}
