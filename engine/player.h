#pragma once
// The player: turns the song into per-voice sound parameters (which sample plays, from where, at
// which pitch step and at which output levels). It runs inside the mixer, which calls playerTick
// every samplesPerTick output frames. Pitch is kept on a scale of 128 units per semitone and
// turned into a sample step through one table built for the output rate.
#include <cstdint>

#include "engine/model/song.h"

inline constexpr int kPitchCount = 12288;                  // 8 octaves of 1,536 units
inline constexpr uint32_t kPitchTableBytes = kPitchCount * 4;  // 49,152
inline constexpr int kMaxPitch = kPitchCount - 1;
inline constexpr uint16_t kDefaultMixRate = 22050;

// The pitch table: 12,288 unsigned 32-bit entries in one flat block.
extern FlatAddress pitchTable;
// Allocates the 49,152-byte block (once) and builds it for `rate`; the start-up stage calls it
// with 22,050 Hz. 0 or kSongNoMemory.
int pitchTableInit(uint16_t rate = kDefaultMixRate);
void pitchTableFree();
// Fills the table for output rate R (0 is taken as 22,050), sets mixRate and recomputes
// samplesPerTick. The table must have been allocated by pitchTableInit.
void buildPitchTable(uint16_t rate);
// 16.16 step of a pitch (clamped to 0..12,287) for a sample rate. Audio callback safe.
uint32_t pitchStep(int pitch, uint16_t c2Rate);

// The effect a voice advances on ticks 1 to speed - 1; nullptr is none.
using TickEffect = void (*)(int channel, uint8_t tick);

inline constexpr FlatAddress kNoLoop = 0xFFFFFFFFu;
inline constexpr uint16_t kAllUnits = 0xFFFF, kWholeSemitones = 0xFF80;

// What currentRow holds besides a row 0..63. Every row tick adds one and enters the next pattern
// once the row is past the last, so a value past the rows says where the next row comes from:
// the next pattern (kRowPatternChange, also while there is none to play and the player waits),
// the next pattern at breakRow (kRowBreakPending: a break or a jump was read), or row 0 of the
// current one (kRowBeforeStart).
inline constexpr uint8_t kRowPatternChange = kRowsPerTrack;
inline constexpr uint8_t kRowBreakPending = 254;
inline constexpr uint8_t kRowBeforeStart = 255;
// Voice::loopRow while no pattern loop start is set.
inline constexpr uint8_t kNoLoopRow = 255;

// The player's side of a voice. The fractional sample position is kept with the mixer's
// position (MixVoice::position, 48.16), which a note sets to the sample start with fraction 0.
struct Voice {
  FlatAddress track = 0;              // this channel's track in the current pattern
  FlatAddress sampleStart = 0;        // sample of the voice's instrument (0 = none)
  FlatAddress loopStartAddress = kNoLoop;
  FlatAddress endAddress = 0;         // sampleStart + loopEnd of the instrument
  TickEffect tickEffect = nullptr;
  uint16_t c2Rate = kDefaultC2Rate;
  uint16_t pitch = 0;
  uint8_t volume = 0;
  uint8_t panLeft = 32, panRight = 32;
  uint8_t instrument = 65;            // slot - 1 of the last instrument given; 65 = none
  uint16_t glissandoMask = kAllUnits;
  uint16_t effectValue = 0;           // note cut/delay tick, retrigger interval, panning slide
  uint16_t arpeggio = 0;
  int16_t slideSpeed = 0;
  uint16_t portaSpeed = 0;
  uint16_t portaTarget = 3072;
  const int8_t* vibratoWave = nullptr;
  uint16_t vibratoParam = 0;          // speed in the high byte, depth in the low byte
  uint8_t vibratoPos = 0;
  uint8_t retrigCount = 0;
  const int8_t* tremoloWave = nullptr;
  uint16_t tremoloParam = 0;
  uint8_t tremoloPos = 0;
  uint16_t volumeSlide = 0;
  uint8_t loopCount = 0, loopRow = kNoLoopRow, loopActive = 0;
  uint8_t tremorCount = 0;
  uint8_t tremorLevels[2] = {0, 0};
  uint8_t tremorOn = 0, tremorOff = 0;
  bool tremorSilent = false;
  uint8_t retrigMode = 0;             // interval in the high nibble, mode in the low nibble
  uint8_t retrigValue = 0;
};

