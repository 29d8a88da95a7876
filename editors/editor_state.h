#pragma once
// The editing state: one value for the whole run that the editing screen, its three editors, the
// block and clipboard operations and the tools share. Key handling changes it (and the song); the
// views only read it. New and Open reset it (resetEditorState); the clipboard and the window map
// survive that.
#include <cstdint>
#include <string>

#include "config/options.h"
#include "engine/model/flat_heap.h"
#include "engine/model/song.h"

// The editors of the editing screen, as `activeEditor` holds them.
enum EditorId : int { kTrackEditor = 0, kSequenceEditor = 1, kPatternEditor = 2 };

// Track-editor columns, as `column` holds them.
enum TrackColumn : int {
  kNoteColumn = 0,
  kInstrumentColumn = 1,
  kVolumeColumn = 2,
  kEffectColumn = 3,
  kParameterColumn = 4
};

// Pseudo keys an editor's handleKey receives besides the 16-bit key codes.
inline constexpr int kEnterEditor = -16;  // the editor becomes active
inline constexpr int kLeaveEditor = -15;  // another editor takes over, or the screen is left
// Follow-up key of the track editor that only re-reads the cursor cell (scan code 0xFF).
inline constexpr int kRefreshKey = 0xFF00;

// The bits of the assist mask (config/options.h), by their names.
using enum config::AssistBit;
// The assist mask is the edit setting InstructionAssistFlags itself, so that the edit settings
// dialog, Alt-N ... Alt-P and the block code all see one value and it is saved with the options.
inline int& assistMask() { return config::options.InstructionAssistFlags; }

inline constexpr int kNoVolume = -1;  // assistVolume, cellVolume: no volume
inline constexpr int kNoBlock = -1;   // blockStartRow, blockEndRow: not set

// What the editing screen's play keys play (editor_play.h); none while nothing of theirs plays.
enum class EditorPlay : int { none, pattern, song, row };

struct EditorState {
  // Clipboard: a flat buffer of clipSlots slots of 384 bytes (64 cells each), clipTracks slots in
  // use (0 = empty) with clipRows rows each, stored from the start of the slot. The editing screen
  // allocates it anew, with the current channel count, each time it is entered.
  FlatAddress clipboard = 0;
  int clipSlots = 0;
  int clipTracks = 0;
  int clipRows = 0;

  int activeEditor = kTrackEditor;
  int sequencePos = 0;   // cursor entry of the sequence
  int pattern = 0;       // derived: sequence[sequencePos]
  int window = 0;        // track-editor cursor window 0..7
  int channel = 0;       // derived: windowChannelMap[window]
  int track = 0;         // derived: pattern table entry (pattern, channel)
  int row = 0;           // cursor row 0..63
  int column = kNoteColumn;
  int digit = 0;         // digit position inside the edited number
  int patternTop = 0;    // first channel listed by the pattern editor
  int patternLine = 0;   // cursor line 0..7 of the pattern editor
  int mapDigit = 0;      // Scroll Lock mode: 0 = next digit is the first, 1 = the second

  // Assist data: a remembered cell that Enter picks up and Ctrl-J stamps through the mask.
  int assistNote = 0;
  int assistInstrument = 0;
  int assistVolume = kNoVolume;  // 0..64
  int assistEffect = 0;
  unsigned assistParam = 0;

  // Copy of the cell under the cursor, read before every key; cellVolume is the stored byte - 1.
  int cellNote = 0;
  int cellInstrument = 0;
  int cellVolume = kNoVolume;
  int cellEffect = 0;
  unsigned cellParam = 0;

  // Block marks in track-editor windows (not channels); blockStartRow kNoBlock = no block.
  int blockStartRow = kNoBlock;
  int blockStartWindow = 0;
  int blockEndRow = kNoBlock;
  int blockEndWindow = 0;

  // Tool settings, kept between uses.
  int toolInstrument = -1;  // instrument the change-instrument tool replaces; -1 = all
  int transposeDelta = 0;
  unsigned multiplier = 1;
  unsigned divisor = 1;

  bool realtime = false;     // the song plays for realtime recording from the track editor
  int activeInstrument = 0;  // instrument put into new notes; 0 = none
  int defaultVolume = 0;     // kept by the volume column's G and S keys
  int noteShift = 36;        // semitones added to the index of a note key
  int velocityVolume = 64;   // volume from the last MIDI velocity in realtime recording
  int rowDistance = 1;       // rows moved by Up, Down and every line feed (1..8)

  // The editors started the instrument preview (play instrument on edit), so leaving stops it;
  // a song playing on from the play screen is not theirs to stop.
  bool previewing = false;
  // The play keys started playback (the cursor's pattern looped, the song, or the cursor row).
  EditorPlay playing = EditorPlay::none;
  int playEntry = 0, playRow = 0;  // where it started

  // A note for the status panel until the next key ("Undone: Cut"); empty for none.
  std::string statusNote;
};

// The one editing state of the run.
extern EditorState editorState;

// Which channel each of the track editor's window positions shows. The first channelCount entries
// are kept below channelCount; at program start entry w holds channel w.
extern uint8_t windowChannelMap[MAX_CHANNELS];

// What New and Open reset: cursor, block, assist data, note shift, row distance and the active
// instrument. The clipboard, the tool settings and windowChannelMap stay; map entries that the
// new song's channel count makes invalid are put back to the channel of their position.
void resetEditorState(EditorState& state);

// Puts windowChannelMap back to channel w at position w when its first channelCount entries do
// not name each channel of the song once (after the channel count changed).
void repairWindowMap();

// Recomputes the derived fields pattern, channel and track from sequencePos and window. Also
// brings sequencePos and window back into the song when it has shrunk.
void refreshCursor(EditorState& state);

// The cell under the cursor into cellNote .. cellParam.
void readCursorCell(EditorState& state);
