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
struct RtMidiModule {
  RtMidiFactory open = nullptr;
  RtMidiLister list = nullptr;
};

RtMidiModule loadRtMidiModule() {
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
    RtMidiModule module;
    module.open = reinterpret_cast<RtMidiFactory>(dlsym(handle, kRtMidiFactoryName));
    module.list = reinterpret_cast<RtMidiLister>(dlsym(handle, kRtMidiListerName));
    if (module.open && module.list) return module;  // stays loaded: its inputs and threads run its code
    dlclose(handle);
  }
  return {};
}

const RtMidiModule& rtMidiModule() {
  static const RtMidiModule module = loadRtMidiModule();  // thread-safe first call
  return module;
}

std::string gPort;


}  // namespace

int openMidiInput(const std::string& backEnd, std::unique_ptr<MidiInput>& out) {
  out.reset();
  if (backEnd == "none") {
    out = std::make_unique<NoMidi>();
    return 0;
  }
  if (backEnd == "rtmidi") {
    // Without the module (or RtMidi) there is no device to open, as without a sequencer.
    RtMidiFactory factory = rtMidiModule().open;
    if (!factory) return kBackEndNoDevice;
    MidiInput* in = nullptr;
    if (int rc = factory(gPort.c_str(), &in)) return rc;
    out.reset(in);
    return 0;
  }
  return kBackEndUnknown;
}

void setMidiInputPort(const std::string& name) { gPort = name; }

const std::string& midiInputPort() { return gPort; }

int listMidiInputPorts(std::vector<std::string>& names) {
  names.clear();
  RtMidiLister list = rtMidiModule().list;
  if (!list) return kBackEndNoDevice;
  return list([](void* user, const char* name) { static_cast<std::vector<std::string>*>(user)->push_back(name); },
              &names);
}

}  // namespace platform
