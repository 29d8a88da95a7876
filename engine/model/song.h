#pragma once
// The one song in memory. Its music has three levels: the sequence (order list) names patterns,
// a pattern names one track per channel (packed by the channel count in the pattern table), and
// a track is 64 rows of six-byte cells for one channel. Tracks are shared between patterns and
// channels. Track rows and sample bytes live in flat memory; the tables that index them, the
// names and the song settings live in the fixed-size `song` record.
//
// The player reads this model from the audio callback. Operations that free or move tracks or
// samples (clearSong, optimizeTracks, deleteInstrument, loadInstrumentSample, setChannelCount,
// allocateInstrumentSample, makeDistinctTracks) run with playback stopped: each stops the sound
// output itself when it runs (a song or a preview); cell writes may happen at any time. They also
// make the voices forget what they free, taking the audio lock for it, and stopping waits for the
// audio thread: never call them while holding that lock. The model reaches playback only through
// the table of engine/model/playback_notifications.h, which playback installs.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/flat_heap.h"
#include "platform/file.h"

inline constexpr int MAX_CHANNELS = 16;
inline constexpr int kRowsPerTrack = 64;
inline constexpr int kMaxTracks = 4080;
inline constexpr int kPatternTableSize = 4080;  // patterns x channels must not exceed this
inline constexpr int kMaxPatterns = 255;        // a sequence entry is one byte
inline constexpr int kSequenceSize = 255;
inline constexpr int kInstrumentCount = 64;     // slots 1..64 offered to the editors
inline constexpr int kScratchSlot = 65;         // the instrument library's scratch slot
inline constexpr int kSlotCount = 65;
inline constexpr uint32_t kCellBytes = 6;
inline constexpr uint32_t kTrackBytes = kRowsPerTrack * kCellBytes;  // 384
inline constexpr uint8_t kHighestNote = 96;  // B-7: notes are 1..96, the pitch table's eight octaves
inline constexpr uint8_t kNoteKeyOff = 128;
inline constexpr uint16_t kDefaultC2Rate = 8288;

// ⌊a ÷ b⌉: the quotient, plus 1 when the remainder exceeds ⌊b ÷ 2⌋. b must not be 0. The song's
// tempo is ⌊tempo × 2 ÷ 5⌉ ticks a second, and the player times its ticks with it too.
inline uint32_t roundedQuotient(uint32_t a, uint32_t b) { return a / b + (a % b > b / 2 ? 1 : 0); }

// Result codes of the song operations. The first three are those of the module files.
inline constexpr int kSongOk = 0;
inline constexpr int kSongFileError = 1;   // file cannot be opened, created or fully transferred
inline constexpr int kSongNoMemory = 128;  // "Not enough memory"
inline constexpr int kSongTableFull = 129; // a table limit (tracks, pattern table) would be passed
inline constexpr int kSongBadArgument = 130;
// Message for a result code, for the caller's message box ("" for kSongOk).
const char* songResultText(int code);

// One cell: note (0 empty, 1..96, 128 key-off), instrument (0 none, 1..64), volume byte (0 none,
// else volume + 1), effect (0..23; a higher number does nothing), 16-bit parameter low byte
// first. The same six bytes are used in memory, in block files and in the clipboard, so the
// struct is exactly that byte image.
struct TrackCell {
  uint8_t note = 0;
  uint8_t instrument = 0;
  uint8_t volume = 0;
  uint8_t effect = 0;
  uint8_t parameterLow = 0;
  uint8_t parameterHigh = 0;

  uint16_t parameter() const { return uint16_t(parameterLow | parameterHigh << 8); }
  void setParameter(uint16_t p) {
    parameterLow = uint8_t(p);
    parameterHigh = uint8_t(p >> 8);
  }
  // Empty when note, instrument, volume and effect are 0; the parameter is not looked at.
  bool empty() const { return (note | instrument | volume | effect) == 0; }
  bool operator==(const TrackCell&) const = default;
};
static_assert(sizeof(TrackCell) == kCellBytes && alignof(TrackCell) == 1);

