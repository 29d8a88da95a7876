#pragma once
// Audio output back ends. Every back end plays two buffers in turn; when it has played one
// through, it asks for it to be refilled while the other one plays. The refill runs on the back
// end's own thread with the audio lock held: that thread is what the sound card's interrupt was.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

// The audio lock. The main program holds it for the few instructions that change what the
// refill routine reads; the refill routine always runs under it. Not recursive: never start or
// stop output while holding it (stopping waits for the back end's thread).
std::mutex& audioMutex();

// Codes a back end reports when it cannot start (the driver's own error codes).
inline constexpr int kBackEndUnknown = 5;   // the driver file names no back end of this program
inline constexpr int kBackEndNoDevice = 6;  // the device cannot be opened
inline constexpr int kBackEndFileError = 7; // the recording file cannot be created

// Frame layout: 8-bit frames are unsigned (128 is silence), 16-bit frames are signed native
// words; stereo frames hold left, then right.
struct AudioFormat {
  uint32_t rate = 22050;
  bool stereo = true;
  bool bits16 = true;
  uint32_t frameBytes() const { return (stereo ? 2u : 1u) * (bits16 ? 2u : 1u); }
};

// What the back end plays: two buffers of `frames` frames each, and the routine that refills
// the buffer that has just been played. `refill` is called under the audio lock.
struct AudioRing {
  uint8_t* buffer[2] = {nullptr, nullptr};
  uint32_t frames = 1024;
  void (*refill)(void* context) = nullptr;
  void* context = nullptr;
};

// Walks the two buffers of a ring for one back end: copies frames out and calls the refill
// routine each time a buffer has been used up. The first pull refills both buffers (buffer 0,
// then buffer 1) so that nothing stale is ever heard.
class BufferPlayer {
 public:
  using MicrosecondClock = uint64_t (*)();
  void begin(const AudioRing& ring, uint32_t frameBytes);
  // Counts the pulls that came too late for a device that holds `heldFrames` of its own beyond
  // what the last pull gave it, playing `rate` frames a second: then it must have run dry (an
  // underrun). Off until called; `now` replaces the steady clock (tests).
  void countLateness(uint32_t heldFrames, uint32_t rate, MicrosecondClock now = nullptr);
  uint64_t latePulls() const { return late_.load(std::memory_order_relaxed); }
  // Copies `frames` frames to dst, taking the audio lock. Called on the back end's thread.
  void pull(uint8_t* dst, uint32_t frames);
  // Index of the buffer being played and the frame inside it; readable from any thread.
  void position(uint32_t& buffer, uint32_t& frame) const;

 private:
  AudioRing ring_;
  uint32_t frameBytes_ = 4;
  bool primed_ = false;
  std::atomic<uint32_t> where_{0};  // buffer << 16 | frame
  MicrosecondClock now_ = nullptr;  // set while lateness is counted
  uint32_t heldFrames_ = 0, rate_ = 1, lastFrames_ = 0;
  uint64_t lastEnd_ = 0;
  std::atomic<uint64_t> late_{0};
};

// Frames the SDL device holds of its own for a ring of `ringFrames` frames: half a ring buffer,
// 64 to 256 frames (audio_sdl.cpp asks for that many).
inline uint32_t sdlDeviceFramesFor(uint32_t ringFrames) {
  return ringFrames / 2 < 64 ? 64 : ringFrames / 2 > 256 ? 256 : ringFrames / 2;
}
// The longest a note waits to be heard with the SDL device: both ring buffers and the device's
// own, in milliseconds at `rate`.
inline double worstOutputLatencyMs(uint32_t ringFrames, uint32_t rate) {
  return rate ? 1000.0 * double(2 * ringFrames + sdlDeviceFramesFor(ringFrames)) / rate : 0;
}

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual uint32_t maxRate() const = 0;
  // Rates are clamped to 4000..maxRate(). Takes effect at once, also while output runs.
  virtual int setRate(uint32_t hz) = 0;
  virtual uint32_t rate() const = 0;
  // Starts playing the ring; 0 or a back-end error code.
  virtual int start(const AudioRing& ring) = 0;
  // Stops; when it returns the refill routine no longer runs and the buffers may go.
  virtual void stop() = 0;
  virtual bool running() const = 0;
  virtual void position(uint32_t& buffer, uint32_t& frame) const = 0;
  // Frames the device itself holds beyond the two buffers (what it was given but has not played
  // yet): SDL's own buffer; 0 for the paced back ends, which take frames as their time passes.
  virtual uint32_t deviceFrames() const { return 0; }
  // Times the device ran dry since output started (BufferPlayer::countLateness); 0 for the
  // paced back ends, which never do.
  virtual uint64_t underruns() const { return 0; }
};

// Back ends by the name a driver file gives: "sdl" (the default audio device), "wave" (writes
// the output to a WAVE file at real-time pace), "silent" (plays nothing at real-time pace).
// Returns 0 and the output, or kBackEndUnknown / kBackEndNoDevice.
int openAudioOutput(const std::string& backEnd, const AudioFormat& format, std::unique_ptr<AudioOutput>& out);

// The "sdl" back end refuses SDL's dummy and disk drivers, which nobody can hear. Measurements of
// the output path (bench/) switch that off to run it on a machine without a sound card.
void allowInaudibleSdlDrivers(bool allow);

// The clock that paces the silent and WAVE back ends. Real time unless another is installed.
class AudioClock {
 public:
  virtual ~AudioClock() = default;
  // A new output run starts at frame 0.
  virtual void begin() = 0;
  // Blocks until `frame` frames at `rate` Hz have passed since begin(); false when interrupted.
  virtual bool waitUntil(uint64_t frame, uint32_t rate) = 0;
  // Makes the current and every later waitUntil return false until the next begin().
  virtual void interrupt() = 0;
};
// Installs a clock for the output runs that start afterwards; nullptr restores real time. The
// clock must outlive those runs.
void setAudioClock(AudioClock* clock);

// A clock that moves only when told to: lets a caller step the silent and WAVE back ends
// buffer by buffer (batch rendering, tests).
class ManualAudioClock final : public AudioClock {
 public:
  void begin() override;
  bool waitUntil(uint64_t frame, uint32_t rate) override;
  void interrupt() override;
  // Lets `frames` more frames pass.
  void advance(uint64_t frames);
  // Waits until the paced thread has used up everything advanced so far and waits for more
  // (or was interrupted).
  void waitIdle();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t allowed_ = 0;
  uint64_t waitingFor_ = 0;
  bool waiting_ = false;
  bool interrupted_ = false;
};

// Where the WAVE back end writes: $KORVAN_WAVE_FILE when set, else the first free name
// korvan00.wav … korvan99.wav in the current directory (a recording never overwrites another).
std::string waveOutputPath();

}  // namespace platform
