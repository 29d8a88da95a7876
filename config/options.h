#pragma once
// The options of KORVAN.INI: every key the tracker and the setup program read and write, with
// their defaults, kept in one record for the whole run. Loading only reads, defaults and
// validates the values; applying them (mouse, video mode, drivers, row highlight) is the
// start-up code's business.
#include <cstddef>
#include <string>
#include <vector>

namespace config {

inline constexpr const char* kOptionsFile = "KORVAN.INI";

// The tracker and the setup program differ in a few defaults, and the setup program leaves
// RealtimeVelocity and show Tempo alone.
enum class OptionsProgram { tracker, setup };

// Maximum lengths of the typing strings.
inline constexpr std::size_t kNoteInputStringMax = 60;
inline constexpr std::size_t kEffectTagStringMax = 32;
inline constexpr std::size_t kExtendedFxStringMax = 16;

// The sample rate and boost ranges every value is brought into when read. The rate's upper
// bound is the largest a driver call can carry; start-up lowers it further to the driver's
// maximum once the driver is loaded.
inline constexpr int kSamplerateMin = 8000;
inline constexpr int kSamplerateMax = 65535;
inline constexpr int kBoostMin = 4;
inline constexpr int kBoostMax = 256;

// Frames per output buffer: the longest is the classic one, the shorter ones are for playing
// live (a note is heard sooner by the difference).
inline constexpr int kBufferFramesDefault = 1024;
inline constexpr int kBufferFramesChoices[] = {128, 256, 512, 1024};

// The modes of the [Edit] keys, numbered as KORVAN.INI writes them (the edit settings dialog's
// radio items are numbered the same way, from 1). The fields below hold them as plain ints, the
// way they are read and written.
// NewNoteInstMode: the instrument a typed note gets.
enum NewNoteInstrument : int { kInstAlways = 1, kInstIfZero = 2, kInstKeep = 3 };
// NewNoteEffectMode: the effect and parameter of a typed note.
enum NewNoteEffect : int { kEffectKeep = 1, kEffectClear = 2, kEffectFromPrevious = 3, kEffectFromAssist = 4 };
// AutoFeedMode: when the cursor moves on to the next row by itself.
enum AutoFeed : int { kFeedEachKey = 1, kFeedEndOfColumn = 2, kFeedInstruction = 3, kFeedOff = 4 };
// RealtimeRecordMode: what a note recorded while the song plays gets in its effect column.
enum RealtimeRecord : int { kRecordNewNoteEffect = 1, kRecordNoteDelays = 2 };
// InstructionAssistFlags: which fields of the assist data Enter, Ctrl-J, paste-with-mask and
// the fill tool use.
enum AssistBit : int { kAssistNote = 1, kAssistInstrument = 2, kAssistVolume = 4, kAssistEffect = 8, kAssistParam = 16 };
inline constexpr int kAssistAll = kAssistNote | kAssistInstrument | kAssistVolume | kAssistEffect | kAssistParam;

// Fields are named after their keys; the two Driver keys and the directories carry their
// section in the name, the Playback keys drop the blank of "show Volume" and its kin.
struct Options {
  // [Video]: the registers of the BIOS call that selects the 132-column mode.
  int AX = 0x7F;
  int BX = 0x31;
  int CX = 0x33;
  int DX = 0x32;
  bool UseMouse = true;
  bool MouseButtonSwap = false;
  // [Sound]
  std::string SoundDriver = "speaker.drv";
  int Samplerate = 22050;
  int Boost = 64;
  bool ForceMono = false;
  int BufferFrames = kBufferFramesDefault;
  // [MIDI]
  std::string MidiDriver = "nomidi.drv";
  // The one sequencer port MIDI input listens to, by name; empty for all ports.
  std::string MidiPort;
  // [Directories]
  std::string SongDirectory = ".";
  std::string InstrumentDirectory = ".";
  // [Edit]
  int NewNoteInstMode = kInstIfZero;
  bool PlayInstOnEdit = false;
  int NewNoteEffectMode = kEffectKeep;
  int AutoFeedMode = kFeedEachKey;
  int RealtimeRecordMode = kRecordNewNoteEffect;
  bool RealtimeVelocity = false;
  // Realtime recording from a MIDI keyboard: notes held together go into the cursor's window and
  // the windows after it, one channel each.
  bool MidiChords = false;
  // A MIDI note-off (or a note-on with velocity 0) ends the note it started, with a key-off, in
  // realtime recording. Not a key of its own in KORVAN.INI: it stands for the setting that key
  // releases end a previewed note.
  bool MidiNoteOffEndsNote = false;
  int InstructionAssistFlags = kAssistEffect | kAssistParam;
  int Measure = 4;                  // rows between highlighted rows, 0 standing for 64
  // The typing strings: note keys for three octaves, one letter per effect number, one
  // character per sub-command of the extended effect.
  std::string NoteInputString = "yYxXcvVbBnNmaAsSdfFgGhHjqQwWerRtTzZu";
  std::string EffectTagString = "AUDTMtmR8OvJVBESsPpoLXr";
  std::string ExtendedFxString = "aUDGMFLR8X<>CWwI";
  // "position": the window reads note keys by where they sit (note_keys.h); "character": by the
  // character they type, as the terminal always does.
  std::string NoteKeysBy = "position";
  // Letting go of a note key ends the note it started: the preview, or the recorded note (with a
  // key-off), where the front end reports releases.
  bool KeyReleaseEndsNote = false;
  // [Playback]: which windows of the play screen are shown.
  bool ShowVolume = true;
  bool ShowScope = true;
  bool ShowTempo = true;
  // [Misc]: the check mark of "~A~uto save".
  bool SaveOptionsOnExit = true;