// What playback plays from its position on: the song (on through the sequence and round), one
// sequence entry's pattern over and over, or a single row and then silence. The editors' play
// keys choose it; restartSong gives the song back.
enum class PlayScope : uint8_t { song, pattern, row };

struct Player {
  uint8_t sequencePosition = 0;
  uint8_t currentRow = kRowBeforeStart;
  uint8_t currentPattern = 0;
  uint16_t breakRow = 0;
  uint8_t patternDelay = 0;
  uint8_t speed = 6;
  uint8_t tick = 5;
  uint16_t ticksPerSecond = 50;
  uint16_t mixRate = kDefaultMixRate;
  uint16_t samplesPerTick = 441;
  // The row whose cells were read last: what the displays show as playing. currentRow may
  // already say "break pending" (kRowBreakPending) or point before a loop start while that row still plays.
  uint8_t playingRow = 0;
  // The sequence entry of that row (a position jump changes sequencePosition during the row).
  uint8_t playingEntry = 0;
  // Rows read since the program started; a change tells a watcher that a row has begun.
  uint32_t rowsRead = 0;
  PlayScope scope = PlayScope::song;
  uint8_t scopeEntry = 0;   // the entry a pattern scope repeats
  bool scopeRowRead = false;  // a row scope has read its row
  bool scopeOver = false;     // ... and its row has played: the player holds in silence
};

extern Player player;
extern Voice voices[MAX_CHANNELS];

// The waveform tables of vibrato and tremolo: 0 sine, 1 ramp, 2 square, 3 random.
extern const int8_t waveTables[4][64];

// Resets the player to the song start, every voice and mixer voice as at a fresh start (only the
// mutes stay), so a song sounds the same whatever played before (playback must be stopped or the
// audio lock held).
void restartSong();
// One tick. Audio callback: allocates nothing, takes no lock, makes no system call.
void playerTick();

// Gives every voice the track of its channel in the current pattern again. The song model asks
// for it (its tracksChanged notification) when it frees, renumbers or repacks tracks and when an
// editor gave a pattern other track numbers. Takes the audio lock.
void refreshVoiceTracks();

// Position commands of the play screen and the editors; each takes the audio lock itself.
void setPlayPosition(int entry, int row);
// What plays from the next row on (`entry`: the pattern scope's entry). Takes the audio lock.
void setPlayScope(PlayScope scope, int entry = 0);
// A row scope whose row has played to its end. Takes the audio lock.
bool playScopeOver();
void skipToNextPattern();
void skipToPreviousPattern();
// A muted voice keeps playing and advancing but adds nothing to the mix. A single store.
void setChannelMute(int channel, bool audible);

// Realtime recording: writes the fields (negative = not written) into the cell the listener hears
// now. setCellAtPlayPosition asks the driver where playback is and takes the audio lock for that
// and the player's position (never call it holding the lock); setCellTicksBack is the same with
// the distance in ticks given (0 = the cell of the current tick) and no lock.
void setCellAtPlayPosition(int channel, int note, int instrument, int volume, int effect, int32_t parameter);
void setCellTicksBack(uint32_t ticksBack, int channel, int note, int instrument, int volume, int effect,
                      int32_t parameter);
// The pattern, row and tick `ticksBack` ticks before the one being computed; false when that lies
// before the song or in no pattern. Audio lock held.
bool cellTicksBack(uint32_t ticksBack, int& pattern, int& row, int& tick);
// The pattern and row the listener hears now: the cell setCellAtPlayPosition would write. Takes
// the audio lock; false when there is none.
bool heardCell(int& pattern, int& row);
// Ticks between the tick being computed and the one being heard, for the given number of frames
// already played from the buffer the driver plays now.
uint32_t recordTicksBack(uint32_t framesPlayedInBuffer);

// Instrument preview on the separate preview voice: slot 1..65, note index 0..95. playInstrument
// also makes previewCallback the driver's buffer-fill routine and starts the output; 0 or the
// driver's result code. stopInstrument stops that output.
int playInstrument(int slot, int noteIndex);
void stopInstrument();
// The buffer length for playing live: plays silence through each length the settings offer,
// shortest first, for `milliseconds` each, and gives the first the device played without running
// dry, the longest when none did. 0 when the driver plays on no device (nothing to choose) or
// output cannot start. The output is stopped afterwards; the buffer length is left as it was.
uint32_t probeBufferFrames(int milliseconds);
// The preview voice set-up of playInstrument without touching the driver.
void startPreview(int slot, int noteIndex);
