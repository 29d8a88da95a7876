/*
 * Offers the input, as a scratch file, first to the sound driver loader and then to the MIDI one,
 * unloading whatever loads.
 */
#include "fuzz/drivers_check.h"

#include <cstdio>
#include <cstring>

#include "engine/sound_driver.h"

namespace fuzzcheck {

std::string driverFileFault(const uint8_t* data, size_t size, const std::string& scratch) {
  std::FILE* f = std::fopen(scratch.c_str(), "wb");
  if (!f) return "";
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (loadSoundDriver(scratch.c_str()) == 0) {
    // Volatile keeps strlen from being optimised away, so the name is really read.
    volatile size_t n = std::strlen(soundDeviceName());
    (void)n;
    const bool sane = soundDriverFlags() <= 3 && maxSampleRate() >= 8000;
    // Unloaded before the verdict, so a fault leaves no driver behind.
    unloadSoundDriver();
    if (!sane) return "a sound driver with flags above 3 or a rate below 8000";
  }
  if (loadMidiDriver(scratch.c_str()) == 0) {
    volatile size_t n = std::strlen(midiDeviceName());
    (void)n;
    unloadMidiDriver();
  }
  return "";
}

}  // namespace fuzzcheck
