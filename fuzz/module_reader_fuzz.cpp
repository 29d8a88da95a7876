// Feeds arbitrary bytes to one module reader (chosen at build time): what it accepts must fit the
// song, and storing it must leave a song that keeps every song invariant. A fault is printed and
// aborts, so that libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "engine/model/flat_heap.h"
#include "fuzz/module_reader_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("KORVAN_XMS_KB", "262144", 1);
  return heapInit() == kHeapOk ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = fuzzcheck::moduleReaderFault(KORVAN_FUZZ_FORMAT, formats::ByteView(data, size));
  if (!fault.empty()) {
    std::fprintf(stderr, "%s reader: %s\n", KORVAN_FUZZ_FORMAT, fault.c_str());
    std::abort();
  }
  return 0;
}
