/*
 * Turns song data into coloured text at fixed screen places. formatTrackCell makes fifteen
 * characters of a cell, and drawTrackRows lays them out in up to eight windows; drawPatternRows
 * hands it the tracks of a pattern, drawTrackDisplay those the player's voices are on.
 * windowChannelMap decides which channel a window shows, and the song's channel count how many
 * windows are in use. Drawing the headings also applies channelAudible to the mixer, so that call
 * does more than paint.
 */
#include "editors/track_display.h"

#include <cstdio>
#include <cstring>

#include "config/options.h"
#include "engine/player.h"
#include "engine/sound_driver.h"
#include "ui/screen.h"

uint8_t channelAudible = 0xFF;

namespace {

constexpr uint8_t kBlankRowAttr = 0x10;
constexpr uint8_t kNameAttr = 0x13;
constexpr uint8_t kListAttr = 0x17;
constexpr uint8_t kListCurrentAttr = 0x70;
constexpr uint8_t kListHotAttr = 0x1E;
constexpr int kFrameLeft = 1, kFrameRight = 130, kFrameBottom = 20;

// Two characters for each semitone, found at (note - 1) % 12 * 2, so every name must stay exactly
// two wide.
const char kNoteNames[] = "C-C#D-D#E=F-F#G-G#A-A#H=";

// Two decimal digits, or two dots for "none" (value < 0); values above 99 cannot be shown.
void twoDigits(int value, char* out) {
  if (value < 0) {
    out[0] = out[1] = char(kEmptyFieldDot);
  } else if (value > 99) {
    out[0] = out[1] = '?';
  } else {
    out[0] = char('0' + value / 10);
    out[1] = char('0' + value % 10);
  }
}

// Effects count from 1, so effect 1 takes the first character of the tag string. The string comes
// from the options and may be shorter than the list of effects; a number past its end gives '?'.
char effectLetter(int effect) {
  const std::string& tags = config::options.EffectTagString;
  if (effect >= 1 && size_t(effect - 1) < tags.size()) return tags[size_t(effect - 1)];
  return '?';
}

void putChar(int x, int y, uint8_t attr, uint8_t ch) {
  writeText(x, y, attr, std::string_view(reinterpret_cast<const char*>(&ch), 1), 1);
}

}  // namespace

// The range test comes before the shift, which keeps the shift count within 0..7. With a mask of
// 0xFD, channel 1 gives 0xFD >> 1 & 1 = 0 and is muted.
bool channelIsAudible(int channel) {
  return channel < 0 || channel >= 8 || (channelAudible >> channel & 1);
}

int visibleTrackWindows() { return song.channelCount < kTrackWindows ? song.channelCount : kTrackWindows; }

// The key-off is tested before the upper limit, so it shows as OFF even if its number lies above
// kHighestNote.
void formatNoteName(uint8_t note, char out[3]) {
  if (note == 0) {
    out[0] = out[1] = out[2] = char(kEmptyFieldDot);
  } else if (note == kNoteKeyOff) {
    std::memcpy(out, "OFF", 3);
  } else if (note > kHighestNote) {
    std::memcpy(out, "???", 3);
  } else {
    // Note 50 gives n = 49: 49 % 12 = 1 picks "C#" and 49 / 12 = 4 is the octave, so "C#4". Note
    // 96 gives "H=7".
    int n = note - 1;
    out[0] = kNoteNames[(n % 12) * 2];
    out[1] = kNoteNames[(n % 12) * 2 + 1];
    out[2] = char('0' + n / 12);
  }
}

void formatTrackCell(const TrackCell& cell, char out[kCellTextLength]) {
  formatNoteName(cell.note, out);
  out[3] = ' ';
  twoDigits(cell.instrument ? cell.instrument : -1, out + 4);
  out[6] = '[';
  // The cell holds the volume plus one so that 0 can mean none: 1 shows as 00, 65 as 64.
  twoDigits(cell.volume ? cell.volume - 1 : -1, out + 7);
  out[9] = ']';
  if (cell.effect == 0) {
    out[10] = char(kEmptyFieldDot);
    std::memset(out + 11, ' ', 4);
  } else {
    out[10] = effectLetter(cell.effect);
    // The fifth byte is for the terminator snprintf writes; only the four digits are copied.
    char hex[5];
    std::snprintf(hex, sizeof hex, "%04X", unsigned(cell.parameter()));
    std::memcpy(out + 11, hex, 4);
  }
}

