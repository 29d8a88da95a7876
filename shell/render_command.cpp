// korvan --render: the song as a driver hears it, into a WAVE or FLAC file, or as a WAVE stream
// to standard output; optionally one more file per channel.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/model/flat_heap.h"
#include "engine/mixer.h"
#include "engine/player.h"
#include "engine/render.h"
#include "engine/model/song.h"
#include "formats/byte_order.h"
#include "formats/readers.h"
#include "platform/file.h"
#include "platform/path_info.h"
#include "platform/save_file.h"
#include "platform/sound_file.h"
#include "platform/write_behind.h"
#include "shell/command_support.h"
#include "shell/commands.h"
#include "shell/song_end.h"

namespace {

// Without --seconds a song whose end cannot be found still stops.
constexpr double kLongestRender = 3600;
constexpr uint32_t kLowestRate = 4000, kHighestRate = 65535;
constexpr long kHighestBoost = 100000;

struct RenderOptions {
  std::string out, module, stems;
  uint32_t rate = 44100;
  bool stereo = true, bits16 = true;
  int boost = -1;
  double seconds = kLongestRender;
};

constexpr char kUsage[] =
    "usage: korvan --render OUT.wav|OUT.flac|- [--rate HZ] [--format 8m|8s|16m|16s] [--boost N]\n"
    "                      [--seconds S] [--stems DIR] MODULE\n";

bool usageError(const std::string& text) {
  std::fprintf(stderr, "korvan --render: %s\n", text.c_str());
  return false;
}

// Reads the options into `o`; false with the message on standard error.
bool parseOptions(int argc, char** argv, RenderOptions& o) {
  if (argc < 4) {
    std::fputs(kUsage, stderr);
    return false;
  }
  o.out = argv[2];
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    const bool takesValue = a == "--rate" || a == "--format" || a == "--boost" ||
                            a == "--seconds" || a == "--stems";
    if (takesValue && i + 1 >= argc) return usageError(a + " needs a value");
    const char* v = takesValue ? argv[++i] : nullptr;
    char* end = nullptr;
    if (a == "--rate") {
      long r = std::strtol(v, &end, 10);
      if (*end || end == v || r < long(kLowestRate) || r > long(kHighestRate))
        return usageError("--rate takes 4000 to 65535 (Hz), not " + std::string(v));
      o.rate = static_cast<uint32_t>(r);
    } else if (a == "--format") {
      const std::string f = v;
      if (f != "8m" && f != "8s" && f != "16m" && f != "16s")
        return usageError("--format takes 8m, 8s, 16m or 16s, not " + f);
      o.bits16 = f[0] == '1';
      o.stereo = f.back() == 's';
    } else if (a == "--boost") {
      long b = std::strtol(v, &end, 10);
      if (*end || end == v || b < 0 || b > kHighestBoost)
        return usageError("--boost takes 0 to 100000, not " + std::string(v));
      o.boost = static_cast<int>(b);
    } else if (a == "--seconds") {
      double s = std::strtod(v, &end);
      if (*end || end == v || !(s > 0) || s > kLongestRender * 24)
        return usageError("--seconds takes more than 0 up to 86400, not " + std::string(v));
      o.seconds = s;
    } else if (a == "--stems") {
      o.stems = v;
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "korvan: unknown option %s (korvan --help lists the options)\n", a.c_str());
      return false;
    } else if (o.module.empty()) {
      o.module = a;
    } else {
      return usageError("one module only, not " + o.module + " and " + a);
    }
  }
  if (o.module.empty()) return usageError("no module given");
  return true;
}

bool endsWith(const std::string& text, const char* tail) {
  const size_t n = std::strlen(tail);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != tail[i]) return false;
  return true;
}

// The fill routine of the render: mixCallback's own work (flip the buffer, mix its frames, the
// player's ticks inside), split only where a tick falls so the rows can be watched. The bytes
// are those mixCallback gives.
SongEndWatch gWatch;
uint64_t gFramesMixed = 0;
int64_t gEndFrame = -1;

// The sequence entry the player moves to from `from` when a pattern ends: the next one that
// names an existing pattern, wrapping at the end (as the player itself chooses it).
int followingEntry(int from) {
  int e = from;
  for (int tries = 0; tries <= kSequenceSize; ++tries) {
    e = (e + 1) & 255;
    if (e >= song.sequenceLength) e = 0;
    if (e < song.sequenceLength && song.sequence[e] < song.patternCount) return e;
  }
  return -1;
}

