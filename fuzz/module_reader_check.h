#pragma once
// What the module-reader fuzz targets check of one input. The regression test replays the inputs
// they found (tests/fuzz/fuzz_regressions_test.cpp) through the same check, without the fuzzer.
#include <string>
#include <string_view>

#include "formats/byte_view.h"

namespace fuzzcheck {

// The formats with a reader of their own, by the name their fuzz target carries ("kvs", "mod",
// "s3m", "stm", "mtm", "669", "okt", "med").
bool isModuleFormat(std::string_view format);

// Parses `file` with the reader of `format` and stores what it accepts: "" when the reader gives
// a result it may give, the image fits the song, every cell is one the model allows, and the
// stored song keeps every song invariant; else what is wrong. Leaves the song cleared. The flat
// heap must be up.
std::string moduleReaderFault(std::string_view format, formats::ByteView file);

}  // namespace fuzzcheck
