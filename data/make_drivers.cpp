// Writes the driver files the program ships with into the folder named by the argument.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/driver_file.h"

namespace {

struct Driver {
  const char* file;
  bool midi;
  uint8_t flags;  // sound only: bit 0 stereo, bit 1 16-bit
  const char* backEnd;
  const char* device;
};

// In the sound rows the third value combines the two flag bits: 3 is 16-bit stereo, 2 is 16-bit
// mono, 1 is 8-bit stereo and 0 is 8-bit mono. The MIDI rows hold 0 there, which main does not
// read.
const Driver kDrivers[] = {
    {"speaker.drv", false, 3, "sdl", "Default audio device, 16-bit stereo"},
    {"spk16mon.drv", false, 2, "sdl", "Default audio device, 16-bit mono"},
    {"spk8ster.drv", false, 1, "sdl", "Default audio device, 8-bit stereo"},
    {"spk8mono.drv", false, 0, "sdl", "Default audio device, 8-bit mono"},
    {"wavefile.drv", false, 3, "wave", "WAVE file writer, 16-bit stereo"},
    {"silent.drv", false, 3, "silent", "Silent device"},
    {"nomidi.drv", true, 0, "none", "No MIDI input"},
    {"alsamidi.drv", true, 0, "rtmidi", "ALSA sequencer MIDI input"},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s folder\n", argv[0]);
    return 1;
  }
  // The first failure ends the run with 1; files written before it stay in the folder.
  for (const Driver& d : kDrivers) {
    std::vector<uint8_t> image = d.midi ? driverfile::midiDriverImage(d.backEnd, d.device)
                                        : driverfile::soundDriverImage(d.flags, d.backEnd, d.device);
    std::string path = std::string(argv[1]) + "/" + d.file;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // The tests run left to right and stop at the first failure. fclose is tested as well because
    // buffered bytes may reach the disk only then, so a full disk can show up this late.
    if (!f || std::fwrite(image.data(), 1, image.size(), f) != image.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
      return 1;
    }
  }
  return 0;
}
