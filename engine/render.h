#pragma once
// Headless rendering: the song (or a running preview) as the driver would hear it, for
// `korvan --render` and the tests. Frames come from the buffer-fill routine exactly as a driver
// calls it: one call per 1,024-frame buffer, alternating between two buffers in flat memory,
// under the audio lock, so ticks fall on the same frames as in live playback.
#include <cstdint>

#include "engine/mixer.h"
#include "engine/sound_driver.h"

// Result codes of renderFrames beyond kSongOk and kSongNoMemory.
inline constexpr int kRenderOutputRunning = 1;  // live output owns the buffers: nothing rendered

// Prepares a headless render of the song in memory from its start: the pitch table for `rate`
// (allocated when missing), restartSong, the output stage, no kept frames. 0 or kSongNoMemory.
int renderBegin(uint16_t rate, bool stereo, bool bits16);

// Renders `frames` frames in the current output format (selectOutputStage, or setOutputFormat)
// at the current rate (buildPitchTable) into `destination`, which holds frames ×
// outputFrameBytes() bytes. The frames of the last buffer that are not handed out are kept and
// come first on the next call, so a song can be rendered in pieces of any size.
// `routine` is mixCallback unless a preview is rendered (previewCallback).
int renderFrames(uint8_t* destination, uint32_t frames, BufferFillRoutine routine = nullptr);

// The frames of one call of the fill routine in a render (eight of a driver's buffers).
inline constexpr uint32_t kRenderBufferFrames = 8 * kBufferFrames;
// Mixes `frames` frames to `destination`, as a fill routine mixes one buffer, with the render's
// buffers set up as they are for a BufferFillRoutine.
using FrameFillRoutine = void (*)(uint8_t* destination, uint32_t frames);
// renderFrames with a routine that mixes to any memory: every whole buffer of the render goes
// straight into `destination`, with no copy out of the render's own buffers; only the buffer
// that the end of `destination` cuts is mixed into those and its rest kept. The bytes are the
// same as renderFrames gives, and either may follow the other.
int renderFramesInto(uint8_t* destination, uint32_t frames, FrameFillRoutine routine);
// Drops the kept frames (after restartSong or a format change).
void renderReset();
