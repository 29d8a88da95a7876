// Where the engine meets the sound driver and the song model: starting and stopping song
// playback and previews, registering the buffer-fill routines, reading the play position for
// recording, and what the voices do when the model changes the song under them.
#include "engine/playback.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/mixer.h"
#include "engine/model/playback_notifications.h"
#include "engine/player.h"
#include "engine/sound_driver.h"

namespace {

void stopRunningOutput() {
  if (soundOutputRunning()) stopOutput();
}

void followChannelCount() {
  armVoices(song.channelCount);
  applyPanning(song.monoOutput != 0);
}

void followPanning() {
  AudioLock lock;
  applyPanning(song.monoOutput != 0);
}

}  // namespace

void installPlaybackNotifications() {
  PlaybackNotifications table;
  table.stopOutput = stopRunningOutput;
  table.forgetSample = forgetSample;
  table.silenceVoices = silenceVoices;
  table.tracksChanged = refreshVoiceTracks;
  table.channelsChanged = followChannelCount;
  table.panningChanged = followPanning;
  table.songRestarted = restartSong;
  setPlaybackNotifications(table);
}

int setOutputFormat(bool stereo, bool bits16) {
  {
    AudioLock lock;
    selectOutputStage(stereo, bits16);
  }
  return setSoundCallback(mixCallback);
}

int setPlayback(bool on) {
  if (!on) return stopOutput();
  if (int rc = setSoundCallback(mixCallback)) return rc;
  return startOutput();
}

int playInstrument(int slot, int noteIndex) {
  // The preview takes over the output; when the output already runs (a song, or another
  // preview) the new routine is used from the next buffer on.
  {
    AudioLock lock;
    startPreview(slot, noteIndex);
  }
  if (int rc = setSoundCallback(previewCallback)) return rc;
  return startOutput();
}

void stopInstrument() {
  stopOutput();
  previewVoice.playing = false;
}

uint32_t probeBufferFrames(int milliseconds) {
  if (!soundOutputOnDevice() || soundOutputRunning()) return 0;
  const uint32_t before = outputBufferFrames();
  constexpr uint32_t kChoices[] = {128, 256, 512, 1024};
  uint32_t chosen = 0;
  {
    AudioLock lock;
    previewVoice.playing = false;  // the preview routine mixes silence then
  }
  if (setSoundCallback(previewCallback) == 0) {
    for (uint32_t frames : kChoices) {
      setOutputBufferFrames(frames);
      if (startOutput() != 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
      const uint64_t underruns = soundUnderruns();
      stopOutput();
      chosen = frames;
      if (underruns == 0) break;
    }
  }
  setOutputBufferFrames(before);
  setSoundCallback(mixCallback);  // as the sound routines left it at start-up
  return chosen;
}

namespace {

// Ticks between the tick being computed and the one the listener hears. Audio lock held.
uint32_t heardTicksBack() {
  // Frames of the buffer being heard that have already been played.
  uint32_t played = 0;
  FlatAddress heard = playbackPosition();
  const uint32_t bytes = outputFrameBytes(), span = outputBuffers.frames * bytes;
  for (FlatAddress start : outputBuffers.buffer)
    if (heard != 0 && start != 0 && heard >= start && heard < start + span) played = (heard - start) / bytes;
  return recordTicksBack(played);
}

}  // namespace

void setCellAtPlayPosition(int channel, int note, int instrument, int volume, int effect, int32_t parameter) {
  // The play position, the player's row, tick, pattern and sequence entry and the mixer's frames
  // left in the tick are read as one: without the lock a pattern change between the reads would
  // put a note recorded at a pattern boundary into the wrong pattern.
  AudioLock lock;
  setCellTicksBack(heardTicksBack(), channel, note, instrument, volume, effect, parameter);
}

bool heardCell(int& pattern, int& row) {
  AudioLock lock;
  int tick;
  return cellTicksBack(heardTicksBack(), pattern, row, tick);
}