  bool operator==(const Options&) const = default;
};

Options defaultOptions(OptionsProgram program);

// The settings of this run, typing strings included.
extern Options options;

// Reads every key into `into`; a missing key, a key without value and a value that is not valid
// for its key give that key's default (a sample rate or boost outside its range is brought to
// the nearest bound). Returns 0, or the error number of the failed open (a missing file gives
// the defaults and 2).
//
// Without a path KORVAN.INI is looked up (config_file.h: the current directory, the user's
// configuration directory, the installed defaults) and the place is remembered; a save without a
// path goes where that lookup says. With a path, that file is read and written.
int loadOptions(Options& into, OptionsProgram program, const char* path = nullptr);
// Writes every key from `from` and saves the file; comments, blank lines, unknown keys and the
// order of the file stay. Returns 0 or the error number of the save.
int saveOptions(const Options& from, OptionsProgram program, const char* path = nullptr);

// The same on the global record, except that a save after a load writes only the keys this run
// changed since (and those the file lacks), over the file as it is at that moment: what another
// program saved meanwhile is not undone. Without a path, when the load found only the installed
// defaults (or nothing), the file is looked up again first: another program may have made the
// user's copy since.
int loadOptions(OptionsProgram program = OptionsProgram::tracker, const char* path = nullptr);
int saveOptions(OptionsProgram program = OptionsProgram::tracker, const char* path = nullptr);

// The file the last load without a path read (empty when it read none), and the one a save
// without a path writes.
std::string optionsReadPath();
std::string optionsSavePath();

// The driver files listed in [SoundDrivers] or [MidiDrivers], in file order; from the file the
// options come from when no path is given. Without the section (no file, a file cut short) the
// driver files korvan keeps with its data, which the next save writes into the file.
std::vector<std::string> driverList(const char* section, const char* path = nullptr);

// What the last load could not use, for the console at start: the file when it exists but cannot
// be read ("Can't read KORVAN.INI: Is a directory, using the defaults"; empty when it was read or
// is missing), and each number outside its range with the value used instead.
std::string optionsReadProblem();
struct OptionsNote {
  const char* key;
  std::string written;  // as the file holds it
  int used;
  std::string text() const;  // "Samplerate=999999 is out of range, using 65535"
};
const std::vector<OptionsNote>& optionsRangeNotes();

}  // namespace config
