#pragma once
// What the block-file fuzz target checks of one input, shared with the test that replays the
// inputs it found (tests/fuzz/fuzz_regressions_test.cpp).
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzcheck {

// Writes `data` to `scratch` and loads it as a block file at a cursor taken from its length, in
// an eight-channel song of nine tracks and a canary track no pattern names: "" when only the
// tracks of the windows from the cursor on changed, only from the cursor row on, and the song
// keeps every song invariant; else what is wrong. Leaves the song cleared. The flat heap must be
// up.
std::string blockFileFault(const uint8_t* data, size_t size, const std::string& scratch);

}  // namespace fuzzcheck
