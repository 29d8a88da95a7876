// The monkey over the whole program: seeded runs from the desktop with a module loaded, each
// event followed by the song model's checks. KORVAN_MONKEY_SEED runs that one seed instead of the
// table, KORVAN_MONKEY_EVENTS sets the events of each run and KORVAN_MONKEY_MODULE the corpus module
// of a single seed (bench/monkey.sh uses them).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/shell/monkey.h"

namespace {

namespace fs = std::filesystem;

uint64_t fromEnvironment(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

std::string corpusFile(const char* name) {
  fs::path p = fs::path(KORVAN_CORPUS) / name;
  return fs::exists(p) ? p.string() : std::string();
}

// Seeds kept because they once found a fault (what they found beside them), and a few more.
struct Seed {
  uint64_t seed;
  const char* module;
  const char* found;
};
const Seed kSeeds[] = {
    {1, "mod/zob-the-zob.mod", "a click on a list without lines circled between a focus loop and the list"},
    {2, "mod/zob-the-zob.mod", ""},
    {5, "mod/zob-the-zob.mod", ""},
    {7, "s3m/pattern_loop_st321_breakjump.s3m", ""},
};

#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t kEvents = 25000;
#else
constexpr uint64_t kEvents = 40000;
#endif

// Screens and dialogs the table's seeds reach between them (by their titles): a screen that can
// no longer be reached from the menus shows here.
const char* const kReached[] = {
    " Beta Warning ",    " Korvan Exit ",        " New Song ",        " Open a file ",
    " Save file as ",    " Save File ",          " File Open ",       " Rename Song ",
    " Play Instrument ", " Sequence ",           " Pattern ",         " Volume ",
    " Scope ",           " Tempo ",              " Song Init Settings ", " Instrument Settings ",
    " Instrument Library ", " Sound Settings ",  " MIDI Settings ",   " Video Settings ",
    " Directories ",     " Edit Settings ",      " Song Information ", " Memory Report ",
    " About Korvan ",
};

std::set<std::string> gTitles;

void runSeed(uint64_t seed, const std::string& module, uint64_t events) {
  monkey::Options o;
  o.seed = seed;
  o.events = events;
  o.module = module;
  monkey::Report r = monkey::run(o);
  if (r.skipped) GTEST_SKIP() << r.failure;
  std::printf("monkey seed %llu: %llu events in %.2f s (%.0f per second), %u starts, %llu audio callbacks, %zu titles\n",
              (unsigned long long)seed, (unsigned long long)r.events, r.seconds, r.events / std::max(r.seconds, 1e-9),
              r.starts, (unsigned long long)r.audioCallbacks, r.titles.size());
  for (const std::string& t : r.titles) std::printf("  title \"%s\"\n", t.c_str());
  gTitles.insert(r.titles.begin(), r.titles.end());
  EXPECT_TRUE(r.clean) << monkey::describe(o, r);
}

TEST(Monkey, SeededRunsKeepTheSongSound) {
  const uint64_t events = fromEnvironment("KORVAN_MONKEY_EVENTS", kEvents);
  if (uint64_t seed = fromEnvironment("KORVAN_MONKEY_SEED", 0)) {
    const char* module = std::getenv("KORVAN_MONKEY_MODULE");
    runSeed(seed, corpusFile(module && *module ? module : "mod/zob-the-zob.mod"), events);
    return;
  }
  gTitles.clear();
  for (const Seed& s : kSeeds) {
    SCOPED_TRACE(std::string("seed ") + std::to_string(s.seed) + (*s.found ? std::string(", found: ") + s.found : ""));
    runSeed(s.seed, corpusFile(s.module), events);
  }
  if (events >= kEvents && !corpusFile("mod/zob-the-zob.mod").empty()) {
    for (const char* title : kReached) EXPECT_TRUE(gTitles.count(title)) << "never reached:" << title;
  }
}

// The same seed gives the same run: the same events and the same screens.
TEST(Monkey, ASeedGivesTheSameRunAgain) {
  monkey::Options o;
  o.seed = 99;
  o.events = 600;
  o.module = corpusFile("mod/zob-the-zob.mod");
  monkey::Report a = monkey::run(o), b = monkey::run(o);
  if (a.skipped) GTEST_SKIP() << a.failure;
  EXPECT_TRUE(a.clean) << monkey::describe(o, a);
  EXPECT_EQ(a.lastEvents, b.lastEvents);
  EXPECT_EQ(a.titles, b.titles);
}

}  // namespace
