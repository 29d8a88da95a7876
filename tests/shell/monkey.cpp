#include "tests/shell/monkey.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/player.h"
#include "engine/model/song.h"
#include "engine/sound_driver.h"
#include "platform/async_events.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/front_end.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/text_screen.h"
#include "platform/window_requests.h"
#include "shell/desktop.h"
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "tests/engine/audio_watch.h"
#include "tests/shell/mount_namespace.h"
#include "engine/model/song_invariants.h"
#include "ui/event.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __sanitizer_print_stack_trace();
#endif

namespace monkey {

namespace {

namespace fs = std::filesystem;

constexpr int kRing = 50;
constexpr int kLine = 72;
constexpr int kMaxTitles = 200;
constexpr int kTitle = 48;
// Exit codes of the child.
constexpr int kDone = 0, kFault = 3, kStartFailed = 4, kQuit = 5, kNoIsolation = 77;
// A run that gives no event for this long hangs somewhere the monkey cannot reach
// (KORVAN_MONKEY_HANG_SECONDS sets another limit).
unsigned hangSeconds() {
  const char* v = std::getenv("KORVAN_MONKEY_HANG_SECONDS");
  return v && *v ? unsigned(std::atoi(v)) : 60;
}
constexpr int kHang = 6;

// What the child leaves for the parent, in memory both share.
struct Shared {
  uint64_t events;
  uint64_t audioCallbacks;  // times the audio thread took the audio lock, over every start
  uint32_t starts;
  uint32_t ringNext;
  char ring[kRing][kLine];
  char failure[1024];
  uint32_t titleCount;
  char titles[kMaxTitles][kTitle];
};

// ---------------------------------------------------------------------------------------------
// The child's sandbox: every file system read-only, and a tmpfs of its own to write in, mounted
// over a directory that the parent makes before the children start. Mounting it over /tmp itself
// would hide a build tree or a corpus that lies below /tmp.
std::string gScratch;

struct MountAttr {
  uint64_t attrSet, attrClr, propagation, userns;
};
constexpr unsigned kMountAttrReadOnly = 0x1;
constexpr int kAtRecursive = 0x8000;

bool isolate() {
  if (!testns::enterOwnMountNamespace()) return false;
  MountAttr attr{kMountAttrReadOnly, 0, 0, 0};
  if (::syscall(SYS_mount_setattr, AT_FDCWD, "/", kAtRecursive, &attr, sizeof attr) != 0) return false;
  return ::mount("monkey", gScratch.c_str(), "tmpfs", 0, "size=256m") == 0;
}

// ---------------------------------------------------------------------------------------------
// The child's run

struct Child {
  Shared* shared = nullptr;
  Options options;
  std::mt19937_64 rng;
  std::mt19937_64 savedRng;  // apart from the events' stream, which stays as it was
  std::vector<uint16_t> anyKey, commonKey;
  platform::ManualAudioClock clock;
  uint32_t ticks = 1000;
  unsigned buttons = 0;
  int mouseX = 0, mouseY = 0;
  invariants::HeapCensus census;
  uint64_t restHash = 0;
  uint32_t restClears = 0;
  bool sawFlag = false, sawReplace = false;
  uint32_t clearsAtLastCheck = 0;
  bool watching = false;
  std::set<std::string> titles;
  unsigned hangSeconds = 60;
  uint64_t audioBase = 0;
  pthread_t mainThread;
};

Child* gChild = nullptr;

uint32_t childTicks() { return gChild->ticks; }

int pick(int n) { return int(gChild->rng() % uint64_t(n)); }

void note(const char* text) {
  Shared* s = gChild->shared;
  std::snprintf(s->ring[s->ringNext % kRing], kLine, "%llu %s", (unsigned long long)s->events, text);
  ++s->ringNext;
}

// A hang: where the main thread is, on standard error, then the end of the run.
void onHang(int) {
  if (!pthread_equal(pthread_self(), gChild->mainThread)) {
    pthread_kill(gChild->mainThread, SIGALRM);
    return;
  }
  static const char kText[] = "monkey: no event for a while; the main thread is here:\n";
  if (::write(2, kText, sizeof kText - 1) < 0) {}
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_print_stack_trace();
#else
  void* frames[64];
  backtrace_symbols_fd(frames, backtrace(frames, 64), 2);
#endif
  ::_exit(kHang);
}

[[noreturn]] void fail(const std::string& why) {
  std::snprintf(gChild->shared->failure, sizeof gChild->shared->failure, "%s", why.c_str());
  std::fflush(nullptr);
  ::_exit(kFault);
}

void buildKeyPools(Child& c) {
  using platform::KeyModifiers;
  using platform::NamedKey;
  std::set<uint16_t> all;
  for (int k = int(NamedKey::enter); k <= int(NamedKey::f12); ++k)
    for (int m = 0; m < 8; ++m)
      if (uint16_t code = platform::biosCodeOf(NamedKey(k), KeyModifiers{bool(m & 1), bool(m & 2), bool(m & 4)}))
        all.insert(code);
  for (uint32_t ch = 32; ch < 127; ++ch)
    for (int m = 0; m < 8; ++m)
      if (uint16_t code = platform::biosCodeOfCharacter(ch, KeyModifiers{bool(m & 1), bool(m & 2), bool(m & 4)}))
        all.insert(code);
  for (uint16_t ch = 128; ch < 256; ++ch) all.insert(ch);
  c.anyKey.assign(all.begin(), all.end());
  // What moves a user between screens: the menu titles, hot letters, Enter, Esc and the cursor keys.
  namespace K = platform::key;
  c.commonKey = {K::kEnter, K::kEscape, K::kEscape, K::kTab, K::kShiftTab, K::kUp, K::kDown, K::kLeft,
                 K::kRight, K::kPgUp, K::kPgDn, K::kHome, K::kEnd, ' ', '1', '4', '8'};
  for (char t : {'F', 'S', 'I', 'O', 'N'})
    for (int i = 0; i < 3; ++i) c.commonKey.push_back(platform::altLetterCode(t));
  for (char l = 'a'; l <= 'z'; ++l) c.commonKey.push_back(uint16_t(l));
}

// Titles seen by every start of the run, each once.
void addSharedTitle(Shared& shared, const std::string& title) {
  for (uint32_t i = 0; i < shared.titleCount; ++i)
    if (title == shared.titles[i]) return;
  if (shared.titleCount < kMaxTitles) std::snprintf(shared.titles[shared.titleCount++], kTitle, "%s", title.c_str());
}

bool isFrame(uint8_t ch) { return ch == 0xCD || ch == 0xC4 || ch == 0xCB || ch == 0xC2; }

// Titles sit on a frame's top edge with one blank on each side: "═ File Open ═".
void collectTitles(Child& c) {
  const int columns = platform::screenColumns(), rows = platform::screenRows();
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x + 3 < columns; ++x) {
      auto at = [&](int i) { return uint8_t(platform::screenCellAt(i, y) & 0xFF); };
      if (!isFrame(at(x)) || at(x + 1) != ' ' || at(x + 2) == ' ') continue;
      int end = x + 2;
      while (end < columns - 1 && end - x < kTitle - 2 && at(end) >= 32 && at(end) < 127 &&
             !(at(end) == ' ' && isFrame(at(end + 1))))
        ++end;
      if (end < columns - 1 && at(end) == ' ' && isFrame(at(end + 1))) {
        std::string title;
        for (int i = x + 1; i <= end; ++i) title += char(at(i));
        if (c.titles.insert(title).second) addSharedTitle(*c.shared, title);
        x = end;
      }
    }
  }
}

