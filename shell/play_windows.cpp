#include "shell/play_windows.h"

#include <cstdio>
#include <cstring>

#include "config/options.h"
#include "editors/track_display.h"
#include "engine/mixer.h"
#include "engine/player.h"
#include "engine/sound_driver.h"
#include "platform/text_screen.h"
#include "ui/screen.h"

namespace {

constexpr uint8_t kWindowAttr = 0x17;
constexpr uint8_t kTitleAttr = 0x1F;
constexpr uint8_t kTitleOffAttr = 0x18;
constexpr uint8_t kValueAttr = 0x1E;
constexpr uint8_t kBarAttr = 0x19;  // bit 3: the second character set, where the bar glyphs are
constexpr uint8_t kScopeAttr = 25;

constexpr int kScopeLeft = 104, kScopeTop = 23, kScopeColumns = 24, kScopeRows = 4;
constexpr int kScopeWidth = kScopeColumns * 8;        // 192 pixels
constexpr int kScopeHeight = kScopeRows * platform::kGlyphHeight;  // 56 pixels
constexpr int kFirstScopeGlyph = 128;

void drawTitle(int x1, int x2, int y, const char* title, bool on) {
  int length = int(std::strlen(title));
  writeText(x1 + (x2 - x1 + 1 - length) / 2, y, on ? kTitleAttr : kTitleOffAttr, title, -1);
}

// One sample of the output as an unsigned byte: 8-bit frames are stored unsigned, 16-bit frames
// signed, of which the high byte counts. Stereo frames give the mean of both sides.
int outputByte(const uint8_t* frame, bool stereo, bool bits16) {
  auto side = [bits16](const uint8_t* p) {
    if (!bits16) return int(p[0]);
    int16_t s;
    std::memcpy(&s, p, 2);
    return (s >> 8) + 128;
  };
  if (!stereo) return side(frame);
  return (side(frame) + side(frame + (bits16 ? 2 : 1))) / 2;
}

// The 192 output bytes that end at the frame being heard, taken under the audio lock (the
// buffers are refilled by the audio thread). False while no output runs.
bool heardOutput(uint8_t out[kScopeWidth]) {
  AudioLock lock;
  FlatAddress heard = playbackPosition();
  uint32_t frames = outputBuffers.frames;
  if (heard == 0 || frames == 0 || !outputBuffers.buffer[0] || !outputBuffers.buffer[1]) return false;
  uint32_t bytes = outputFrameBytes();
  int buffer = -1;
  uint32_t frame = 0;
  for (int b = 0; b < 2; ++b) {
    FlatAddress start = outputBuffers.buffer[b];
    if (heard >= start && heard < start + frames * bytes) {
      buffer = b;
      frame = (heard - start) / bytes;
    }
  }
  if (buffer < 0) return false;
  // Back 192 frames, into the other buffer when this one has not played as many.
  int64_t position = int64_t(buffer) * frames + frame - kScopeWidth;
  int64_t ring = 2 * int64_t(frames);
  for (int x = 0; x < kScopeWidth; ++x) {
    int64_t p = ((position + x) % ring + ring) % ring;
    const uint8_t* f = flatPointer(outputBuffers.buffer[p / frames]) + uint32_t(p % frames) * bytes;
    out[x] = uint8_t(outputByte(f, mixer.stereo, mixer.bits16));
  }
  return true;
}

}  // namespace

int beatsPerMinute(int ticksPerSecond) { return (ticksPerSecond * 125 + 25) / 50; }

void levelBarGlyphs(int level, bool left, uint8_t out[8]) {
  if (level < 0) level = 0;
  if (level > 64) level = 64;
  uint8_t base = left ? 0xE9 : 0xE0;
  for (int i = 0; i < 8; ++i) {
    int units = level - 8 * i;
    units = units < 0 ? 0 : units > 8 ? 8 : units;
    // Left bars grow from their right end towards the channel digit's far side.
    out[left ? 7 - i : i] = uint8_t(base + units);
  }
}

void drawVolumeTitle() { drawTitle(73, 99, 22, " Volume ", config::options.ShowVolume); }
void drawScopeTitle() { drawTitle(103, 128, 22, " Scope ", config::options.ShowScope); }
void drawTempoTitle() { drawTitle(103, 128, 29, " Tempo ", config::options.ShowTempo); }

