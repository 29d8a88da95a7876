/*
 * Feeds sound from a two-buffer ring to a back end and supplies the paced back ends, which discard
 * the sound or record it as WAVE. openAudioOutput picks an output by name; starting a paced one
 * creates a thread that waits on an AudioClock, pulls a chunk through BufferPlayer and, when
 * recording, writes it out. BufferPlayer runs the ring's refill under audioMutex and publishes its
 * position in one atomic, so readers need no lock. Stopping interrupts the clock and joins the
 * thread, which leaves the file to one thread at a time.
 */
#include "platform/audio.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/file.h"

namespace platform {

std::mutex& audioMutex() {
  static std::mutex m;
  return m;
}

// ---------------------------------------------------------------------------------------------
// BufferPlayer

namespace {

uint64_t steadyMicroseconds() {
  return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

}  // namespace

// Takes no lock, so no pull may be running. The lateness settings stay as they were; only the
// counter and its baseline are cleared.
void BufferPlayer::begin(const AudioRing& ring, uint32_t frameBytes) {
  ring_ = ring;
  frameBytes_ = frameBytes;
  primed_ = false;
  where_.store(0, std::memory_order_relaxed);
  lastEnd_ = 0;
  lastFrames_ = 0;
  late_.store(0, std::memory_order_relaxed);
}

void BufferPlayer::countLateness(uint32_t heldFrames, uint32_t rate, MicrosecondClock now) {
  std::lock_guard<std::mutex> lock(audioMutex());
  now_ = now ? now : &steadyMicroseconds;
  heldFrames_ = heldFrames;
  rate_ = rate ? rate : 1;
  // Without a baseline the next pull is not judged; it only records its end time.
  lastEnd_ = 0;
}

void BufferPlayer::pull(uint8_t* dst, uint32_t frames) {
  std::lock_guard<std::mutex> lock(audioMutex());
  const uint32_t requested = frames;
  // Both halves share one word so that a reader never sees a new buffer with an old frame. The
  // frame has 16 bits, which limits a ring buffer to 65,536 frames.
  uint32_t playing = where_.load(std::memory_order_relaxed) >> 16;
  uint32_t frame = where_.load(std::memory_order_relaxed) & 0xFFFF;
  if (!primed_) {
    // Both buffers are filled before the first one is heard.
    if (ring_.refill) {
      // The call passes no buffer index: the refill routine has to alternate by itself, beginning
      // with buffer 0.
      ring_.refill(ring_.context);
      ring_.refill(ring_.context);
    }
    primed_ = true;
    playing = 0;
    frame = 0;
  }
  while (frames > 0) {
    // A request may cross buffers: at frame 900 of 1,024, a pull of 256 copies 124 frames, has
    // that buffer refilled, then copies 132 from the other.
    uint32_t n = std::min(frames, ring_.frames - frame);
    std::memcpy(dst, ring_.buffer[playing] + size_t(frame) * frameBytes_, size_t(n) * frameBytes_);
    dst += size_t(n) * frameBytes_;
    frames -= n;
    frame += n;
    if (frame == ring_.frames) {
      // This buffer is used up: the other one plays while this one is refilled.
      playing ^= 1;
      frame = 0;
      // Published before the refill, so that a refill routine asking for the position already sees
      // the other buffer playing.
      where_.store(playing << 16, std::memory_order_relaxed);
      if (ring_.refill) ring_.refill(ring_.context);
    }
  }
  where_.store(playing << 16 | frame, std::memory_order_relaxed);
  if (now_) {
    // The device had what the last pull gave it and what it held besides; a pull that ends later
    // than those last comes after silence.
    const uint64_t end = now_();
    // In microseconds: 256 frames pulled plus 256 held at 22,050 Hz last 23,219. The product is
    // taken in 64 bits because 32 would overflow after 4,294 frames.
    const uint64_t lasts = (uint64_t(lastFrames_) + heldFrames_) * 1000000 / rate_;
    if (lastEnd_ && end - lastEnd_ > lasts) late_.fetch_add(1, std::memory_order_relaxed);
    lastEnd_ = end;
  }
  lastFrames_ = requested;
}

void BufferPlayer::position(uint32_t& buffer, uint32_t& frame) const {
  uint32_t w = where_.load(std::memory_order_relaxed);
  buffer = w >> 16;
  frame = w & 0xFFFF;
}

// ---------------------------------------------------------------------------------------------
// Clocks

namespace {

class RealTimeClock final : public AudioClock {
 public:
  void begin() override {
    std::lock_guard<std::mutex> lock(mutex_);
    start_ = std::chrono::steady_clock::now();
    interrupted_ = false;
  }
  bool waitUntil(uint64_t frame, uint32_t rate) override {
    // Counted from the start of the run, not from the previous wait, so a late wake-up does not
    // add to later ones. Frame 22,050 at 22,050 Hz is due after exactly one second.
    auto due = start_ + std::chrono::microseconds(frame * 1000000 / (rate ? rate : 1));
    std::unique_lock<std::mutex> lock(mutex_);
    // The flag stays set until begin(), so an interrupt that arrives before the wait is not lost.
    changed_.wait_until(lock, due, [&] { return interrupted_; });
    return !interrupted_;
  }
  void interrupt() override {
    std::lock_guard<std::mutex> lock(mutex_);
    interrupted_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::chrono::steady_clock::time_point start_{};
  bool interrupted_ = false;
};

RealTimeClock gRealTime;
std::atomic<AudioClock*> gClock{nullptr};

AudioClock& currentClock() {
  AudioClock* c = gClock.load();
  return c ? *c : gRealTime;
}

}  // namespace

// A paced output fetches the clock when it starts and keeps that pointer, so a change does not
// reach a run in progress.
void setAudioClock(AudioClock* clock) { gClock.store(clock); }

void ManualAudioClock::begin() {
  std::lock_guard<std::mutex> lock(mutex_);
  allowed_ = 0;
  waiting_ = false;
  interrupted_ = false;
}

bool ManualAudioClock::waitUntil(uint64_t frame, uint32_t) {
  std::unique_lock<std::mutex> lock(mutex_);
  waitingFor_ = frame;
  waiting_ = true;
  // Wakes waitIdle, which shares this condition variable and needs to see the new target.
  changed_.notify_all();
  changed_.wait(lock, [&] { return interrupted_ || allowed_ >= frame; });
  waiting_ = false;
  return !interrupted_;
}

void ManualAudioClock::interrupt() {
  std::lock_guard<std::mutex> lock(mutex_);
  interrupted_ = true;
  changed_.notify_all();
}

void ManualAudioClock::advance(uint64_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  allowed_ += frames;
  changed_.notify_all();
}

void ManualAudioClock::waitIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  // waiting_ alone is not enough, since it stays true until the paced thread wakes. With chunks of
  // 256, advance(512) from the start leaves a target of 256 that is already allowed; idle comes
  // when the target reaches 768.
  changed_.wait(lock, [&] { return interrupted_ || (waiting_ && waitingFor_ > allowed_); });
}

// ---------------------------------------------------------------------------------------------
// Silent device and WAVE writer: a thread that plays the ring at the clock's pace.

std::string waveOutputPath() {
  if (const char* named = std::getenv("KORVAN_WAVE_FILE"); named && *named) return named;
  char name[16];
  for (int i = 0; i < 100; ++i) {
    std::snprintf(name, sizeof name, "korvan%02d.wav", i);
    FileHandle h;
    if (fileOpen(name, OpenMode::read, h) != 0) return name;
    fileClose(h);
  }
  return "korvan99.wav";
}

namespace {

// Lowest byte first whatever the host's byte order: 22,050 (0x5622) in four bytes is 22 56 00 00.
void putLE(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * i));
}

// A canonical 44-byte PCM WAVE header.
void waveHeader(uint8_t (&h)[44], const AudioFormat& f, uint32_t dataBytes) {
  uint32_t channels = f.stereo ? 2 : 1, bits = f.bits16 ? 16 : 8;
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own 8 leading bytes: 44 - 8 = 36, plus the data.
  putLE(h + 4, 36 + dataBytes, 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  putLE(h + 16, 16, 4);
  putLE(h + 20, 1, 2);  // PCM
  putLE(h + 22, channels, 2);
  putLE(h + 24, f.rate, 4);
  putLE(h + 28, f.rate * f.frameBytes(), 4);
  putLE(h + 32, f.frameBytes(), 2);
  putLE(h + 34, bits, 2);
  std::memcpy(h + 36, "data", 4);
  putLE(h + 40, dataBytes, 4);
}

class PacedOutput final : public AudioOutput {
 public:
  PacedOutput(const AudioFormat& format, bool record) : format_(format), record_(record) {}
  // The thread uses the members, so it must be joined before they are destroyed.
  ~PacedOutput() override { stop(); }

  uint32_t maxRate() const override { return 48000; }
  uint32_t rate() const override { return format_.rate; }
  int setRate(uint32_t hz) override {
    hz = std::clamp<uint32_t>(hz, 4000, maxRate());
    if (hz == format_.rate) return 0;
    if (!running_) {
      format_.rate = hz;
      return 0;
    }
    // A WAVE file has one rate: the recording so far is closed and a new one begins.
    stop();
    format_.rate = hz;
    // Playback begins afresh from the stored ring, with both buffers refilled at the first pull.
    // If the start fails, the output stays stopped at the new rate.
    return start(ring_);
  }

  int start(const AudioRing& ring) override {
    stop();
    if (record_) {
      path_ = waveOutputPath();
      if (fileCreate(path_, file_) != 0) return kBackEndFileError;
      uint8_t header[44];
      // An empty header reserves the first 44 bytes; writeHeader later replaces it in place.
      waveHeader(header, format_, 0);
      uint32_t put = 0;
      if (fileWrite(file_, header, sizeof header, put) != 0 || put != sizeof header) {
        fileClose(file_);
        file_ = kNoFile;
        return kBackEndFileError;
      }
      dataBytes_ = 0;
      writeFailed_ = false;
    }
    ring_ = ring;
    player_.begin(ring, format_.frameBytes());
    // A 1,024-frame buffer gives 256 frames a step, a 256-frame one gives 128.
    chunkFrames_ = std::clamp<uint32_t>(ring.frames / 2, 32, kChunkFrames);
    chunk_.assign(size_t(chunkFrames_) * format_.frameBytes(), 0);
    clock_ = &currentClock();
    // Clears the interruption left by the last stop, which would end the new thread at its first
    // wait. It has to come before the thread exists, or it could wipe out an early stop.
    clock_->begin();
    running_ = true;
    thread_ = std::thread([this] { run(); });
    return 0;
  }

  void stop() override {
    if (!running_) return;
    clock_->interrupt();
    thread_.join();
    running_ = false;
    if (file_ != kNoFile) {
      writeHeader();
      fileClose(file_);
      file_ = kNoFile;
    }
  }

  bool running() const override { return running_; }
  void position(uint32_t& buffer, uint32_t& frame) const override { player_.position(buffer, frame); }

 private:
  // Frames per step of the thread: a quarter of a 1,024-frame buffer, so the play position moves
  // in steps of about 12 ms at 22,050 Hz; half a buffer for the shorter ones.
  static constexpr uint32_t kChunkFrames = 256;
  // Keeps data size plus 36 within the header's 32-bit fields, with 65,536 bytes to spare.
  static constexpr uint32_t kMaxData = 0xFFFFFFFFu - 36 - 0x10000;
  static constexpr uint32_t kHeaderEveryChunks = 4;

  void run() {
    uint64_t played = 0;
    uint32_t sinceHeader = 0;
    // Waits for the end of the chunk, so frames are pulled only once their time has passed.
    while (clock_->waitUntil(played + chunkFrames_, format_.rate)) {
      player_.pull(chunk_.data(), chunkFrames_);
      played += chunkFrames_;
      if (file_ != kNoFile && !writeFailed_) {
        uint32_t bytes = uint32_t(chunk_.size()), put = 0;
        // Subtracting from the limit avoids the wrap-around that dataBytes_ + bytes could have. At
        // the limit nothing is written and put stays 0.
        if (dataBytes_ > kMaxData - bytes || fileWrite(file_, chunk_.data(), bytes, put) != 0 || put != bytes) {
          writeFailed_ = true;  // disk full or 4 GB reached: the recording ends, playback goes on
          // Bytes of a partial write are in the file, so the header has to count them.
          dataBytes_ += put;
          writeHeader();
        } else {
          dataBytes_ += bytes;
        }
        // The header follows the data every buffer's worth of frames, so that a recording cut
        // short by a crash or a power cut is still a valid file of what was played.
        if (++sinceHeader == kHeaderEveryChunks && !writeFailed_) {
          sinceHeader = 0;
          writeHeader();
        }
      }
    }
  }

  void writeHeader() {
    uint8_t header[44];
    waveHeader(header, format_, dataBytes_);
    uint32_t pos = 0, put = 0;
    if (fileSeek(file_, 0, SeekFrom::start, pos) == 0) fileWrite(file_, header, sizeof header, put);
    // Back to the end, or the next chunk would overwrite the first samples.
    fileSeek(file_, 0, SeekFrom::end, pos);
  }

  AudioFormat format_;
  bool record_;
  AudioRing ring_;
  BufferPlayer player_;
  std::vector<uint8_t> chunk_;
  uint32_t chunkFrames_ = kChunkFrames;
  AudioClock* clock_ = nullptr;
  std::thread thread_;
  bool running_ = false;
  std::string path_;
  FileHandle file_ = kNoFile;
  uint32_t dataBytes_ = 0;
  bool writeFailed_ = false;
};

}  // namespace

// Defined with the SDL back end.
int openSdlAudioOutput(const AudioFormat& format, std::unique_ptr<AudioOutput>& out);

int openAudioOutput(const std::string& backEnd, const AudioFormat& format, std::unique_ptr<AudioOutput>& out) {
  // Destroys any previous output first, so its thread has ended before another opens; after a
  // failure out is empty.
  out.reset();
  AudioFormat f = format;
  f.rate = std::clamp<uint32_t>(f.rate, 4000, 48000);
  if (backEnd == "silent") {
    out = std::make_unique<PacedOutput>(f, false);
    return 0;
  }
  if (backEnd == "wave") {
    // No file is touched yet: it is created by start(), which reports any file error.
    out = std::make_unique<PacedOutput>(f, true);
    return 0;
  }
  if (backEnd == "sdl") return openSdlAudioOutput(f, out);
  return kBackEndUnknown;
}

}  // namespace platform