void renderFill(uint8_t* d, uint32_t frames) {
  const uint32_t frameBytes = outputFrameBytes();
  for (uint32_t left = frames; left > 0;) {
    const bool tickNow = mixer.tickFramesLeft == 0;
    // What the tick starts from: a jump in the row it reads changes the position at once, so
    // the entry of that row is taken from before.
    const int entryBefore = player.sequencePosition, rowBefore = player.currentRow;
    const uint32_t rowsBefore = player.rowsRead;
    // The tick mixFrames would start here, played first so that its frames are mixed in one go.
    if (tickNow) startTick();
    const uint32_t n = std::min(left, mixer.tickFramesLeft);
    mixFrames(d, n);
    if (tickNow && gEndFrame < 0) {
      bool newPattern = rowBefore == kRowsPerTrack - 1 || rowBefore == kRowBreakPending;
      bool ended = false;
      if (player.rowsRead != rowsBefore) {
        int entry = newPattern ? followingEntry(entryBefore) : entryBefore;
        ended = gWatch.rowStarted(entry, player.playingRow);
      } else if (player.tick == 0 && player.currentRow == kRowPatternChange) {
        // No pattern to play: silence for ever, which ends the song as well.
        ended = true;
      }
      if (ended) gEndFrame = static_cast<int64_t>(gFramesMixed);
    }
    d += n * frameBytes;
    left -= n;
    gFramesMixed += n;
  }
}

// Where the frames go: a WAVE file (its header patched with the lengths at the end), a WAVE
// stream (standard output, a pipe: the lengths say "unknown", as streaming tools write them),
// or a FLAC file.
class RenderSink {
 public:
  virtual ~RenderSink() = default;
  virtual bool write(const uint8_t* frames, uint32_t count) = 0;
  // A sink that takes frames at any place (writeAt, at `offset` bytes into the sound, from
  // several threads at once) and is told how far the sound is written without a gap (written).
  virtual bool writesAt() const { return false; }
  virtual bool writeAt(const uint8_t*, uint32_t, uint64_t) { return false; }
  virtual void written(uint64_t) {}
  virtual bool finish(uint64_t frames) = 0;
};

class WaveSink : public RenderSink {
 public:
  // `synced`: a file that is synced when done (not a device or a pipe written in place).
  WaveSink(platform::FileHandle handle, bool owned, bool stream, bool synced, const RenderOptions& o)
      : handle_(handle), owned_(owned), stream_(stream), synced_(synced),
        // A file in memory has no disk to send its pages to ahead of the sync.
        hinted_(synced && handle != platform::kNoFile && !platform::fileInMemory(handle)), o_(o) {
    ok_ = handle_ != platform::kNoFile;
    uint8_t h[kHeaderBytes];
    header(h, kUnknownLength);  // patched by finish() unless streamed
    put(h, sizeof h);
  }
  ~WaveSink() override {
    writeback_.stop();
    if (owned_ && handle_ != platform::kNoFile) platform::fileClose(handle_);
  }
  // In order: a stream, or a file written in place (neither is synced, so neither is hinted).
  bool write(const uint8_t* frames, uint32_t count) override {
    put(frames, count * frameBytes());
    return ok_;
  }
  // A file (not a stream, not written in place) takes its frames at their places.
  bool writesAt() const override { return !stream_ && synced_; }
  bool writeAt(const uint8_t* frames, uint32_t count, uint64_t offset) override {
    const uint32_t bytes = count * frameBytes();
    uint32_t done = 0;
    if (!ok_ || platform::fileWriteAt(handle_, int64_t(kHeaderBytes + offset), frames, bytes, done) != 0 ||
        done < bytes)
      ok_ = false;
    return ok_;
  }
  // The file is synced before it replaces the old one: its pages go to the disk a megabyte at a
  // time while the rest is mixed (a request per piece measured slower than none), so that the
  // sync waits only for the last of them.
  void written(uint64_t bytes) override {
    const int64_t end = int64_t(kHeaderBytes + bytes);
    if (hinted_ && ok_ && end - writtenBack_ >= kWritebackBytes) {
      writeback_.reach(end);
      writtenBack_ = end;
    }
  }
  bool finish(uint64_t frames) override {
    writeback_.stop();
    const uint64_t bytes = frames * frameBytes();
    if (!stream_) {
      if (bytes > 0xFFFFFFFFull - 36) ok_ = false;
      uint8_t h[kHeaderBytes];
      header(h, static_cast<uint32_t>(bytes));
      uint32_t ignored = 0;
      if (ok_ && platform::fileSeek(handle_, 0, platform::SeekFrom::start, ignored) != 0) ok_ = false;
      put(h, sizeof h);
    }
    if (owned_ && platform::fileClose(handle_) != 0) ok_ = false;
    handle_ = platform::kNoFile;
    return ok_;
  }

