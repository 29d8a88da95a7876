#include "config/options.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "config/config_file.h"
#include "config/driver_files.h"
#include "platform/file.h"
#include "ui/classlib/profile.h"

namespace config {

Options options;

namespace {

// Where the options of this run come from and go to.
ConfigFileLocation gLocation;
bool gLocated = false;

// What the last load could not use.
std::string gReadProblem;
std::vector<OptionsNote> gRangeNotes;

// Why the file `path` that exists could not be read (`error` as CProfile gives it), in the
// system's words.
std::string readProblem(const std::string& path, int error) {
  if (error == kProfileNotEnoughMemory) return "larger than a configuration can be";
  if (platform::isDirectory(path)) return std::strerror(EISDIR);
  platform::clearFileError();
  platform::FileHandle handle;
  if (platform::fileOpen(path, platform::OpenMode::read, handle) == 0) platform::fileClose(handle);
  const int err = platform::lastFileError();
  return err ? std::strerror(err) : "error " + std::to_string(error);
}

// True for a number too long for 32 bits: getLong gives the default for it as for no number,
// but it is a value out of range, not a mistyped one.
bool oversizedNumber(const char* text) {
  if (*text == '-' || *text == '+') ++text;
  if (!*text) return false;
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}

// Driver lists come with the file korvan ships; a file that lost them offers the driver files
// korvan keeps, and is given them back by the next save.
void restoreDriverLists(CProfile& profile) {
  for (const char* section : {"SoundDrivers", "MidiDrivers"}) {
    if (profile.selectSection(section)) continue;
    for (const std::string& name : installedDriverFiles(section)) profile.setString(section, name.c_str(), nullptr);
  }
}

const ConfigFileLocation& optionsLocation() {
  if (!gLocated) {
    gLocation = locateConfigFile(kOptionsFile);
    gLocated = true;
  }
  return gLocation;
}

// A buffer length that is none of the choices becomes the nearest choice below it (the
// shortest one for anything shorter).
int bufferFramesChoice(int n) {
  int best = kBufferFramesChoices[0];
  for (int choice : kBufferFramesChoices)
    if (n >= choice) best = choice;
  return best;
}

enum class Kind { number, boolean, text };

// How a number outside its range is treated: replaced by the default (choices and register
// values, where a near value means something else) or brought to the nearest bound (amounts).
enum class Range { orDefault, clamp };

struct Key {
  const char* section;
  const char* key;
  Kind kind;
  int Options::*number = nullptr;
  bool Options::*boolean = nullptr;
  std::string Options::*text = nullptr;
  int min = 0;
  int max = 0;
  Range range = Range::orDefault;
  std::size_t maxLength = 0;  // 0: as long as a profile line allows
  bool trackerOnly = false;
  // A key the classic file does not have: written only once it differs from its default or
  // stands in the file already, so that a file of the classic keys stays as it was.
  bool added = false;
};

Key number(const char* section, const char* key, int Options::*field, int min, int max,
           Range range = Range::orDefault) {
  Key k{section, key, Kind::number};
  k.number = field;
  k.min = min;
  k.max = max;
  k.range = range;
  return k;
}

Key boolean(const char* section, const char* key, bool Options::*field, bool trackerOnly = false) {
  Key k{section, key, Kind::boolean};
  k.boolean = field;
  k.trackerOnly = trackerOnly;
  return k;
}

Key text(const char* section, const char* key, std::string Options::*field, std::size_t maxLength = 0) {
  Key k{section, key, Kind::text};
  k.text = field;
  k.maxLength = maxLength;
  return k;
}

Key added(Key k) {
  k.added = true;
  return k;
}

// Every key in the order a save appends missing ones.
const std::vector<Key>& keys() {
  static const std::vector<Key> table = {
      number("Video", "AX", &Options::AX, 0, 0xFFFF),
      number("Video", "BX", &Options::BX, 0, 0xFFFF),
      number("Video", "CX", &Options::CX, 0, 0xFFFF),
      number("Video", "DX", &Options::DX, 0, 0xFFFF),
      boolean("Video", "UseMouse", &Options::UseMouse),
      boolean("Video", "MouseButtonSwap", &Options::MouseButtonSwap),
      text("Sound", "Driver", &Options::SoundDriver),
      number("Sound", "Samplerate", &Options::Samplerate, kSamplerateMin, kSamplerateMax, Range::clamp),
      number("Sound", "Boost", &Options::Boost, kBoostMin, kBoostMax, Range::clamp),
      boolean("Sound", "ForceMono", &Options::ForceMono),
      number("Sound", "BufferFrames", &Options::BufferFrames, kBufferFramesChoices[0],
             kBufferFramesDefault, Range::clamp),
      text("MIDI", "Driver", &Options::MidiDriver),
      text("MIDI", "InputPort", &Options::MidiPort),
      text("Directories", "Song", &Options::SongDirectory),
      text("Directories", "Instrument", &Options::InstrumentDirectory),
      number("Edit", "NewNoteInstMode", &Options::NewNoteInstMode, kInstAlways, kInstKeep),
      boolean("Edit", "PlayInstOnEdit", &Options::PlayInstOnEdit),
      number("Edit", "NewNoteEffectMode", &Options::NewNoteEffectMode, kEffectKeep, kEffectFromAssist),
      number("Edit", "AutoFeedMode", &Options::AutoFeedMode, kFeedEachKey, kFeedOff),
      number("Edit", "RealtimeRecordMode", &Options::RealtimeRecordMode, kRecordNewNoteEffect,
             kRecordNoteDelays),
      boolean("Edit", "RealtimeVelocity", &Options::RealtimeVelocity, true),
      number("Edit", "InstructionAssistFlags", &Options::InstructionAssistFlags, 0, kAssistAll),
      // The measure is used as it stands (0 means every 64th row); it only has to be a 16-bit
      // count.
      number("Edit", "Measure", &Options::Measure, 0, 0xFFFF),
      text("Edit", "NoteInputString", &Options::NoteInputString, kNoteInputStringMax),
      text("Edit", "EffectTagString", &Options::EffectTagString, kEffectTagStringMax),
      text("Edit", "ExtendedFxString", &Options::ExtendedFxString, kExtendedFxStringMax),
      added(text("Edit", "NoteKeysBy", &Options::NoteKeysBy)),
      added(boolean("Edit", "KeyReleaseEndsNote", &Options::KeyReleaseEndsNote)),
      added(boolean("Edit", "MidiChords", &Options::MidiChords)),
      boolean("Playback", "show Volume", &Options::ShowVolume),
      boolean("Playback", "show Scope", &Options::ShowScope),
      boolean("Playback", "show Tempo", &Options::ShowTempo, true),
      boolean("Misc", "SaveOptionsOnExit", &Options::SaveOptionsOnExit),
  };
  return table;
}

bool handled(const Key& key, OptionsProgram program) {
  return !key.trackerOnly || program == OptionsProgram::tracker;
}

}  // namespace

Options defaultOptions(OptionsProgram program) {
  Options o;
  if (program == OptionsProgram::setup) {
    o.ForceMono = true;
    o.InstructionAssistFlags = kAssistVolume | kAssistEffect;
    o.NoteInputString = "zZxXcvVbBnNmaAsSdfFgGhHjqQwWerRtTyYu";
  }
  return o;
}

namespace {

// Reads one key of the table from the profile into `into`, by the rules loadOptions gives.
// Reads one key into `into`; a number out of its range is replaced and, with `notes`, named there.
void readKey(const CProfile& profile, const Key& key, const Options& defaults, Options& into,
             std::vector<OptionsNote>* notes = nullptr) {
  switch (key.kind) {
    case Kind::number: {
      const int def = defaults.*key.number;
      int32_t n = profile.getLong(key.section, key.key, def);
      const std::string written = profile.getString(key.section, key.key, "");
      const bool oversized = n == def && oversizedNumber(written.c_str()) &&
                             profile.getLong(key.section, key.key, def + 1) == def + 1;
      if (n < key.min || n > key.max || oversized) {
        if (key.range == Range::clamp && !oversized)
          n = n < key.min ? key.min : key.max;
        else if (key.range == Range::clamp)
          n = written[0] == '-' ? key.min : key.max;
        else
          n = def;
        if (notes) notes->push_back({key.key, written, n});
      }
      into.*key.number = static_cast<int>(n);
      break;
    }
    case Kind::boolean: {
      const bool def = defaults.*key.boolean;
      int b = profile.getBool(key.section, key.key, def ? 1 : 0);
      into.*key.boolean = b == -1 ? def : b == 1;
      break;
    }
    case Kind::text: {
      std::string value = profile.getString(key.section, key.key, (defaults.*key.text).c_str());
      if (key.maxLength && value.size() > key.maxLength) value.resize(key.maxLength);
      into.*key.text = value;
      break;
    }
  }
}

bool sameValue(const Key& key, const Options& a, const Options& b) {
  switch (key.kind) {
    case Kind::number: return a.*key.number == b.*key.number;
    case Kind::boolean: return a.*key.boolean == b.*key.boolean;
    case Kind::text: return a.*key.text == b.*key.text;
  }
  return false;
}

// The values of the global record as they were last read from or written to the file: a save
// of the global record writes the keys that differ from them, so that what another program
// (korvset, a second korvan) saved meanwhile stays.
// None before the first load: a save then writes every key.
std::optional<Options> gBaseline;

}  // namespace

int loadOptions(Options& into, OptionsProgram program, const char* path) {
  std::string file;
  if (path) {
    file = path;
  } else {
    gLocated = false;
    file = optionsLocation().readPath;
  }
  const Options defaults = defaultOptions(program);
  Options loaded = defaults;
  // Nothing anywhere reads as a missing file.
  CProfile profile(file.empty() ? kOptionsFile : file.c_str());
  gReadProblem.clear();
  gRangeNotes.clear();
  if (profile.openError() != 0 && profile.openError() != kProfileFileNotFound)
    gReadProblem = "Can't read " + (file.empty() ? std::string(kOptionsFile) : file) + ": " +
                   readProblem(file.empty() ? kOptionsFile : file, profile.openError()) + ", using the defaults";
  for (const Key& key : keys())
    if (handled(key, program)) readKey(profile, key, defaults, loaded, &gRangeNotes);
  loaded.BufferFrames = bufferFramesChoice(loaded.BufferFrames);
  // A MIDI keyboard's note-off is its key's release.
  loaded.MidiNoteOffEndsNote = loaded.KeyReleaseEndsNote;
  into = loaded;
  return profile.openError();
}

namespace {

// A key the classic file does not have stays out of it while it holds its default.
bool leftOut(const Key& key, const CProfile& profile, const Options& from, const Options& defaults) {
  if (!key.added || !sameValue(key, from, defaults)) return false;
  static const char kAbsent[] = "\x01";
  return std::strcmp(profile.getString(key.section, key.key, kAbsent), kAbsent) == 0;
}

// Sets the keys of the table in the profile: every one, or with a baseline those this run
// changed, and those whose value in the file already is this run's (written again in the
// program's own spelling, so that a file that lacked a key holds it afterwards). A key this run
// left alone and that the file holds otherwise was changed by someone else and is kept.
void writeKeys(CProfile& profile, const Options& from, OptionsProgram program, const Options* baseline) {
  Options onDisk = defaultOptions(program);
  const Options defaults = onDisk;
  for (const Key& key : keys()) {
    if (!handled(key, program) || leftOut(key, profile, from, defaults)) continue;
    if (baseline && sameValue(key, from, *baseline)) {
      readKey(profile, key, defaults, onDisk);
      if (!sameValue(key, from, onDisk)) continue;
    }
    switch (key.kind) {
      case Kind::number: profile.setLong(key.section, key.key, from.*key.number); break;
      case Kind::boolean: profile.setBool(key.section, key.key, (from.*key.boolean) ? 1 : 0); break;
      case Kind::text: {
        std::string value = from.*key.text;
        if (key.maxLength && value.size() > key.maxLength) value.resize(key.maxLength);
        // A longer line would come back split in two; cut the value so "key=value" fits.
        std::size_t room = kMaxProfileLine - std::strlen(key.key) - 1;
        if (value.size() > room) value.resize(room);
        profile.setString(key.section, key.key, value.c_str());
        break;
      }
    }
  }
}

int saveKeys(const Options& from, OptionsProgram program, const char* path, const Options* baseline) {
  ConfigFileLocation where;
  if (path) {
    where.readPath = where.savePath = path;
  } else {
    // Where the load found no copy of the user's own, another program may have made one since
    // (korvset's first save): the save goes over that one, as it is now.
    if (gLocated && (gLocation.place == ConfigPlace::installed || gLocation.place == ConfigPlace::none))
      gLocated = false;
    where = optionsLocation();
    if (where.savePath.empty()) return kProfilePathNotFound;
  }
  // A first save elsewhere starts from the whole file that was read (the installed defaults).
  bool elsewhere = !where.readPath.empty() && where.readPath != where.savePath;
  CProfile profile(elsewhere ? where.readPath.c_str() : where.savePath.c_str());
  if (profile.openError() != 0 && profile.openError() != kProfileFileNotFound) {
    profile.discardChanges();
    return profile.openError();
  }
  writeKeys(profile, from, program, baseline);
  restoreDriverLists(profile);
  int error = saveConfigProfile(profile, where);
  // Saved there from now on: the next load finds it in its place.
  if (!error && elsewhere && !path) {
    gLocation.place = ConfigPlace::userDirectory;
    gLocation.readPath = where.savePath;
  }
  if (error) {
    // Nothing more to write: a failed save must not be retried by the destructor.
    profile.discardChanges();
  }
  return error;
}

}  // namespace

int saveOptions(const Options& from, OptionsProgram program, const char* path) {
  return saveKeys(from, program, path, nullptr);
}

int loadOptions(OptionsProgram program, const char* path) {
  int rc = loadOptions(options, program, path);
  gBaseline = options;
  return rc;
}

int saveOptions(OptionsProgram program, const char* path) {
  int rc = saveKeys(options, program, path, gBaseline ? &*gBaseline : nullptr);
  if (rc == 0) gBaseline = options;
  return rc;
}

std::string optionsReadPath() { return optionsLocation().readPath; }

std::string optionsSavePath() { return optionsLocation().savePath; }

std::vector<std::string> driverList(const char* section, const char* path) {
  std::vector<std::string> names;
  std::string file = path ? std::string(path) : optionsLocation().readPath;
  if (file.empty()) return installedDriverFiles(section);
  CProfile profile(file.c_str());
  if (!profile.selectSection(section)) return installedDriverFiles(section);
  std::string name;
  while (profile.nextKey(name)) names.push_back(name);
  return names;
}

std::string optionsReadProblem() { return gReadProblem; }

const std::vector<OptionsNote>& optionsRangeNotes() { return gRangeNotes; }

std::string OptionsNote::text() const {
  return std::string(key) + "=" + written + " is out of range, using " + std::to_string(used);
}

}  // namespace config
