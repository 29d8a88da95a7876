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
constexpr uint32_t kRenderFrames = kRenderBufferFrames;
constexpr uint32_t kRenderBufferBytes = kRenderFrames * kMaxFrameBytes;
FlatAddress gBlock = 0;  // the two buffers, allocated when first mixed into and kept
// The frames of the last buffer not yet handed out stay where the routine wrote them: the two
// buffers are this file's own, and the next fill comes only after they have all been taken.
FlatAddress gKeptFrom = 0;
uint32_t gKeptBytes = 0, gKeptAt = 0;
uint32_t gCurrent = 1;  // buffer filled last; the first call fills buffer 0

// The frames renderFrames gives, each buffer's mixed by `fill` under the audio lock with the
// render's buffers in place of the driver's (restored after). `fill(direct)` mixes into the
// render's buffer outputBuffers.current names; with `direct` set it mixes into that memory
// instead, which a caller's routine can, and which then holds the whole buffer.
template <class Fill>
int renderWith(uint8_t* destination, uint32_t frames, bool canDirect, Fill fill) {
  if (soundOutputRunning()) return kRenderOutputRunning;
  const uint32_t frameBytes = outputFrameBytes();
  const uint32_t bytes = kRenderFrames * frameBytes;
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
    const bool direct = canDirect && wanted >= bytes;
    if (!direct && gBlock == 0) {
      gBlock = flatAlloc(2 * kRenderBufferBytes);
      if (gBlock == 0) return kSongNoMemory;
    }
    const OutputBuffers saved = outputBuffers;
    outputBuffers.buffer[0] = gBlock;
    outputBuffers.buffer[1] = gBlock ? gBlock + kRenderBufferBytes : 0;
    outputBuffers.frames = kRenderFrames;
    outputBuffers.current = gCurrent;
    {
      AudioLock lock;
      fill(direct ? destination : nullptr);
    }
    gCurrent = outputBuffers.current;
    if (direct) {
      outputBuffers = saved;
      destination += bytes;
      wanted -= bytes;
      continue;
    }
    gKeptFrom = outputBuffers.buffer[outputBuffers.current];
    outputBuffers = saved;
    gKeptAt = 0;
    gKeptBytes = bytes;
    take();
  }
  return kSongOk;
}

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
  if (!routine) routine = mixCallback;
  return renderWith(destination, frames, false, [routine](uint8_t*) { routine(); });
}

int renderFramesInto(uint8_t* destination, uint32_t frames, FrameFillRoutine routine) {
  return renderWith(destination, frames, true, [routine](uint8_t* direct) {
    outputBuffers.current ^= 1;
    uint8_t* d = direct ? direct : flatPointer(outputBuffers.buffer[outputBuffers.current]);
    routine(d, outputBuffers.frames);
  });
}