 private:
  static constexpr uint32_t kUnknownLength = 0xFFFFFFFF, kHeaderBytes = 44;
  uint32_t frameBytes() const { return (o_.stereo ? 2 : 1) * (o_.bits16 ? 2 : 1); }
  void put(const void* data, uint32_t n) {
    if (!ok_ || n == 0) return;
    uint32_t done = 0;
    if (platform::fileWrite(handle_, data, n, done) != 0 || done < n) ok_ = false;
  }
  void header(uint8_t* h, uint32_t dataBytes) const {
    const uint16_t channels = o_.stereo ? 2 : 1, bits = o_.bits16 ? 16 : 8;
    const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
    std::memcpy(h, "RIFF", 4);
    putLe32(h + 4, dataBytes == kUnknownLength ? kUnknownLength : 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    putLe32(h + 16, 16);
    putLe16(h + 20, 1);  // PCM
    putLe16(h + 22, channels);
    putLe32(h + 24, o_.rate);
    putLe32(h + 28, o_.rate * block);
    putLe16(h + 32, block);
    putLe16(h + 34, bits);
    std::memcpy(h + 36, "data", 4);
    putLe32(h + 40, dataBytes);
  }

  platform::FileHandle handle_;
  platform::WritebackHints writeback_{[this](int64_t offset, int64_t bytes) {
    platform::fileStartWriteback(handle_, offset, bytes);
  }};
  static constexpr int64_t kWritebackBytes = 1 << 20;
  int64_t writtenBack_ = 0;        // the bytes from the start handed to the writeback hints
  bool owned_, stream_, synced_, hinted_;
  const RenderOptions& o_;
  std::atomic<bool> ok_{false};  // set false by the threads that write at places as well
};

class FlacSink : public RenderSink {
 public:
  FlacSink(const std::string& path, const RenderOptions& o, std::string& error) {
    ok_ = file_.openFlac(path, o.rate, o.stereo ? 2 : 1, o.bits16 ? 16 : 8, error);
  }
  bool write(const uint8_t* frames, uint32_t count) override { return ok_ = ok_ && file_.write(frames, count); }
  bool finish(uint64_t) override { return file_.close() && ok_; }

 private:
  platform::SoundFileWriter file_;
  bool ok_ = false;
};

bool isStandardOutput(const std::string& path) { return path == "-"; }

// Opens the sink for `path` (written to `temporary` unless it is standard output or written in
// place); nullptr with the reason in `error`.
std::unique_ptr<RenderSink> openSink(const std::string& path, const std::string& temporary,
                                     const RenderOptions& o, std::string& error) {
  if (isStandardOutput(path)) return std::make_unique<WaveSink>(STDOUT_FILENO, false, true, false, o);
  if (endsWith(path, ".flac")) {
    auto sink = std::make_unique<FlacSink>(temporary, o, error);
    return error.empty() ? std::move(sink) : nullptr;
  }
  platform::FileHandle handle = platform::kNoFile;
  if (platform::fileCreate(temporary, handle) != 0) {
    error = platform::lastFileError() ? std::strerror(platform::lastFileError()) : "";
    return nullptr;
  }
  // A pipe or a device cannot be sought back to: its header gives the streaming lengths.
  uint32_t ignored = 0;
  const bool inPlace = platform::writesInPlace(path);
  const bool stream = inPlace && platform::fileSeek(handle, 0, platform::SeekFrom::start, ignored) != 0;
  return std::make_unique<WaveSink>(handle, true, stream, !inPlace, o);
}

// One line on a terminal's standard error, rewritten as the render goes: where the song is, the
// seconds rendered and how many times faster than real time.
class Progress {
 public:
  Progress(const std::string& what, uint32_t rate)
      : shown_(::isatty(STDERR_FILENO) == 1), what_(what), rate_(rate),
        start_(std::chrono::steady_clock::now()), next_(start_) {}
  void update(uint64_t frames, bool last = false) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!last && now < next_) return;
    next_ = now + std::chrono::milliseconds(200);
    const double seconds = double(frames) / rate_;
    const double wall = std::chrono::duration<double>(now - start_).count();
    const double speed = wall > 0 ? seconds / wall : 0.0;
    // At the end the player has already wrapped to the song's start: the entry is left out.
    if (last)
      std::fprintf(stderr, "\r%s: %7.1f s rendered, %6.0fx real time, done%16s\n", what_.c_str(), seconds,
                   speed, "");
    else
      std::fprintf(stderr, "\r%s: entry %3d of %3d, %7.1f s rendered, %6.0fx real time", what_.c_str(),
                   player.sequencePosition + 1, int(song.sequenceLength), seconds, speed);
    std::fflush(stderr);
  }

 private:
  bool shown_;
  std::string what_;
  uint32_t rate_;
  std::chrono::steady_clock::time_point start_, next_;
};