const char* shownInstrumentName(const char* name) {
  // The length test makes name[2] and name[5] valid to read. The result points into the caller's
  // string and lives no longer than it does.
  if (std::strlen(name) >= 6 && name[2] == '-' && name[5] == ':') return name + 6;
  return name;
}

void drawTitledFrame(int x1, int y1, int x2, int y2, uint8_t attr, const char* title) {
  drawFrame(x1, y1, x2, y2, attr, 0);
  int length = int(std::strlen(title));
  // " Sequence " has 10 characters in a frame from column 1 to 14, so it starts at 1 + (14 - 10) /
  // 2 = 3.
  writeText(x1 + (x2 - x1 + 1 - length) / 2, y1, attr, title, -1);
}

void drawTrackFrame() {
  fillArea(kFrameLeft, kHeadingLine, kFrameRight, kFrameBottom, kTrackFrameAttr, ' ');
  drawFrame(kFrameLeft, kHeadingLine, kFrameRight, kFrameBottom, kTrackFrameAttr, 0);
  // A double line after each window; the row number sits between the two middle ones.
  for (int w = 0; w < kTrackWindows - 1; ++w) {
    // The separator is the column after a window's fifteen. Window 3 covers columns 50 to 64 and
    // gets lines at 65 and 66, which is the extra column trackWindowColumn adds from window 4 on.
    int x = trackWindowColumn(w) + 15;
    int lines = w == 3 ? 2 : 1;
    for (int i = 0; i < lines; ++i) {
      putChar(x + i, kHeadingLine, kTrackFrameAttr, 0xCB);
      for (int y = kHeadingLine + 1; y < kFrameBottom; ++y) putChar(x + i, y, kTrackFrameAttr, 0xBA);
      putChar(x + i, kFrameBottom, kTrackFrameAttr, 0xCA);
    }
  }
  drawChannelHeadings();
}

void drawChannelHeadings() {
  int windows = visibleTrackWindows();
  for (int w = 0; w < kTrackWindows; ++w) {
    int x = headingColumn(w);
    if (w >= windows) {
      // The top line of the frame shows through where no channel is.
      for (int i = 0; i < 11; ++i) putChar(x + i, kHeadingLine, kTrackFrameAttr, 0xCD);
      continue;
    }
    int channel = windowChannelMap[w];
    char text[16];
    std::snprintf(text, sizeof text, " Channel %02d", channel + 1);
    writeText(x, kHeadingLine, channelIsAudible(channel) ? kHeadingAttr : kHeadingMutedAttr, text, 11);
  }
  // Goes by channel number, not by window, so a channel the map keeps out of view is updated too.
  for (int c = 0; c < 8; ++c) setChannelMute(c, channelIsAudible(c));
}

void drawTrackRows(int row, const TrackCell* const tracks[kTrackWindows]) {
  int windows = visibleTrackWindows();
  for (int line = 0; line < kTrackLines; ++line) {
    // The current row is the eighth line. At row 0 the first seven lines get r = -7..-1 and stay
    // blank; at row 63 the lines below it do.
    int r = row - (kTrackCurrentLine - kTrackFirstLine) + line;
    int y = kTrackFirstLine + line;
    bool inTrack = r >= 0 && r < kRowsPerTrack;
    uint8_t attr = inTrack ? song.rowHighlight[r] : kBlankRowAttr;
    if (y == kTrackCurrentLine && inTrack) attr = uint8_t(attr + kCurrentRowAdd);
    for (int w = 0; w < kTrackWindows; ++w) {
      int x = trackWindowColumn(w);
      if (!inTrack || w >= windows || !tracks[w]) {
        // A window in use but without a track keeps the colour of the row, so the current-row bar
        // runs on through it.
        fillArea(x, y, x + kCellTextLength - 1, y, inTrack && w < windows ? attr : kBlankRowAttr, ' ');
        continue;
      }
      char text[kCellTextLength];
      formatTrackCell(tracks[w][r], text);
      writeText(x, y, attr, std::string_view(text, kCellTextLength), kCellTextLength);
    }
  }
  // Room for two digits and the terminator; a row outside 0..99 is shown as 00 to fit.
  char number[3];
  std::snprintf(number, sizeof number, "%02d", (row >= 0 && row < 100) ? row : 0);
  writeText(65, kTrackCurrentLine, kHeadingAttr, number, 2);
}