void drawSongInformation() {
  writeText(34, 23, kWindowAttr, "Songname:", -1);
  writeText(44, 23, kValueAttr, song.songName, 25);
  writeText(34, 25, kWindowAttr, "Output device:", -1);
  const char* device = soundDeviceName();
  writeText(36, 26, kValueAttr, device ? device : "", 33);
  writeText(34, 27, kWindowAttr, "Sample rate:", -1);
  // The rate the driver was given: the configured one, brought into the device's range.
  unsigned hz = soundSampleRate() ? unsigned(soundSampleRate()) : unsigned(config::options.Samplerate);
  char rate[16];
  std::snprintf(rate, sizeof rate, "%5uHz", hz & 0xFFFF);
  writeText(49, 27, kValueAttr, rate, -1);
}

void drawPlayWindows() {
  fillArea(32, 22, 69, 31, kWindowAttr, ' ');
  drawFrame(32, 22, 69, 31, kWindowAttr, 0);
  drawSongInformation();
  fillArea(73, 22, 99, 31, kWindowAttr, ' ');
  drawFrame(73, 22, 99, 31, kWindowAttr, 0);
  drawVolumeTitle();
  for (int c = 0; c < 8; ++c) {
    char digit = char('1' + c);
    writeText(86, 23 + c, kWindowAttr, std::string_view(&digit, 1), 1);
  }
  fillArea(103, 22, 128, 27, kWindowAttr, ' ');
  drawFrame(103, 22, 128, 27, kWindowAttr, 0);
  drawScopeTitle();
  drawScopeBlock();
  fillArea(103, 29, 128, 31, kWindowAttr, ' ');
  drawFrame(103, 29, 128, 31, kWindowAttr, 0);
  drawTempoTitle();
  writeLabel(105, 30, kWindowAttr, kValueAttr, "Tempo: ~ 6~ at ~125~ bpm", -1);
}

void drawLevelBars() {
  uint8_t levels[8][2] = {};
  {
    AudioLock lock;
    // A muted voice runs on with its levels, but what the bars show is what is heard.
    for (int c = 0; c < 8; ++c)
      if (mixVoices[c].active && mixVoices[c].audible && c < mixer.armedVoices) {
        levels[c][0] = mixVoices[c].leftLevel;
        levels[c][1] = mixVoices[c].rightLevel;
      }
  }
  for (int c = 0; c < 8; ++c) {
    int y = 23 + c;
    char text[8];
    std::snprintf(text, sizeof text, "%02d", levels[c][0] > 99 ? 99 : levels[c][0]);
    writeText(75, y, kValueAttr, text, 2);
    std::snprintf(text, sizeof text, "%02d", levels[c][1] > 99 ? 99 : levels[c][1]);
    writeText(96, y, kValueAttr, text, 2);
    uint8_t bar[8];
    levelBarGlyphs(levels[c][0], true, bar);
    writeText(78, y, kBarAttr, std::string_view(reinterpret_cast<char*>(bar), 8), 8);
    levelBarGlyphs(levels[c][1], false, bar);
    writeText(87, y, kBarAttr, std::string_view(reinterpret_cast<char*>(bar), 8), 8);
  }
}

void drawScopeBlock() {
  for (int x = 0; x < kScopeColumns; ++x)
    for (int y = 0; y < kScopeRows; ++y)
      platform::screenCellAt(kScopeLeft + x, kScopeTop + y) =
          uint16_t(kScopeAttr << 8 | (kFirstScopeGlyph + 4 * x + y));
}

void drawScope() {
  uint8_t glyphs[kScopeColumns * kScopeRows][platform::kGlyphHeight] = {};
  uint8_t output[kScopeWidth];
  if (heardOutput(output)) {
    for (int x = 0; x < kScopeWidth; ++x) {
      int y = output[x] * 7 / 32;  // 0..55
      glyphs[4 * (x / 8) + y / platform::kGlyphHeight][y % platform::kGlyphHeight] |= uint8_t(0x80 >> (x % 8));
    }
  }
  // Only glyphs whose picture changed are written, so that a still scope costs the front ends
  // nothing.
  for (int g = 0; g < kScopeColumns * kScopeRows; ++g)
    if (std::memcmp(platform::fontGlyph(1, kFirstScopeGlyph + g), glyphs[g], platform::kGlyphHeight) != 0)
      platform::fontSetGlyph(1, kFirstScopeGlyph + g, glyphs[g]);
}

void drawTempo() {
  int speed, ticks;
  {
    AudioLock lock;
    speed = player.speed;
    ticks = player.ticksPerSecond;
  }
  char text[32];
  std::snprintf(text, sizeof text, "~%2d~ at ~%3d~ bpm", speed, beatsPerMinute(ticks));
  writeLabel(112, 30, kWindowAttr, kValueAttr, text, 16);
}