// Plays the song once from its start into `path`, written to `temporary` (made here) and left
// there for the caller to commit; `soloChannel` >= 0 mutes every other channel. 0, or 1 with the
// message on standard error.
int renderSong(const RenderOptions& o, const std::string& path, std::string& temporary, int soloChannel) {
  for (int c = 0; c < MAX_CHANNELS; ++c) setChannelMute(c, soloChannel < 0 || c == soloChannel);
  armVoices(song.channelCount);
  applyPanning(song.monoOutput != 0);
  restartSong();
  renderReset();
  gWatch.reset();
  gFramesMixed = 0;
  gEndFrame = -1;

  platform::clearFileError();
  std::string error;
  temporary = isStandardOutput(path) ? path : temporaryPathFor(path);
  if (temporary.empty()) {
    std::fprintf(stderr, "%s\n", cantSaveText(path).c_str());
    return 1;
  }
  std::unique_ptr<RenderSink> sink = openSink(path, temporary, o, error);
  if (!sink) {
    std::fprintf(stderr, "Can't save %s%s%s\n", path.c_str(), error.empty() ? "" : ": ", error.c_str());
    return 1;
  }
  const uint32_t frameBytes = outputFrameBytes();
  // Rounded half up by hand: korvan then needs nothing of the maths library and does not load it.
  const uint64_t cap = [](double x) { uint64_t t = uint64_t(x); return t + (x - double(t) >= 0.5); }(o.seconds * o.rate);
  Progress progress(soloChannel < 0 ? o.module : o.module + " channel " + std::to_string(soloChannel + 1),
                    o.rate);
  // Mixed and written 256 KB at a time (16-bit stereo) to a file: fewer, larger writes cost the
  // system less (on disk 256 KB measured a tenth faster than 128 KB, 512 KB no faster again).
  // Standard output, a device or a pipe takes one render buffer (32 KB) at a time: such writes
  // mostly stay on this thread, where only the first piece is ever mixed into, and each page of
  // it costs a fault the first time. A piece is no larger than the render and left uncleared: the
  // mixer writes every byte of it before it is written out, and clearing it would cost a short
  // render more than its mixing.
  constexpr uint32_t kPiece = 65536;
  const bool inPlace = isStandardOutput(path) || platform::writesInPlace(path);
  const uint32_t pieceFrames = static_cast<uint32_t>(
      std::min<uint64_t>(inPlace ? kRenderBufferFrames : kPiece, std::max<uint64_t>(cap, 1)));
  // The next piece of the song into `piece`: its frames, 0 once the song or the length has ended,
  // -1 when mixing failed (rc says why).
  uint64_t made = 0;
  int rc = 0;
  auto makePiece = [&](uint8_t* piece) -> int64_t {
    if (made >= cap || (gEndFrame >= 0 && made >= static_cast<uint64_t>(gEndFrame))) return 0;
    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(pieceFrames, cap - made));
    // The last piece takes the whole of its last buffer when it has room: those frames are mixed
    // either way, and mixed into the piece they need none of the render's own buffers.
    const uint32_t mixed = pieceFrames % kRenderBufferFrames == 0
                               ? (n + kRenderBufferFrames - 1) / kRenderBufferFrames * kRenderBufferFrames
                               : n;
    rc = renderFramesInto(piece, mixed, renderFill);
    if (rc != 0) return -1;
    if (gEndFrame >= 0 && static_cast<uint64_t>(gEndFrame) < made + n)
      n = static_cast<uint32_t>(gEndFrame - static_cast<int64_t>(made));
    made += n;
    progress.update(made);
    return n;
  };
  bool ok = true;
  uint64_t written = 0;
  if (sink->writesAt()) {
    // A file: two threads take turns at mixing, each writing what it mixed at its place.
    platform::TakeTurns turns(
        pieceFrames * frameBytes, [&](uint8_t* piece) { return makePiece(piece) * frameBytes; },
        [&sink, frameBytes](const uint8_t* frames, uint32_t bytes, uint64_t offset) {
          return sink->writeAt(frames, bytes / frameBytes, offset);
        },
        [&sink](uint64_t bytes) { sink->written(bytes); });
    uint64_t bytes = 0;
    ok = turns.run(bytes) == platform::TakeTurns::kDone;
    written = bytes / frameBytes;
  } else {
    // Standard output, a device, a pipe or a FLAC file: written in order, beside the mixing
    // where that pays.
    platform::WriteBehind writer(pieceFrames * frameBytes, [&sink, frameBytes](const uint8_t* frames,
                                                                               uint32_t bytes) {
      return sink->write(frames, bytes / frameBytes);
    });
    for (;;) {
      uint8_t* piece = writer.buffer();
      if (!piece) break;
      const int64_t n = makePiece(piece);
      if (n <= 0) break;
      writer.submit(uint32_t(n) * frameBytes);
      written += uint64_t(n);
    }
    ok = writer.finish();
  }
  progress.update(written, true);
  ok = sink->finish(written) && ok && rc == 0;
  sink.reset();
  if (isStandardOutput(path)) {
    if (!ok) std::fprintf(stderr, "%s\n", rc == kSongNoMemory ? "Not enough memory" : "Can't write the sound to standard output");
    return ok ? 0 : 1;
  }
  if (!ok) {
    std::fprintf(stderr, "%s\n", rc == kSongNoMemory ? "Not enough memory" : cantSaveText(path).c_str());
    return 1;
  }
  return 0;
}