struct Instrument {
  uint32_t length = 0;      // sample bytes; 0 = no sample
  int32_t loopStart = 0;    // byte offset of the loop start; -1 = no loop
  uint32_t loopEnd = 0;     // where playback ends or wraps; equals length without a loop
  uint16_t c2Rate = kDefaultC2Rate;
  uint8_t volume = 0;       // 0..64
  uint8_t bits = 8;
  char fileName[13] = {};   // 8.3 name of the sample file
  char name[33] = {};
  FlatAddress sample = 0;   // signed 8-bit mono data of `length` bytes
};

struct ChannelPanning {
  uint8_t left = 32;
  uint8_t right = 32;
};

// Codes of sourceFormat.
inline constexpr uint16_t kFormatKvs = 1, kFormatOkt = 2, kFormat669 = 3, kFormatMod31 = 5,
                          kFormatMod15 = 6, kFormatStm = 7, kFormatS3m = 8, kFormatMtm = 9,
                          kFormatMed = 10;

struct Song {
  uint8_t channelCount = 0;
  uint8_t instrumentCount = 0;  // highest slot in use (by name or data)
  uint16_t sequenceLength = 0;
  uint16_t patternCount = 0;
  uint16_t trackCount = 0;
  uint16_t initialSpeed = 6;
  uint16_t initialTempo = 125;
  ChannelPanning panning[MAX_CHANNELS];
  uint16_t monoOutput = 0;      // 1: every channel at 64/64
  char songName[45] = {};
  uint16_t instrumentSlots = 0; // slots offered to the editors
  uint16_t sourceFormat = kFormatKvs;
  uint16_t usedInstruments = 0; // slots that hold sample data
  uint8_t rowHighlight[kRowsPerTrack] = {};
  uint8_t sequence[kSequenceSize] = {};
  uint16_t patternTable[kPatternTableSize] = {};
  FlatAddress trackTable[kMaxTracks] = {};
  Instrument instruments[kSlotCount];  // slot i at index i - 1; index 64 is the scratch slot
};

extern Song song;

// The unsaved-changes flag and the song's file, kept beside the song for the whole run. The
// operations below that write the song set `songModified` (those on the scratch slot excepted,
// which is the instrument library's), and so does an undo step that changed the song; a
// successful Open, New and Save clear it, and the file commands ask before they give up a
// modified song. clearSong and newSong leave it alone: the command that calls them decides.
extern bool songModified;
// The current file name (a path; empty when the song has no file).
extern std::string songFileName;
// Counts the calls of clearSong, so that a watcher can tell a song replaced as a whole (Open,
// New) from one that was edited.
extern uint32_t songClearCount;

// --- Whole song ---------------------------------------------------------------------------
// Frees every sample and track, resets every slot and table, silences the voices and empties
// the undo journal (New and Open start here).
void clearSong();
// The flat blocks clearSong gives back (every track and sample), for a dry run of what a song
// about to replace this one needs.
std::vector<FlatAddress> songBlocks();
// clearSong, a blank track 0, one sequence entry naming pattern 0 (all channels track 0),
// then the player is reset to the song start. 0, kSongNoMemory or kSongBadArgument.
int newSong(int channels);

// --- Tracks and cells -----------------------------------------------------------------------
// Appends a blank track as number trackCount. 0, kSongNoMemory, or kSongTableFull at 4,080.
int createTrack();
// Appends `count` blank tracks, all or none: 0, kSongNoMemory or kSongTableFull (nothing made).
int createTracks(int count);
// The cells of a track in flat memory, or nullptr when the track does not exist.
TrackCell* trackCells(int track);
// A cell; an empty cell for a track or row that does not exist.
TrackCell getCell(int track, int row);
// Brings a cell from outside (a file) into what the model allows: a note beyond 96 other than
// key-off and an instrument beyond 64 become empty, a volume beyond 64 becomes 64. Effect
// numbers above 23 stay as they are: the player leaves the running effect alone for them.
void sanitizeCell(TrackCell& cell);
// Writes the fields given as 0 or more (negative = unchanged). Nothing happens for a track or
// row that does not exist.
void setCell(int track, int row, int note, int instrument, int volume, int effect, int32_t parameter);
// Rows row..62 move down one (row 63 is lost); row `row` becomes empty.
void insertRow(int track, int row);
// Rows row+1..63 move up one; row 63 becomes empty.
void deleteRow(int track, int row);
// Ranges are cut at row 63.
void clearRows(int track, int firstRow, int count);
void copyRows(FlatAddress destination, FlatAddress source, int rows);
// Copies a source cell only into destination cells that are empty.
void mixRows(FlatAddress destination, FlatAddress source, int rows);
// count x 6 bytes between the track and an open file. 0, or kSongFileError.
int writeRows(int track, int firstRow, int count, platform::FileHandle file);
int readRows(int track, int firstRow, int count, platform::FileHandle file);
// Merges identical tracks; the lowest-numbered copy survives and numbers stay dense.
void optimizeTracks();

