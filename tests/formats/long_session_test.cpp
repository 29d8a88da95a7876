// A long session: every module of the corpus opened and closed twenty times in one process. The
// peak resident memory stays where the first round left it, the flat heap ends as it began, and
// every opened song keeps the song model's invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/model/flat_heap.h"
#include "engine/model/song.h"
#include "formats/recognize.h"
#include "engine/model/song_invariants.h"

namespace fs = std::filesystem;

namespace {

// Peak resident set in KB (VmHWM), 0 when the kernel does not say.
long peakResidentKb() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  std::fclose(f);
  return kb;
}

std::vector<std::string> corpusFiles() {
  std::vector<std::string> files;
  const fs::path corpus = KORVAN_CORPUS;
  if (!fs::is_directory(corpus)) return files;
  for (const auto& e : fs::recursive_directory_iterator(corpus))
    if (e.is_regular_file() && e.path().extension() != ".md") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer keeps freed memory in quarantine (256 MB of it by default), and resident memory
// grows until the quarantine is full; none keeps the figures meaningful.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=0"; }
#endif

namespace {

TEST(LongSession, TwentyRoundsOfTheCorpusKeepMemoryFlat) {
  const std::vector<std::string> files = corpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus at " << KORVAN_CORPUS;
  setenv("KORVAN_XMS_KB", "65536", 1);
  ASSERT_EQ(heapInit(), kHeapOk);
  invariants::HeapCensus empty, after;
  ASSERT_EQ(invariants::flatHeapFault(&empty), "");
  std::vector<long> peaks;
  int opened = 0;
  for (int round = 0; round < 20; ++round) {
    for (const std::string& path : files) {
      int rc = loadModuleFile(path);
      std::string fault = invariants::songInvariantFault();
      ASSERT_EQ(fault, "") << path << " (open result " << rc << ")";
      opened += rc == 0;
      clearSong();
      ASSERT_EQ(invariants::flatHeapFault(&after), "") << path;
      ASSERT_EQ(after, empty) << path << ": the heap does not end as it began";
    }
    peaks.push_back(peakResidentKb());
  }
  std::string figures;
  for (long kb : peaks) figures += std::to_string(kb) + " ";
  std::printf("files %zu, opened %d, peak resident KB per round: %s\n", files.size(), opened / 20, figures.c_str());
  EXPECT_LE(peaks.back() - peaks.front(), 2048) << figures;
  EXPECT_GT(opened, 0);
  heapShutdown();
}

}  // namespace
