// The RtMidi back end, built as the module korvan-rtmidi.so (see rtmidi_module.h).
#include <RtMidi.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio.h"
#include "platform/rtmidi_module.h"

namespace platform {

namespace {

class RtMidiInput final : public MidiInput {
 public:
  ~RtMidiInput() override {
    setHandler(nullptr);
    // Closing the ports stops their threads before the objects go.
    for (auto& in : inputs_) in->closePort();
  }

  int init(const std::string& port) {
    // Without the sequencer device there is nothing to open; asking the library anyway only
    // fills the console with its complaints.
    if (::access("/dev/snd/seq", R_OK | W_OK) != 0) return kBackEndNoDevice;
    try {
      auto virt = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, "korvan");
      virt->setErrorCallback(&RtMidiInput::quiet, nullptr);
      virt->openVirtualPort("korvan");
      virt->setCallback(&RtMidiInput::received, this);
      unsigned ports = virt->getPortCount();
      for (unsigned i = 0; i < ports; ++i) {
        // The virtual port itself is among them; it already listens.
        std::string name = virt->getPortName(i);
        if (name.rfind("korvan:", 0) == 0 || !midiPortMatches(port, name)) continue;
        auto in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, "korvan");
        in->setErrorCallback(&RtMidiInput::quiet, nullptr);
        in->openPort(i, "korvan in");
        if (!in->isPortOpen()) continue;  // a port that went away or refuses us is skipped
        in->setCallback(&RtMidiInput::received, this);
        inputs_.push_back(std::move(in));
      }
      inputs_.push_back(std::move(virt));
    } catch (const RtMidiError&) {
      return kBackEndNoDevice;  // no sequencer (no /dev/snd/seq)
    }
    return 0;
  }

  void setHandler(MidiMessageHandler handler) override {
    // The delivery lock makes sure no call of the old handler is still running afterwards.
    std::lock_guard<std::mutex> lock(delivery_);
    handler_ = handler;
  }

 private:
  static void quiet(RtMidiError::Type, const std::string&, void*) {}

  static void received(double, std::vector<unsigned char>* message, void* self) {
    auto* me = static_cast<RtMidiInput*>(self);
    if (!message || message->empty() || message->size() > 3) return;  // system exclusive and the like
    uint8_t bytes[3] = {0, 0, 0};
    for (size_t i = 0; i < message->size(); ++i) bytes[i] = (*message)[i];
    std::lock_guard<std::mutex> lock(me->delivery_);
    if (me->handler_) me->handler_(bytes);
  }

  std::vector<std::unique_ptr<RtMidiIn>> inputs_;
  std::mutex delivery_;
  MidiMessageHandler handler_ = nullptr;
};

}  // namespace

}  // namespace platform

extern "C" __attribute__((visibility("default"))) int korvanOpenRtMidiInput(const char* port,
                                                                           platform::MidiInput** out) {
  *out = nullptr;
  // Nothing may unwind into the loader's caller: any failure is a device that cannot be opened.
  try {
    auto in = std::make_unique<platform::RtMidiInput>();
    if (int rc = in->init(port ? port : "")) return rc;
    *out = in.release();
    return 0;
  } catch (...) {
    return platform::kBackEndNoDevice;
  }
}

extern "C" __attribute__((visibility("default"))) int korvanListRtMidiPorts(void (*add)(void* user, const char* name),
                                                                           void* user) {
  if (::access("/dev/snd/seq", R_OK | W_OK) != 0) return platform::kBackEndNoDevice;
  try {
    RtMidiIn probe(RtMidi::LINUX_ALSA, "korvan ports");
    probe.setErrorCallback([](RtMidiError::Type, const std::string&, void*) {}, nullptr);
    unsigned ports = probe.getPortCount();
    for (unsigned i = 0; i < ports; ++i) {
      std::string name = probe.getPortName(i);
      // The program's own clients are no input to choose.
      if (!name.empty() && name.rfind("korvan", 0) != 0) add(user, name.c_str());
    }
    return 0;
  } catch (...) {
    return platform::kBackEndNoDevice;
  }
}
