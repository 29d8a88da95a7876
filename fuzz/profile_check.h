#pragma once
// What the profile fuzz target checks of one input, shared with the test that replays the inputs
// it found (tests/fuzz/fuzz_regressions_test.cpp).
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzcheck {

// Writes `data` to the file `path` and treats it as a profile: load, look up, change, save, load
// the saved file again. "" when the save succeeds and the key that was set reads back; else what
// is wrong.
std::string profileFault(const uint8_t* data, size_t size, const std::string& path);

}  // namespace fuzzcheck