void drawPatternRows(int pattern, int row) {
  const TrackCell* tracks[kTrackWindows] = {};
  int windows = visibleTrackWindows();
  // Windows past the visible ones keep their null pointer and are drawn blank.
  for (int w = 0; w < windows; ++w) tracks[w] = trackCells(patternTrack(pattern, windowChannelMap[w]));
  drawTrackRows(row, tracks);
}

void drawInstrumentNames(const int slots[kTrackWindows]) {
  int windows = visibleTrackWindows();
  for (int w = 0; w < kTrackWindows; ++w) {
    const char* name = "";
    if (w < windows && slots[w] >= 1 && slots[w] <= kInstrumentCount)
      name = shownInstrumentName(instrumentSlot(slots[w]).name);
    writeText(trackWindowColumn(w), kInstrumentLine, kNameAttr, name, kCellTextLength);
  }
}

void drawTrackDisplay() {
  int windows = visibleTrackWindows();
  uint8_t currentRow, playingRow;
  FlatAddress trackAddress[kTrackWindows] = {};
  int slots[kTrackWindows] = {};
  {
    // The voices change in the audio callback; a consistent copy is taken under its lock.
    AudioLock lock;
    currentRow = player.currentRow;
    playingRow = player.playingRow;
    for (int w = 0; w < windows; ++w) {
      // The mask keeps the index inside the voice array as long as MAX_CHANNELS is a power of two.
      const Voice& v = voices[windowChannelMap[w] & (MAX_CHANNELS - 1)];
      trackAddress[w] = v.track;
      // Voices count instruments from 0, slots from 1 with 0 for none.
      slots[w] = v.instrument < kInstrumentCount ? v.instrument + 1 : 0;
    }
  }
  // Works on the copies, with the lock already released, so drawing does not hold up the audio
  // callback.
  if (currentRow == kRowPatternChange) return;
  const TrackCell* tracks[kTrackWindows] = {};
  for (int w = 0; w < windows; ++w)
    if (trackAddress[w]) tracks[w] = reinterpret_cast<const TrackCell*>(flatPointer(trackAddress[w]));
  drawTrackRows(playingRow, tracks);
  drawInstrumentNames(slots);
}

void drawListFrames() {
  drawTitledFrame(1, 22, 14, 31, kListAttr, " Sequence ");
  fillArea(2, 23, 13, 30, kListAttr, ' ');
  drawTitledFrame(17, 22, 29, 31, kListAttr, " Pattern ");
  fillArea(18, 23, 28, 30, kListAttr, ' ');
}

void drawSequenceList(int entry) {
  for (int line = 0; line < kListLines; ++line) {
    // At entry 0 the first three lines get positions -3..-1 and are left blank, and entry 0 stands
    // on the fourth.
    int position = entry - 3 + line;
    int y = kListFirstLine + line;
    uint8_t attr = line == 3 ? kListCurrentAttr : kListAttr;
    if (position < 0 || position >= song.sequenceLength) {
      fillArea(2, y, 13, y, attr, ' ');
      continue;
    }
    char text[24];
    std::snprintf(text, sizeof text, " %03d \xCD\x10 %03d ", position, song.sequence[position]);
    writeText(2, y, attr, text, 12);
  }
}

void drawPatternList(int pattern) {
  int windows = visibleTrackWindows();
  for (int line = 0; line < kListLines; ++line) {
    int y = kListFirstLine + line;
    if (line >= windows) {
      fillArea(18, y, 28, y, kListAttr, ' ');
      continue;
    }
    int channel = windowChannelMap[line];
    char text[24];
    // The text is 13 characters long but fills 11 columns, since the two tildes only mark the
    // track number for the second attribute.
    std::snprintf(text, sizeof text, " Ch%02d ~%04d~ ", channel + 1, patternTrack(pattern, channel));
    writeLabel(18, y, kListAttr, kListHotAttr, text, 11);
  }
}
