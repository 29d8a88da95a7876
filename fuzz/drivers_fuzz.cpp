// Driver files from arbitrary bytes (fuzz/drivers_check.h says what must hold). A fault is
// printed and aborts, so that libFuzzer keeps the input.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "fuzz/drivers_check.h"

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
  std::atexit([] { ::unlink(gPath.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = fuzzcheck::driverFileFault(data, size, gPath);
  if (!fault.empty()) {
    std::fprintf(stderr, "driver file: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