int contextDepth() {
  int depth = 0;
  for (CEventContext* c = CEventContext::top(); c; c = c->parent()) ++depth;
  return depth;
}

// The song model after the last event: its tables and the heap always; the unsaved flag whenever
// the program is back at the menu bar (dialogs may hold changes until they close).
void checkSong(Child& c) {
  std::string fault = invariants::songInvariantFault();
  if (!fault.empty()) fail("song invariant: " + fault);
  const uint64_t hash = invariants::songContentHash();
  if (!c.watching) {
    c.watching = true;
    c.restHash = hash;
    c.restClears = songClearCount;
  }
  c.sawFlag = c.sawFlag || songModified;
  c.sawReplace = c.sawReplace || songClearCount != c.restClears;
  if (contextDepth() > 2) return;
  if (hash != c.restHash && !c.sawFlag && !c.sawReplace) fail("the song changed but songModified was never set");
  c.restHash = hash;
  c.restClears = songClearCount;
  // Now and then the song counts as just saved, so that the next change must set the flag
  // again (without this the flag, once set, would stay set and prove nothing).
  if (c.savedRng() % 2 == 0) songModified = false;
  c.sawFlag = songModified;
  c.sawReplace = false;
}

void giveKey(uint16_t code) {
  char text[32];
  std::snprintf(text, sizeof text, "key 0x%04X", code);
  note(text);
  platform::keyQueuePush(code);
}