// The files of one render: each written to its temporary, and only when all of them are done
// renamed over their targets, so that a render that fails (a full disk at the fifth channel)
// leaves every file as it was and makes none.
class RenderOutputs {
 public:
  ~RenderOutputs() {
    for (const Output& out : outputs_) commitTemporary(out.temporary, out.path, false);
  }
  void add(const std::string& path, const std::string& temporary) {
    if (temporary.empty() || isStandardOutput(path)) return;
    const std::string target = platform::saveTarget(path);
    outputs_.push_back({path, temporary, target, platform::pathExists(target)});
  }
  // 0, or 1 with the message on standard error; the files this render made before one that
  // failed are deleted again.
  int commit() {
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
      platform::clearFileError();
      if (commitTemporary(outputs_[i].temporary, outputs_[i].path, true) == 0) continue;
      std::fprintf(stderr, "%s\n", cantSaveText(outputs_[i].path).c_str());
      for (std::size_t j = 0; j < i; ++j)
        if (!outputs_[j].existed) platform::fileDelete(outputs_[j].target);
      outputs_.erase(outputs_.begin(), outputs_.begin() + std::ptrdiff_t(i) + 1);
      return 1;
    }
    outputs_.clear();
    return 0;
  }

 private:
  struct Output {
    std::string path, temporary, target;
    bool existed;
  };
  std::vector<Output> outputs_;
};

// DIR/NN.EXT for channel NN, the extension of the main output (".wav" for standard output).
std::string stemPath(const RenderOptions& o, int channel) {
  const bool flac = endsWith(o.out, ".flac");
  char name[32];
  std::snprintf(name, sizeof name, "channel%02d.%s", channel + 1, flac ? "flac" : "wav");
  return o.stems + (o.stems.empty() || o.stems.back() == '/' ? "" : "/") + name;
}

}  // namespace

int runRenderCommand(int argc, char** argv) {
  RenderOptions o;
  if (!parseOptions(argc, argv, o)) return kUsageExitCode;
  if (!o.stems.empty() && !platform::isDirectory(o.stems)) {
    std::fprintf(stderr, "korvan --render: --stems needs an existing folder, not %s\n", o.stems.c_str());
    return kUsageExitCode;
  }
  if (!commandHeapReady()) return 1;
  if (commandLoad(o.module) != 0) return 1;
  // Builds the table for the rate as well.
  if (pitchTableInit(static_cast<uint16_t>(o.rate)) != 0) {
    std::fprintf(stderr, "Not enough memory\n");
    return 1;
  }
  selectOutputStage(o.stereo, o.bits16);
  // Without --boost the render takes the mixer's default, not what an earlier render set.
  setBoost(o.boost >= 0 ? o.boost : MixerState{}.boost);
  TemporaryFileGuard guard;
  RenderOutputs outputs;
  std::string temporary;
  int rc = renderSong(o, o.out, temporary, -1);
  outputs.add(o.out, temporary);
  for (int c = 0; rc == 0 && !o.stems.empty() && c < song.channelCount; ++c) {
    const std::string stem = stemPath(o, c);
    rc = renderSong(o, stem, temporary, c);
    outputs.add(stem, temporary);
  }
  if (rc == 0) rc = outputs.commit();
  for (int c = 0; c < MAX_CHANNELS; ++c) setChannelMute(c, true);
  clearSong();
  return rc;
}
