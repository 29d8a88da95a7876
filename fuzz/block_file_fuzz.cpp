// Feeds arbitrary bytes to the block-file loader through a real file, loaded at the cursor of an
// eight-channel song as Ctrl-L does (fuzz/block_file_check.h says what must hold). A fault is
// printed and aborts, so that libFuzzer keeps the input.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/model/flat_heap.h"
#include "fuzz/block_file_check.h"

namespace {
char gScratch[64];
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::snprintf(gScratch, sizeof gScratch, "/dev/shm/korvan_fuzz_blk_%d", static_cast<int>(::getpid()));
  std::atexit([] { ::unlink(gScratch); });
  setenv("KORVAN_XMS_KB", "16384", 1);
  return heapInit() == kHeapOk ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = fuzzcheck::blockFileFault(data, size, gScratch);
  if (!fault.empty()) {
    std::fprintf(stderr, "block file: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
