#include "config/options.h"

#include <cstring>

#include "config/config_file.h"
#include "ui/classlib/profile.h"

namespace config {

Options options;

namespace {

// Where the options of this run come from and go to.
ConfigFileLocation gLocation;
bool gLocated = false;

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
      number("Edit", "NewNoteInstMode", &Options::NewNoteInstMode, 1, 3),
      boolean("Edit", "PlayInstOnEdit", &Options::PlayInstOnEdit),
      number("Edit", "NewNoteEffectMode", &Options::NewNoteEffectMode, 1, 4),
      number("Edit", "AutoFeedMode", &Options::AutoFeedMode, 1, 4),
      number("Edit", "RealtimeRecordMode", &Options::RealtimeRecordMode, 1, 2),
      boolean("Edit", "RealtimeVelocity", &Options::RealtimeVelocity, true),
      number("Edit", "InstructionAssistFlags", &Options::InstructionAssistFlags, 0, 31),
      // The measure is used as it stands (0 means every 64th row); it only has to be a 16-bit
      // count.
      number("Edit", "Measure", &Options::Measure, 0, 0xFFFF),
      text("Edit", "NoteInputString", &Options::NoteInputString, kNoteInputStringMax),
      text("Edit", "EffectTagString", &Options::EffectTagString, kEffectTagStringMax),
      text("Edit", "ExtendedFxString", &Options::ExtendedFxString, kExtendedFxStringMax),
      added(text("Edit", "NoteKeysBy", &Options::NoteKeysBy)),
      added(boolean("Edit", "KeyReleaseEndsNote", &Options::KeyReleaseEndsNote)),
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
    o.InstructionAssistFlags = 12;
    o.NoteInputString = "zZxXcvVbBnNmaAsSdfFgGhHjqQwWerRtTyYu";
  }
  return o;
}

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
  for (const Key& key : keys()) {
    if (!handled(key, program)) continue;
    switch (key.kind) {
      case Kind::number: {
        const int def = defaults.*key.number;
        int32_t n = profile.getLong(key.section, key.key, def);
        if (n < key.min || n > key.max) {
          if (key.range == Range::clamp)
            n = n < key.min ? key.min : key.max;
          else
            n = def;
        }
        loaded.*key.number = static_cast<int>(n);
        break;
      }
      case Kind::boolean: {
        const bool def = defaults.*key.boolean;
        int b = profile.getBool(key.section, key.key, def ? 1 : 0);
        loaded.*key.boolean = b == -1 ? def : b == 1;
        break;
      }
      case Kind::text: {
        std::string value = profile.getString(key.section, key.key, (defaults.*key.text).c_str());
        if (key.maxLength && value.size() > key.maxLength) value.resize(key.maxLength);
        loaded.*key.text = value;
        break;
      }
    }
  }
  loaded.BufferFrames = bufferFramesChoice(loaded.BufferFrames);
  into = loaded;
  return profile.openError();
}

namespace {

bool leftOut(const Key& key, CProfile& profile, const Options& from, const Options& defaults) {
  if (!key.added) return false;
  if (key.kind == Kind::text && from.*key.text != defaults.*key.text) return false;
  if (key.kind == Kind::boolean && from.*key.boolean != defaults.*key.boolean) return false;
  if (key.kind == Kind::number && from.*key.number != defaults.*key.number) return false;
  static const char kAbsent[] = "\x01";
  return std::strcmp(profile.getString(key.section, key.key, kAbsent), kAbsent) == 0;
}

// Sets every key of the table in the profile.
void writeKeys(CProfile& profile, const Options& from, OptionsProgram program) {
  const Options defaults = defaultOptions(program);
  for (const Key& key : keys()) {
    if (!handled(key, program) || leftOut(key, profile, from, defaults)) continue;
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

}  // namespace

int saveOptions(const Options& from, OptionsProgram program, const char* path) {
  ConfigFileLocation where;
  if (path) {
    where.readPath = where.savePath = path;
  } else {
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
  writeKeys(profile, from, program);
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

int loadOptions(OptionsProgram program, const char* path) { return loadOptions(options, program, path); }

int saveOptions(OptionsProgram program, const char* path) { return saveOptions(options, program, path); }

std::string optionsReadPath() { return optionsLocation().readPath; }

std::string optionsSavePath() { return optionsLocation().savePath; }

std::vector<std::string> driverList(const char* section, const char* path) {
  std::vector<std::string> names;
  std::string file = path ? std::string(path) : optionsLocation().readPath;
  if (file.empty()) return names;
  CProfile profile(file.c_str());
  if (profile.selectSection(section)) {
    std::string name;
    while (profile.nextKey(name)) names.push_back(name);
  }
  return names;
}

}  // namespace config
