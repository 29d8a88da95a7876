#include "engine/render.h"

#include <algorithm>
#include <cstring>

#include "engine/mixer.h"
#include "engine/player.h"
#include "engine/model/song.h"

namespace {

constexpr uint32_t kMaxFrameBytes = 4;
// The render's two buffers are its own, eight times a driver's: a tick that a buffer's end cuts is
// mixed in two pieces, and every piece costs each voice its set-up.
constexpr uint32_t kRenderFrames = 8 * kBufferFrames;
FlatAddress gBlock = 0;  // the two buffers, allocated on first use and kept
// The frames of the last buffer not yet handed out stay where the routine wrote them: the two
// buffers are this file's own, and the next fill comes only after they have all been taken.
FlatAddress gKeptFrom = 0;
uint32_t gKeptBytes = 0, gKeptAt = 0;
uint32_t gCurrent = 1;  // buffer filled last; the first call fills buffer 0

}  // namespace

void renderReset() { gKeptBytes = gKeptAt = 0; }

int renderBegin(uint16_t rate, bool stereo, bool bits16) {
  if (int rc = pitchTableInit(rate)) return rc;
  restartSong();
  selectOutputStage(stereo, bits16);
  renderReset();
  return kSongOk;
}

int renderFrames(uint8_t* destination, uint32_t frames, BufferFillRoutine routine) {
  if (soundOutputRunning()) return kRenderOutputRunning;
  if (!routine) routine = mixCallback;
  if (gBlock == 0) {
    gBlock = flatAlloc(2 * kRenderFrames * kMaxFrameBytes);
    if (gBlock == 0) return kSongNoMemory;
  }
  const uint32_t frameBytes = outputFrameBytes();
  uint64_t wanted = uint64_t(frames) * frameBytes;
  auto take = [&] {
    uint32_t n = uint32_t(std::min<uint64_t>(gKeptBytes, wanted));
    if (n) std::memcpy(destination, flatPointer(gKeptFrom) + gKeptAt, n);
    destination += n;
    wanted -= n;
    gKeptAt += n;
    gKeptBytes -= n;
  };
  take();
  while (wanted > 0) {
    const OutputBuffers saved = outputBuffers;
    outputBuffers.buffer[0] = gBlock;
    outputBuffers.buffer[1] = gBlock + kRenderFrames * kMaxFrameBytes;
    outputBuffers.frames = kRenderFrames;
    outputBuffers.current = gCurrent;
    {
      AudioLock lock;
      routine();
    }
    gCurrent = outputBuffers.current;
    const uint32_t bytes = kRenderFrames * frameBytes;
    gKeptFrom = outputBuffers.buffer[outputBuffers.current];
    outputBuffers = saved;
    gKeptAt = 0;
    gKeptBytes = bytes;
    take();
  }
  return kSongOk;
}
