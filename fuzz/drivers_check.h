#pragma once
// What the driver-file fuzz target checks of one input, shared with the test that replays the
// inputs it found (tests/fuzz/fuzz_regressions_test.cpp).
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzcheck {

// Writes `data` to `scratch` and loads it as a sound driver and as a MIDI driver: "" when each
// load fails with a code or gives a driver whose flags, rate and device name can be read and
// which unloads again; else what is wrong.
std::string driverFileFault(const uint8_t* data, size_t size, const std::string& scratch);

}  // namespace fuzzcheck
