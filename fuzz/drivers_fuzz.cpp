// Driver files from arbitrary bytes: loading either fails with a code or gives a driver whose
// flags, rate and device name can be read, and which unloads again.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/sound_driver.h"

namespace {
std::string gPath;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // No sound card wanted: a file naming the default device fails the same way every time.
  setenv("SDL_AUDIODRIVER", "none", 1);
  char pattern[] = "/tmp/korvan-fuzz-drv-XXXXXX";
  int fd = mkstemp(pattern);
  if (fd >= 0) close(fd);
  gPath = pattern;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(gPath.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (loadSoundDriver(gPath.c_str()) == 0) {
    volatile size_t n = std::strlen(soundDeviceName());
    (void)n;
    if (soundDriverFlags() > 3 || maxSampleRate() < 8000) __builtin_trap();
    unloadSoundDriver();
  }
  if (loadMidiDriver(gPath.c_str()) == 0) {
    volatile size_t n = std::strlen(midiDeviceName());
    (void)n;
    unloadMidiDriver();
  }
  return 0;
}