void giveMouse(Child& c) {
  // A press, a drag or a release, at a random cell; moves with buttons down are drags.
  int kind = pick(4);
  if (kind == 0 || c.buttons == 0) c.buttons = c.buttons ? 0 : (pick(4) == 0 ? platform::kRightButton : platform::kLeftButton);
  else if (kind == 1) c.buttons = 0;
  if (kind >= 2 || pick(2) == 0) {
    c.mouseX = pick(platform::screenColumns());
    c.mouseY = pick(platform::screenRows());
  }
  char text[48];
  std::snprintf(text, sizeof text, "mouse %d,%d buttons %u", c.mouseX, c.mouseY, c.buttons);
  note(text);
  platform::mouseInput(c.mouseX, c.mouseY, c.buttons);
}

void giveEvent(Child& c) {
  const int roll = pick(1000);
  if (roll < 380) {
    giveKey(c.commonKey[size_t(pick(int(c.commonKey.size())))]);
  } else if (roll < 700) {
    giveKey(c.anyKey[size_t(pick(int(c.anyKey.size())))]);
  } else if (roll < 960) {
    giveMouse(c);
  } else if (roll < 990) {
    int value = pick(97);
    char text[32];
    std::snprintf(text, sizeof text, "midi note %d", value);
    note(text);
    platform::postAsyncEvent({evMidiNote, uint16_t(value), uint16_t(1 + pick(127)), uint32_t(0x90 | pick(16))});
  } else if (roll < 998) {
    // The DOS shell and the other child programs succeed or fail from now on.
    const char* shell = pick(2) ? "true" : "false";
    setenv("SHELL", shell, 1);
    note(shell[0] == 't' ? "shell true" : "shell false");
  } else {
    note("window close");
    platform::requestQuit();
  }
}

// The audio thread, under the audio lock, allocated nothing, freed nothing and took no other lock.
void checkAudio() {
  audiowatch::Counts n = audiowatch::counts();
  gChild->shared->audioCallbacks = gChild->audioBase + n.audioWindows;
  if (n.allocations || n.frees || n.otherLocks)
    fail("the audio callback allocated " + std::to_string(n.allocations) + ", freed " + std::to_string(n.frees) +
         " and took " + std::to_string(n.otherLocks) + " other locks");
}

void idle(void*) {
  Child& c = *gChild;
  checkSong(c);
  checkAudio();
  collectTitles(c);
  if (c.shared->events >= c.options.events) {
    std::fflush(nullptr);
    ::_exit(kDone);
  }
  ::alarm(gChild->hangSeconds);
  giveEvent(c);
  ++c.shared->events;
  ++c.ticks;
  if (soundOutputRunning()) {
    c.clock.advance(512);
    c.clock.waitIdle();
  }
}

