/*
 * Carries out command-line modes that need no screen, with the helpers they share. Info and
 * convert follow one path: argument count, heap, load, then output, and a failure in the first
 * three steps ends the run with code 1. Both work on the song in memory that commandLoad fills, so
 * clearSong comes only after the last use of it. Errors go to standard error, which leaves
 * standard output to the result.
 */
#include "shell/commands.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "engine/model/flat_heap.h"
#include "engine/model/song.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "platform/save_file.h"
#include "formats/readers.h"
#include "formats/recognize.h"
#include "shell/command_support.h"
#include "shell/song_info.h"

#include "korvan_version.h"

namespace {

// The handlers in force before the guard. There is one pair for the whole program, so guards must
// not nest: an inner one would store removeTemporaries here and the outer one would then put that
// back.
struct sigaction gOldInterrupt, gOldTerminate;

// The signal is blocked while its handler runs, so the raised one waits until the return and then
// meets the default action. The parent process thus sees a death by signal, not an ordinary exit.
void removeTemporaries(int signal) {
  platform::deletePendingTemporaries();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

TemporaryFileGuard::TemporaryFileGuard() {
  struct sigaction action {};
  action.sa_handler = removeTemporaries;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &gOldInterrupt);
  sigaction(SIGTERM, &action, &gOldTerminate);
}

TemporaryFileGuard::~TemporaryFileGuard() {
  sigaction(SIGINT, &gOldInterrupt, nullptr);
  sigaction(SIGTERM, &gOldTerminate, nullptr);
}

// An empty argument passes, but a lone "-" is refused like an unknown option. Names pass whatever
// their number; readCommandLine takes the first as the module.
bool trackerArgumentsValid(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--window" || a == "--terminal" || a.empty() || a[0] != '-') continue;
    std::fprintf(stderr, "korvan: unknown option %s (korvan --help lists the options)\n", a.c_str());
    return false;
  }
  return true;
}

bool commandHeapReady() {
  if (heapReady()) return true;
  // Checked ahead of heapInit so that a bad arena size gets its own message.
  if (!platform::arenaSizeValid()) {
    std::fprintf(stderr, "%s\n", platform::arenaSizeError().c_str());
    return false;
  }
  int rc = heapInit();
  if (rc == kHeapOk) return true;
  std::fprintf(stderr, "%s\n", rc == kHeapNoXms ? "No free XMS memory" : "Flat memory cannot be set up");
  return false;
}

int commandLoad(const std::string& path) {
  int rc = loadModuleFile(path);
  if (rc != 0) std::fprintf(stderr, "%s\n", openErrorText(rc, path).c_str());
  return rc;
}

int runInfoCommand(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: korvan --info MODULE\n");
    return 1;
  }
  if (!commandHeapReady()) return 1;
  std::string path = argv[2];
  if (commandLoad(path) != 0) return 1;
  std::string text = songInformationText(path) + instrumentListText();
  // Written by length, not as a format, so a percent sign in a song's text prints as it is.
  std::fwrite(text.data(), 1, text.size(), stdout);
  clearSong();
  return 0;
}

int runConvertCommand(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: korvan --convert IN OUT\n");
    return 1;
  }
  if (!commandHeapReady()) return 1;
  std::string in = argv[2], out = argv[3];
  // The format is checked first, so an unsupported target costs no load.
  std::string ext = songFileExtension(out);
  if (ext != "KVS" && ext != "S3M") {
    // Only the part after the last slash counts: "out.d/song" has no extension, "song.mod" an
    // unsupported one. Without a slash, npos + 1 wraps to 0 and the whole name is searched.
    int code = out.substr(out.rfind('/') + 1).find('.') == std::string::npos ? kSaveNoExtension
                                                                              : kSaveUnsupportedFormat;
    std::fprintf(stderr, "%s\n", saveErrorText(code, out).c_str());
    return 1;
  }
  if (commandLoad(in) != 0) return 1;
  TemporaryFileGuard guard;
  platform::clearFileError();
  int rc = saveModuleFile(out);
  // Before the test of rc, so a failed save gives up the song too.
  clearSong();
  if (rc != 0) {
    std::fprintf(stderr, "%s\n", saveErrorText(rc, out).c_str());
    return 1;
  }
  return 0;
}

int runHelpCommand(int, char**) {
  std::printf(
      "usage: korvan [--window | --terminal] [MODULE]\n"
      "       korvan --info MODULE\n"
      "       korvan --render OUT.wav|OUT.flac|- [--rate HZ] [--format 8m|8s|16m|16s]\n"
      "                      [--boost N] [--seconds S] [--stems DIR] MODULE\n"
      "       korvan --convert IN OUT.KVS|OUT.S3M\n"
      "       korvan --help | --version\n"
      "\n"
      "Without a mode korvan starts the tracker and opens MODULE when one is given:\n"
      "  --window   shows it in a window (the default where there is a display)\n"
      "  --terminal shows it in this terminal (at least 132 x 34 characters)\n"
      "  In the window F11 switches full screen on and off, F12 is Scroll Lock.\n"
      "  The Info menu's Help explains the keys of every screen.\n"
      "  --info     prints the song information and the instruments of MODULE\n"
      "  --render   plays MODULE once into a WAVE file (default 44100 Hz, 16-bit stereo),\n"
      "             a FLAC file (a name ending in .flac) or, for -, a WAVE stream on standard\n"
      "             output; --rate 4000 to 65535, --seconds stops it earlier, --boost (0 to\n"
      "             100000) sets the 8-bit mono boost, --stems DIR writes one more file per\n"
      "             channel into DIR (channel01.wav, ...)\n"
      "  --convert  loads IN (any format korvan reads) and saves it as KVS or S3M\n"
      "Modules read: KVS, MOD, S3M, STM, MTM, 669, OKT, MED.\n"
      "Exit codes: 0 done, 1 a module or a file failed, 2 a command line korvan cannot take.\n");
  return 0;
}

int runVersionCommand(int, char**) {
  std::printf("korvan %s\n%s\n", KORVAN_VERSION, KORVAN_BUILT_FROM);
  return 0;
}
