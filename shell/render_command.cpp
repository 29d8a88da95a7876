// korvan --render: the song as a driver hears it, into a WAVE file.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/flat_heap.h"
#include "engine/mixer.h"
#include "engine/player.h"
#include "engine/render.h"
#include "engine/song.h"
#include "formats/byte_order.h"
#include "formats/readers.h"
#include "shell/command_support.h"
#include "shell/commands.h"
#include "shell/song_end.h"

namespace {

// Without --seconds a song whose end cannot be found still stops.
constexpr double kLongestRender = 3600;

struct RenderOptions {
  std::string out, module;
  uint32_t rate = 44100;
  bool stereo = true, bits16 = true;
  int boost = -1;
  double seconds = kLongestRender;
};

bool parseOptions(int argc, char** argv, RenderOptions& o) {
  if (argc < 4) return false;
  o.out = argv[2];
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char*& v) {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    const char* v = nullptr;
    char* end = nullptr;
    if (a == "--rate") {
      if (!value(v)) return false;
      long r = std::strtol(v, &end, 10);
      if (*end || r < 4000 || r > 65535) return false;
      o.rate = static_cast<uint32_t>(r);
    } else if (a == "--format") {
      if (!value(v)) return false;
      std::string f = v;
      if (f != "8m" && f != "8s" && f != "16m" && f != "16s") return false;
      o.bits16 = f[0] == '1';
      o.stereo = f.back() == 's';
    } else if (a == "--boost") {
      if (!value(v)) return false;
      long b = std::strtol(v, &end, 10);
      if (*end || b < 0 || b > 100000) return false;
      o.boost = static_cast<int>(b);
    } else if (a == "--seconds") {
      if (!value(v)) return false;
      double s = std::strtod(v, &end);
      if (*end || !(s > 0) || s > kLongestRender * 24) return false;
      o.seconds = s;
    } else if (o.module.empty() && i == argc - 1) {
      o.module = a;
    } else {
      return false;
    }
  }
  return !o.module.empty();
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

void renderFill() {
  outputBuffers.current ^= 1;
  FlatAddress buffer = outputBuffers.buffer[outputBuffers.current];
  if (buffer == 0) return;
  uint8_t* d = flatPointer(buffer);
  const uint32_t frameBytes = outputFrameBytes();
  for (uint32_t left = outputBuffers.frames; left > 0;) {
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
      bool newPattern = rowBefore == kRowsPerTrack - 1 || rowBefore == 254;
      bool ended = false;
      if (player.rowsRead != rowsBefore) {
        int entry = newPattern ? followingEntry(entryBefore) : entryBefore;
        ended = gWatch.rowStarted(entry, player.playingRow);
      } else if (player.tick == 0 && player.currentRow == kRowsPerTrack) {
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

class WaveFile {
 public:
  WaveFile(const std::string& path, const RenderOptions& o) : o_(o) {
    ok_ = platform::fileCreate(path, handle_) == 0;
    uint8_t header[44] = {0};
    write(header, sizeof header);  // patched by finish()
  }
  ~WaveFile() {
    if (handle_ != platform::kNoFile) platform::fileClose(handle_);
  }
  void write(const void* data, uint32_t n) {
    if (!ok_) return;
    uint32_t put = 0;
    if (platform::fileWrite(handle_, data, n, put) != 0 || put < n) ok_ = false;
  }
  bool finish(uint32_t dataBytes) {
    const uint16_t channels = o_.stereo ? 2 : 1, bits = o_.bits16 ? 16 : 8;
    const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    putLe32(h + 4, 36 + dataBytes);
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
    uint32_t ignored = 0;
    if (ok_ && platform::fileSeek(handle_, 0, platform::SeekFrom::start, ignored) != 0) ok_ = false;
    write(h, sizeof h);
    if (platform::fileClose(handle_) != 0) ok_ = false;
    handle_ = platform::kNoFile;
    return ok_;
  }

 private:
  const RenderOptions& o_;
  platform::FileHandle handle_ = platform::kNoFile;
  bool ok_ = false;
};

}  // namespace

int runRenderCommand(int argc, char** argv) {
  RenderOptions o;
  if (!parseOptions(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: korvan --render OUT.wav [--rate HZ] [--format 8m|8s|16m|16s] [--boost N] "
                 "[--seconds S] MODULE\n");
    return 1;
  }
  if (!commandHeapReady()) return 1;
  if (commandLoad(o.module) != 0) return 1;
  if (pitchTableInit(static_cast<uint16_t>(o.rate)) != 0) {
    std::fprintf(stderr, "Not enough memory\n");
    return 1;
  }
  buildPitchTable(static_cast<uint16_t>(o.rate));
  selectOutputStage(o.stereo, o.bits16);
  if (o.boost >= 0) setBoost(o.boost);
  armVoices(song.channelCount);
  applyPanning(song.monoOutput != 0);
  restartSong();
  renderReset();
  gWatch.reset();
  gFramesMixed = 0;
  gEndFrame = -1;

  const std::string temporary = temporaryPathFor(o.out);
  WaveFile wave(temporary, o);
  const uint32_t frameBytes = outputFrameBytes();
  const uint64_t cap = static_cast<uint64_t>(std::llround(o.seconds * o.rate));
  const bool progress = ::isatty(2) == 1;
  // Written 256 KB at a time (16-bit stereo): fewer, larger writes cost the system less.
  constexpr uint32_t kPiece = 65536;
  std::vector<uint8_t> piece(kPiece * frameBytes);
  uint64_t written = 0;
  uint64_t nextReport = 0;
  int rc = 0;
  while (written < cap) {
    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kPiece, cap - written));
    rc = renderFrames(piece.data(), n, renderFill);
    if (rc != 0) break;
    if (gEndFrame >= 0 && static_cast<uint64_t>(gEndFrame) < written + n)
      n = static_cast<uint32_t>(gEndFrame - static_cast<int64_t>(written));
    wave.write(piece.data(), n * frameBytes);
    written += n;
    if (gEndFrame >= 0 && written >= static_cast<uint64_t>(gEndFrame)) break;
    if (progress && written >= nextReport) {
      std::fprintf(stderr, "\rRendering %s: %llu s", o.module.c_str(),
                   static_cast<unsigned long long>(written / o.rate));
      nextReport = written + 5ull * o.rate;
    }
  }
  if (progress)
    std::fprintf(stderr, "\rRendering %s: %llu s\n", o.module.c_str(),
                 static_cast<unsigned long long>(written / o.rate));
  const uint64_t bytes = written * frameBytes;
  bool ok = rc == 0 && bytes <= 0xFFFFFFFFull - 36 && wave.finish(static_cast<uint32_t>(bytes));
  clearSong();
  if (commitTemporary(temporary, o.out, ok) != 0) {
    std::fprintf(stderr, "%s\n", rc == kSongNoMemory ? "Not enough memory" : ("Can't save " + o.out).c_str());
    return 1;
  }
  return 0;
}