void prepareScratch(const Options& o, std::string& module) {
  const fs::path scratch = gScratch;
  fs::create_directories(scratch / "songs");
  fs::current_path(scratch);
  std::ofstream("KORVAN.INI") << "[Sound]\nDriver=silent.drv\n[MIDI]\nDriver=nomidi.drv\n";
  // The sampler and the converters are `true` and `false`, so that both ways out of each run
  // (drawn apart from the events, which stay as they were without these files).
  std::mt19937_64 setup(o.seed * 7919u + 17);
  auto exitsWith = [&setup] { return setup() % 2 ? "true" : "false"; };
  std::ofstream("INSTLIB.INI") << "[Tools]\nSampler=" << exitsWith() << "\n[Import]\nVOC=" << exitsWith()
                               << "\nWAV=" << exitsWith() << "\nSND=" << exitsWith() << "\n[Export]\nVOC="
                               << exitsWith() << "\nWAV=" << exitsWith() << "\nSND=" << exitsWith()
                               << "\n[Groups]\nDrums\nSynth\n[Drums]\nkick,kick.nti,8363,64\nsnare,snare.wav\n"
                                  "[Synth]\npad,pad.voc,22050,48,8,100,900\n";
  std::ofstream("kick.nti", std::ios::binary) << std::string(2000, '\x30');
  std::ofstream("snare.wav", std::ios::binary) << "RIFF not really a wave";
  std::ofstream("pad.voc", std::ios::binary) << std::string(1500, '\x10');
  module.clear();
  if (!o.module.empty() && fs::exists(o.module)) {
    module = (scratch / "songs" / fs::path(o.module).filename()).string();
    fs::copy_file(o.module, module);
  }
  setenv("HOME", scratch.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (scratch / ".config").c_str(), 1);
  setenv("XDG_DATA_HOME", (scratch / ".local").c_str(), 1);
  setenv("KORVAN_WAVE_FILE", (scratch / "recording.wav").c_str(), 1);
  setenv("KORVAN_XMS_KB", "16384", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("SHELL", "true", 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
}

// One start of the program, as one process: a confirmed Quit ends it, and the parent starts the
// next with a random stream of its own, so that no state of a run leaks into the next.
[[noreturn]] void childMain(const Options& o, uint32_t startIndex, Shared* shared) {
  if (!isolate()) ::_exit(kNoIsolation);
  int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) ::dup2(null, 1);  // the start-up lines
  static Child c;
  gChild = &c;
  c.shared = shared;
  c.options = o;
  c.rng.seed(o.seed * 1000003u + startIndex);
  c.savedRng.seed(o.seed * 6151u + startIndex);
  c.hangSeconds = hangSeconds();
  c.mainThread = pthread_self();
  void* warm[1];
  backtrace(warm, 1);  // loads what backtrace needs before a signal handler may call it
  signal(SIGALRM, onHang);
  buildKeyPools(c);
  std::string module;
  prepareScratch(o, module);
  platform::setAudioClock(&c.clock);
  platform::setTickSource(&childTicks);
  platform::headlessSetIdleHandler(&idle, nullptr);
  setScreenChoice(platform::FrontEndChoice::headless);
  ++shared->starts;
  c.audioBase = shared->audioCallbacks;
  audiowatch::start();
  std::vector<char*> argv = {const_cast<char*>("korvan")};
  if (!module.empty()) argv.push_back(module.data());
  argv.push_back(nullptr);
  int rc = runTracker(int(argv.size()) - 1, argv.data());
  if (rc != 0) {
    std::snprintf(shared->failure, sizeof shared->failure, "korvan ended with exit code %d", rc);
    ::_exit(kStartFailed);
  }
  std::fflush(nullptr);
  ::_exit(kQuit);
}

}  // namespace

Report run(const Options& options) {
  Report report;
  void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    report.failure = "no shared memory";
    return report;
  }
  auto* shared = new (memory) Shared{};
  std::error_code ec;
  // Of one length whatever the process number, so that a seed sees the same screens every time.
  char name[32];
  std::snprintf(name, sizeof name, "korvan-monkey-%010d", int(::getpid()));
  gScratch = (fs::temp_directory_path() / name).string();
  fs::create_directories(gScratch, ec);
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  pid_t pid = -1;
  for (uint32_t startIndex = 0;; ++startIndex) {
    std::fflush(nullptr);
    pid = ::fork();
    if (pid == 0) childMain(options, startIndex, shared);
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) break;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != kQuit) break;
    if (shared->events >= options.events) {
      status = 0;  // quit with the last event: done
      break;
    }
  }
  if (pid < 0) {
    report.failure = "cannot run the child";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kNoIsolation) {
    report.skipped = true;
    report.failure = "the file system cannot be made read-only for the monkey";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kDone) {
    report.clean = true;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kHang) {
    report.failure = "the program hangs: no event for " + std::to_string(hangSeconds()) + " s";
  } else if (WIFSIGNALED(status)) {
    report.failure = std::string("signal ") + strsignal(WTERMSIG(status));
  } else {
    report.failure = shared->failure[0] ? shared->failure : "exit code " + std::to_string(WEXITSTATUS(status));
  }
  fs::remove(gScratch, ec);
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  report.events = shared->events;
  report.starts = shared->starts;
  report.audioCallbacks = shared->audioCallbacks;
  const uint32_t n = std::min<uint32_t>(shared->ringNext, kRing);
  for (uint32_t i = shared->ringNext - n; i < shared->ringNext; ++i) report.lastEvents.push_back(shared->ring[i % kRing]);
  for (uint32_t i = 0; i < shared->titleCount; ++i) report.titles.push_back(shared->titles[i]);
  ::munmap(memory, sizeof(Shared));
  return report;
}

std::string describe(const Options& options, const Report& report) {
  std::string text = "monkey seed " + std::to_string(options.seed) + ", " + std::to_string(report.events) +
                     " events, " + std::to_string(report.starts) + " starts: " +
                     (report.clean ? "clean" : report.failure) + "\n";
  if (!report.clean) {
    text += "last events:\n";
    for (const std::string& e : report.lastEvents) text += "  " + e + "\n";
  }
  return text;
}

}  // namespace monkey