// --- Patterns and sequence ------------------------------------------------------------------
// Track number of channel c of pattern p (0 outside the table).
uint16_t patternTrack(int pattern, int channel);
void setPatternTrack(int pattern, int channel, uint16_t track);
// After an editor gave a pattern other track numbers (setPatternTrack): playback takes the
// tracks of the pattern it plays again.
void patternTracksChanged();
// True when `patterns` patterns fit the pattern table at the current channel count.
bool patternCountFits(int patterns);
// Sets patternCount; kSongTableFull (nothing changes) when the table would overflow.
int setPatternCount(int patterns);
// Repacks the pattern table for 1..16 channels, re-arms the mixer and re-applies the panning.
// kSongTableFull when patterns x channels would pass 4,080; kSongBadArgument outside 1..16.
int setChannelCount(int channels);
// For formats whose patterns hold their own rows: pattern entry k names track k + 1 and the
// blank tracks 1..channels x patterns are created (track 0 stays spare and is created when
// missing). 0, kSongNoMemory, or kSongTableFull.
int makeDistinctTracks();
// Mode 1: channels 0,3,4,7,... left, 1,2,5,6,... right; mode 0: even left, odd right.
void setDefaultPanning(int mode);
void setRowHighlight(int measure);  // 0 means 64
// The speed, tempo and channel panning the song starts with; the voices take the panning at once.
void setInitialSettings(uint16_t speed, uint16_t tempo, const ChannelPanning (&panning)[MAX_CHANNELS]);

// --- Sequence and names ---------------------------------------------------------------------
// Entry `entry` (0..254) names `pattern`.
void setSequenceEntry(int entry, int pattern);
// A new entry naming pattern 0 before `entry` (at the end when entry is sequenceLength);
// kSongTableFull when the sequence holds 255 entries, kSongBadArgument past its end.
int insertSequenceEntry(int entry);
// Takes out entry `entry`; the last entry of a sequence stays (nothing happens then).
void deleteSequenceEntry(int entry);
// At most 44 characters are kept.
void setSongName(const std::string& name);

// --- Instruments ----------------------------------------------------------------------------
// Slot 1..65 (65 is the scratch slot). instrumentSlot does no check: test validSlot first.
inline bool validSlot(int slot) { return slot >= 1 && slot <= kSlotCount; }
inline Instrument& instrumentSlot(int slot) { return song.instruments[slot - 1]; }
// Replaces the slot's sample by `length` fresh bytes (contents undefined); sets `length` and
// keeps the other header fields. length 0 only frees. 0, kSongNoMemory (the slot then has no
// sample and length 0), or kSongBadArgument.
int allocateInstrumentSample(int slot, uint32_t length);
// Reads a raw signed 8-bit sample file into the slot. loopEnd 0 means no loop. The slot
// changes only on success: 0, or kSongFileError (cannot be opened or read) or kSongNoMemory
// with the old sample and header kept.
int loadInstrumentSample(int slot, const std::string& path, uint16_t c2Rate, uint8_t volume,
                         int32_t loopStart, uint32_t loopEnd);
// Creates the file and writes the sample bytes. 0 or kSongFileError.
int saveInstrumentSample(int slot, const std::string& path);
void deleteInstrument(int slot);
// At most 32 characters are kept.
void setInstrumentName(int slot, const std::string& name);
// The header fields the instrument dialogs edit, taken from `header`: loop start and end, C-2
// rate, volume (at most 64), bits and the file name; its length, name and sample are not looked
// at. Loop points that changed are brought inside the sample (a loop that would end where it
// starts is none); unchanged ones stay as the song has them. Under the audio lock: the player
// reads the header from the audio callback.
void setInstrumentHeader(int slot, const Instrument& header);
void countInstruments();
void validateInstruments();
void makeSampleFileNames();
// Adds 128 to every byte (signed <-> unsigned 8-bit).
void convertSampleSign(FlatAddress data, uint32_t length);
