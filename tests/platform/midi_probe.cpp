// A small program for midi_test: opens MIDI input through RtMidi as a driver would and prints
// the result code, then the path the RtMidi module was loaded from ("-" when none was).
#include <link.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/midi.h"
#include "platform/rtmidi_module.h"

namespace {

int findModule(dl_phdr_info* info, size_t, void* data) {
  std::string name = info->dlpi_name ? info->dlpi_name : "";
  std::string tail = std::string("/") + platform::kRtMidiModuleName;
  if (name.size() < tail.size() || name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
    return 0;
  *static_cast<std::string*>(data) = name;
  return 1;
}

}  // namespace

int main() {
  std::unique_ptr<platform::MidiInput> in;
  int rc = platform::openMidiInput("rtmidi", in);
  if ((rc == 0) != (in != nullptr)) return 2;
  if (in) in->setHandler(nullptr);
  std::string module;
  dl_iterate_phdr(&findModule, &module);
  std::printf("%d %s\n", rc, module.empty() ? "-" : module.c_str());
  return 0;
}
