// The default audio device through SDL. The device is opened when the driver is loaded (as a
// driver found its card then) and kept open while output runs and for a while after it stopped,
// so that notes played one after another start at once. An open device keeps SDL's audio thread
// feeding it silence a few hundred times a second even while paused, so an idle program closes
// it and opens it again on the next start.
#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/audio.h"
#include "platform/sdl_library.h"

namespace platform {

namespace {

std::atomic<bool> gAllowInaudible{false};

// How long a stopped device stays open for the next start.
constexpr std::chrono::seconds kIdleClose{2};

class SdlOutput final : public AudioOutput {
 public:
  explicit SdlOutput(const AudioFormat& format) : format_(format) {}
  ~SdlOutput() override {
    if (closer_.joinable()) {
      {
        std::lock_guard<std::mutex> hold(mutex_);
        quit_ = true;
      }
      changed_.notify_one();
      closer_.join();
    }
    close();
    if (subsystem_) sdl_->QuitSubSystem(SDL_INIT_AUDIO);
  }

  int init() {
    // Probing a machine without a sound card makes the ALSA library print its complaints on the
    // console; the no-device result says all the program needs.
    quietenAlsa();
    // Without the library there is no device this back end could reach.
    sdl_ = sdlLibrary();
    if (!sdl_) return kBackEndNoDevice;
    if (sdl_->InitSubSystem(SDL_INIT_AUDIO) != 0) return kBackEndNoDevice;
    subsystem_ = true;
    // The dummy and disk drivers of SDL play into nothing a listener could hear: there is no
    // device then, and the user should pick the silent or WAVE driver instead.
    const char* driver = sdl_->GetCurrentAudioDriver();
    if (!driver || ((std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0) &&
                    !gAllowInaudible.load()))
      return kBackEndNoDevice;
    if (int rc = open()) return rc;
    closer_ = std::thread([this] { closeWhenIdle(); });
    std::lock_guard<std::mutex> hold(mutex_);
    closeLater();
    return 0;
  }

  uint32_t maxRate() const override { return 48000; }
  uint32_t rate() const override { return format_.rate; }

  int setRate(uint32_t hz) override {
    hz = std::clamp<uint32_t>(hz, 4000, maxRate());
    std::lock_guard<std::mutex> hold(mutex_);
    if (hz == format_.rate && device_) return 0;
    format_.rate = hz;
    bool wasRunning = running_;
    close();
    int rc = open();
    if (rc == 0 && wasRunning) {
      player_.countLateness(deviceSamples_, format_.rate);
      running_ = true;
      sdl_->PauseAudioDevice(device_, 0);
    } else if (rc == 0) {
      closeLater();
    }
    return rc;
  }

  int start(const AudioRing& ring) override {
    // The device's own buffer is half a ring buffer (a quarter of the classic 1,024 frames at
    // most): shorter ring buffers are for playing live, and the device must not add back what
    // they save.
    uint16_t samples = uint16_t(sdlDeviceFramesFor(ring.frames));
    std::lock_guard<std::mutex> hold(mutex_);
    closeDue_ = false;
    if (samples != samples_ || !device_) {
      samples_ = samples;
      close();
      if (open() != 0) return kBackEndNoDevice;
    }
    sdl_->PauseAudioDevice(device_, 1);
    player_.begin(ring, format_.frameBytes());
    player_.countLateness(deviceSamples_, format_.rate);
    running_ = true;
    sdl_->PauseAudioDevice(device_, 0);
    return 0;
  }

  void stop() override {
    // Pausing takes the device's lock, so the callback has finished when this returns.
    std::lock_guard<std::mutex> hold(mutex_);
    if (device_) sdl_->PauseAudioDevice(device_, 1);
    running_ = false;
    if (device_) closeLater();
  }

  bool running() const override {
    std::lock_guard<std::mutex> hold(mutex_);
    return running_;
  }
  void position(uint32_t& buffer, uint32_t& frame) const override { player_.position(buffer, frame); }
  uint32_t deviceFrames() const override { return deviceSamples_; }
  uint64_t underruns() const override { return player_.latePulls(); }

 private:
  // With mutex_ held.
  void closeLater() {
    closeDue_ = true;
    closeAt_ = std::chrono::steady_clock::now() + kIdleClose;
    changed_.notify_one();
  }

  // The closing thread: asleep until a stop, then once more when the device has been idle long
  // enough.
  void closeWhenIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_) {
      if (!closeDue_) {
        changed_.wait(lock);
      } else if (changed_.wait_until(lock, closeAt_) == std::cv_status::timeout && closeDue_ &&
                 std::chrono::steady_clock::now() >= closeAt_ && !running_ && !quit_) {
        closeDue_ = false;
        close();
      }
    }
  }

  static void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

  // SDL loads the ALSA library itself when it probes for a device; it is loaded here first (the
  // same instance SDL then gets), so that programs do not carry it from their start. Without it
  // SDL cannot use ALSA either, and there is nothing to quieten.
  static void quietenAlsa() {
    static const bool done = [] {
      void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
      if (!alsa) return false;
      auto set = reinterpret_cast<decltype(&::snd_lib_error_set_handler)>(
          dlsym(alsa, "snd_lib_error_set_handler"));
      if (set) set(&quietAlsa);
      return true;  // stays loaded, for SDL and for the handler it now holds
    }();
    (void)done;
  }

  static void callback(void* self, Uint8* stream, int len) {
    auto* out = static_cast<SdlOutput*>(self);
    uint32_t fb = out->format_.frameBytes();
    out->player_.pull(stream, uint32_t(len) / fb);
  }

  int open() {
    SDL_AudioSpec want{}, have{};
    want.freq = int(format_.rate);
    want.format = format_.bits16 ? AUDIO_S16SYS : AUDIO_U8;
    want.channels = format_.stereo ? 2 : 1;
    want.samples = samples_;  // the play position moves in steps of this many frames
    want.callback = &SdlOutput::callback;
    want.userdata = this;
    // No changes allowed: SDL converts to whatever the device really plays.
    device_ = sdl_->OpenAudioDevice(nullptr, 0, &want, &have, 0);
    deviceSamples_ = device_ ? have.samples : 0;
    return device_ ? 0 : kBackEndNoDevice;
  }

  void close() {
    if (device_) sdl_->CloseAudioDevice(device_);
    device_ = 0;
    running_ = false;
  }

  const SdlLibrary* sdl_ = nullptr;
  AudioFormat format_;
  BufferPlayer player_;
  SDL_AudioDeviceID device_ = 0;
  uint16_t samples_ = 256;
  uint32_t deviceSamples_ = 0;
  bool subsystem_ = false;
  // The device, running_ and the closing request change only with mutex_ held (after init).
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::thread closer_;
  std::chrono::steady_clock::time_point closeAt_;
  bool closeDue_ = false;
  bool quit_ = false;
  bool running_ = false;
};

}  // namespace

void allowInaudibleSdlDrivers(bool allow) { gAllowInaudible.store(allow); }

int openSdlAudioOutput(const AudioFormat& format, std::unique_ptr<AudioOutput>& out) {
  auto sdl = std::make_unique<SdlOutput>(format);
  if (int rc = sdl->init()) return rc;
  out = std::move(sdl);
  return 0;
}

}  // namespace platform
