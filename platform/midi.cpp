#include "platform/midi.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/paths.h"
#include "platform/rtmidi_module.h"

#ifndef KORVAN_MODULEDIR
#define KORVAN_MODULEDIR "/usr/local/lib/korvan"
#endif
#ifndef KORVAN_MODULEDIR_FROM_BIN
#define KORVAN_MODULEDIR_FROM_BIN "../lib/korvan"
#endif

namespace platform {

namespace {

class NoMidi final : public MidiInput {
 public:
  void setHandler(MidiMessageHandler) override {}
};

// The module is looked for beside the running program (the build tree keeps it there), then in
// the installed module folder: first as seen from the program's own bin folder, so that an
// installed tree that was moved still finds its own, then where it was meant to be installed. A
// module that is there but cannot be loaded (RtMidi missing) is passed over for the next one.
RtMidiFactory loadRtMidiFactory() {
  std::vector<std::string> folders;
  std::string exe = executableDirectory();
  if (!exe.empty()) {
    folders.push_back(exe);
    folders.push_back(exe + "/" KORVAN_MODULEDIR_FROM_BIN);
  }
  folders.push_back(KORVAN_MODULEDIR);
  for (const std::string& folder : folders) {
    std::string path = folder + "/" + kRtMidiModuleName;
    if (::access(path.c_str(), R_OK) != 0) continue;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) continue;
    auto factory = reinterpret_cast<RtMidiFactory>(dlsym(handle, kRtMidiFactoryName));
    if (factory) return factory;  // stays loaded: its inputs and their threads run its code
    dlclose(handle);
  }
  return nullptr;
}

RtMidiFactory rtMidiFactory() {
  static const RtMidiFactory factory = loadRtMidiFactory();  // thread-safe first call
  return factory;
}

}  // namespace

int openMidiInput(const std::string& backEnd, std::unique_ptr<MidiInput>& out) {
  out.reset();
  if (backEnd == "none") {
    out = std::make_unique<NoMidi>();
    return 0;
  }
  if (backEnd == "rtmidi") {
    // Without the module (or RtMidi) there is no device to open, as without a sequencer.
    RtMidiFactory factory = rtMidiFactory();
    if (!factory) return kBackEndNoDevice;
    MidiInput* in = nullptr;
    if (int rc = factory(&in)) return rc;
    out.reset(in);
    return 0;
  }
  return kBackEndUnknown;
}

}  // namespace platform
