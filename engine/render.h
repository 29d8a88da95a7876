#pragma once
// Headless rendering: the song (or a running preview) as the driver would hear it, for
// `korvan --render` and the tests. Frames come from the buffer-fill routine exactly as a driver
// calls it: one call per 1,024-frame buffer, alternating between two buffers in flat memory,
// under the audio lock, so ticks fall on the same frames as in live playback.
#include <cstdint>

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
// Drops the kept frames (after restartSong or a format change).
void renderReset();
