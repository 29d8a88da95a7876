#pragma once
// The track display of the desktop: eight windows of sixteen track rows around a current row, the
// instrument of each window, the channel headings, the sequence list and the pattern list. The
// play screen draws them from the player's position, the editing screen from its own; what varies
// between the two (row, tracks, sequence entry, pattern) comes in as arguments.
#include <cstdint>

#include "editors/editor_state.h"  // windowChannelMap
#include "engine/model/song.h"

inline constexpr int kTrackWindows = 8;      // windows shown at once
inline constexpr int kCellTextLength = 15;   // characters of one track cell
inline constexpr uint8_t kEmptyFieldDot = 20;  // the custom glyph that marks empty fields

// windowChannelMap (editor_state.h) names the channel of each window; the first eight are shown.
// Bit c set: channel c (0..7) is audible. Channels 8..15 cannot be muted and are always audible.
extern uint8_t channelAudible;
bool channelIsAudible(int channel);
// Windows in use: the channel count, at most eight.
int visibleTrackWindows();

// Screen places of the layout.
inline constexpr int kTrackFirstLine = 3;      // line of row currentRow - 7
inline constexpr int kTrackCurrentLine = 10;   // line of the current row
inline constexpr int kTrackLines = 16;
inline constexpr int kInstrumentLine = 19;
inline constexpr int kHeadingLine = 2;
// The sequence and pattern lists: eight lines from line 23, the sequence's cursor entry on the
// fourth; the columns of their entries.
inline constexpr int kListFirstLine = 23, kListLines = 8;
inline constexpr int kSequenceListX1 = 2, kSequenceListX2 = 13, kPatternListX1 = 18, kPatternListX2 = 28;
// First column of window w (0..7).
inline constexpr int trackWindowColumn(int w) { return 2 + 16 * w + (w >= 4 ? 1 : 0); }
// First column of the heading of window w (" Channel nn", eleven columns).
inline constexpr int headingColumn(int w) { return trackWindowColumn(w) + 2; }

// Attributes the editing screen shares.
inline constexpr uint8_t kTrackFrameAttr = 0x17;
inline constexpr uint8_t kHeadingAttr = 0x1F;
inline constexpr uint8_t kHeadingMutedAttr = 0x18;
inline constexpr uint8_t kCurrentRowAdd = 0x38;  // added to the row's highlight on line 10

// The 15 characters of a cell: note ("C-3", "OFF", dots), blank, instrument (2 digits or dots),
// "[", volume - 1 (2 digits or dots), "]", effect letter (or a dot) and the parameter in four
// upper-case hexadecimal digits (four blanks without an effect). `out` gets no terminator.
void formatTrackCell(const TrackCell& cell, char out[kCellTextLength]);
// Three characters of a note 1..96 ("C-3", "C#3"), "OFF" for a key-off, dots for none.
void formatNoteName(uint8_t note, char out[3]);
// The name shown for an instrument: one of the form "ab-cd:name" from its seventh character.
const char* shownInstrumentName(const char* name);

// The frame round the eight windows, with their separators and the headings.
void drawTrackFrame();
// The headings in normal or dimmed colour by channelAudible; also applies the audibility to the
// mixer (setChannelMute) for channels 0..7.
void drawChannelHeadings();

// Sixteen rows around `row` (on line 10) of the given track of each window (nullptr or a window
// past visibleTrackWindows(): a blank window), and the row number on line 10. Rows outside 0..63
// are blank.
void drawTrackRows(int row, const TrackCell* const tracks[kTrackWindows]);
// The same for the tracks of a pattern through windowChannelMap (the editing screen's view).
void drawPatternRows(int pattern, int row);
// Instrument names on line 19 for each window: slot 1..64, 0 for none.
void drawInstrumentNames(const int slots[kTrackWindows]);
// The player's view: the voices' tracks at the row being played and the voices' instruments.
// Draws nothing while a pattern change is pending (current row kRowPatternChange).
void drawTrackDisplay();

// The frames and titles of the sequence and pattern lists.
void drawListFrames();
// Eight lines for sequence entries entry - 3 .. entry + 4 (entry on line 26).
void drawSequenceList(int entry);
// Channel and track number for each window in `pattern`.
void drawPatternList(int pattern);

// A double frame with its title centred in the top line (the desktop's small windows).
void drawTitledFrame(int x1, int y1, int x2, int y2, uint8_t attr, const char* title);
