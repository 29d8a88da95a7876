// The library's operations on the song and on sample files.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "config/config_file.h"
#include "config/options.h"
#include "engine/player.h"
#include "engine/model/song.h"
#include "engine/sound_driver.h"
#include "engine/model/undo_journal.h"
#include "instruments/instrument_library.h"
#include "instruments/instrument_list.h"
#include "platform/file.h"
#include "platform/front_end.h"
#include "platform/process.h"
#include "platform/save_file.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/text_input_dialog.h"

namespace fs = std::filesystem;

namespace {

void fileError(int code) {
  const char* text = code == kSongFileError  ? "Unable to open/create file"
                     : code == 2             ? "Read/write error"
                     : code == kSongNoMemory ? "Not enough memory"
                                             : "Unknown error";
  msgBox(text, " File I/O Error ", mbOk, 20, 5);
}

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(platform::resolveCaseInsensitive(path), ec);
}

}  // namespace

LibraryEntry entryOfSlot(const Instrument& in, const std::string& file) {
  LibraryEntry e;
  e.name = in.name;
  e.file = file;
  e.c2Rate = in.c2Rate;
  e.volume = in.volume;
  e.bits = in.bits;
  bool loops = in.loopStart >= 0;
  e.loopStart = loops ? uint32_t(in.loopStart) : 0;
  e.loopEnd = loops ? in.loopEnd : 0;
  return e;
}

InstrumentLibrary::InstrumentLibrary(const char* iniPath) {
  std::string readPath;
  if (iniPath) {
    readPath = savePath_ = iniPath;
  } else {
    config::ConfigFileLocation where = config::locateConfigFile("INSTLIB.INI");
    readPath = where.readPath.empty() ? where.savePath : where.readPath;
    savePath_ = where.savePath;
    elsewhere_ = !where.readPath.empty() && where.readPath != where.savePath;
  }
  profile_ = new CProfile(readPath.empty() ? nullptr : readPath.c_str());
  profile_->setWriter(platform::saveWholeFile);
  int error = profile_->openError();
  readable_ = error == 0 || error == kProfileFileNotFound;
}

InstrumentLibrary::~InstrumentLibrary() {
  // Saving is the dialog's decision (save()); the profile must not write on its own.
  profile_->discardChanges();
  delete profile_;
}

int InstrumentLibrary::save() {
  if (!profile_->modified()) return 0;
  int error = 0;
  if (!readable_) {
    error = kProfileAccessDenied;  // never overwrite a library that could not be read
  } else {
    // The user's folder may not exist yet when the library is saved there for the first time.
    config::ConfigFileLocation where;
    where.savePath = savePath_;
    if (config::prepareConfigSave(where)) error = kProfilePathNotFound;
    else error = elsewhere_ ? profile_->saveAs(savePath_.c_str()) : profile_->save();
  }
  if (error) {
    char text[300];
    std::snprintf(text, sizeof text, "Can't write %s (error %d)!", savePath_.c_str(), error);
    msgBox(text, " Instrument Library ", mbOk, 20, 5);
    profile_->discardChanges();
  }
  return error;
}

std::string InstrumentLibrary::instrumentDirectory() const {
  const std::string& dir = config::options.InstrumentDirectory;
  return dir.empty() ? "." : dir;
}

bool InstrumentLibrary::loadEntry(const std::string& line, int slot) {
  if (!validSlot(slot)) return false;
  LibraryEntry e = parseEntry(line);
  std::string path = samplePath(e.file, instrumentDirectory());
  TemporaryFolder folder;
  std::string load = path;
  if (upperExtension(path) != "NTI" && !importSample(*profile_, path, folder, load)) return false;
  // Samples are freed and replaced only while nothing plays.
  setPlayback(false);
  stopInstrument();
  // A new sample cannot be undone: the journal learns of it (and forgets what came before).
  std::optional<UndoStep> step;
  if (slot != kScratchSlot) step.emplace("Put into song");
  int rc = loadInstrumentSample(slot, load, uint16_t(e.c2Rate), uint8_t(e.volume), int32_t(e.loopStart), e.loopEnd);
  if (rc != kSongOk) {
    fileError(rc);
    return false;
  }
  Instrument& in = instrumentSlot(slot);
  // The slot names the sample it came from, not the converter's temporary file.
  std::memset(in.fileName, 0, sizeof in.fileName);
  std::snprintf(in.fileName, sizeof in.fileName, "%.12s", namePart(withoutExtension(path) + ".NTI").c_str());
  std::memset(in.name, 0, sizeof in.name);
  std::snprintf(in.name, sizeof in.name, "%.31s", e.name.c_str());
  in.bits = 8;
  if (slot != kScratchSlot) {
    countInstruments();
    instrumentList().updateLine(slot);
  }
  return true;
}

std::string InstrumentLibrary::saveSlot(int slot) {
  if (!validSlot(slot)) return "";
  const Instrument& in = instrumentSlot(slot);
  // A slot without sample data would become an empty sample file and a nameless entry.
  if (in.length == 0 || in.sample == 0) {
    msgBox("This instrument has no sample data", " Save Instrument ", mbOk, 20, 5);
    return "";
  }
  std::string answer = in.fileName;
  if (!textInputDialog(" Save Instrument As ", answer, 79) || answer.empty()) return "";
  if (!fileFieldFits(answer)) {
    msgBox("A file name with , ; or = cannot be kept in INSTLIB.INI", " Save Instrument ", mbOk, 20, 5);
    return "";
  }
  std::string path = samplePath(answer, instrumentDirectory());
  if (exists(path) &&
      msgBox(" Overwrite existing file ? ", " Save Instrument ", mbYes | mbNo, 20, 5) != mbYes)
    return "";
  if (upperExtension(path) == "NTI") {
    if (int rc = saveInstrumentSample(slot, path)) {
      fileError(rc);
      return "";
    }
  } else {
    // The sample and its rate go to a folder of their own; the converter writes the target.
    TemporaryFolder folder;
    std::string base = folder.path() + "/" + withoutExtension(namePart(path));
    if (!folder.ok()) {
      fileError(kSongFileError);
      return "";
    }
    if (int rc = saveInstrumentSample(slot, base + ".NTI")) {
      fileError(rc);
      return "";
    }
    writeRateFile(base + ".HDR", in.c2Rate);
    if (!exportSample(*profile_, base + ".NTI", path)) return "";
  }
  LibraryEntry e = entryOfSlot(in, answer);
  return entryLine(e);
}

std::string InstrumentLibrary::importFile() {
  std::string dir = instrumentDirectory();
  CFileDialog& dialog = fileDialog();
  dialog.setPattern((dir + "/*.*").c_str());
  const char* chosen = dialog.run(fdOpen, " Import Sample ");
  if (!chosen) return "";
  std::string path = chosen;
  std::string absoluteDir = fs::absolute(dir).lexically_normal().string();
  if (!absoluteDir.empty() && absoluteDir.back() != '/') absoluteDir += '/';
  if (path.compare(0, absoluteDir.size(), absoluteDir) == 0) path = path.substr(absoluteDir.size());
  if (!fileFieldFits(path)) {
    msgBox("A file name with , ; or = cannot be kept in INSTLIB.INI", " Import Sample ", mbOk, 20, 5);
    return "";
  }
  std::string name = namePart(path);
  name = name.substr(0, name.find('.'));
  if (!textInputDialog(" Name for new Instrument ", name, 31)) return "";
  std::string full = samplePath(path, dir);
  uint16_t rate = 8288;
  if (!readRateFile(withoutExtension(full) + ".HDR", rate) && upperExtension(full) != "NTI") {
    // The rate of a foreign sample is what its converter reports: convert it once to learn it.
    TemporaryFolder folder;
    std::string nti;
    if (!importSample(*profile_, full, folder, nti)) return "";
    if (!readRateFile(withoutExtension(nti) + ".HDR", rate)) rate = 8288;
  }
  LibraryEntry e;
  e.name = name;
  e.file = path;
  e.c2Rate = limitRate(rate);  // a .HDR is outside input
  return entryLine(e);
}

void InstrumentLibrary::runSampler(const std::string& line) {
  const char* command = profile_->getString("Tools", "Sampler", nullptr);
  std::string commandLine = command ? command : "";
  if (commandLine.empty()) {
    if (msgBox(" No sampler set in INSTLIB.INI!\n Do you want to set one?", " Execute Sampler ", mbYes | mbNo, 20, 5) !=
        mbYes)
      return;
    if (!textInputDialog(" Filename of Sampler ", commandLine, 79) || commandLine.empty()) return;
    profile_->setString("Tools", "Sampler", commandLine.c_str());
  }
  std::vector<std::string> argv = commandWords(commandLine);
  if (argv.empty()) return;
  argv.push_back(samplePath(parseEntry(line).file, instrumentDirectory()));
  // The sampler has the terminal (or the console korvan was started from) while it runs.
  // (In the window the notice says what runs; the terminal shows the sampler itself.)
  int exitCode = 0, rc = 0;
  {
    NoticeWindow notice("Sampling into " + argv.back() + "\nCtrl-C in the terminal stops the sampler");
    mouseHide();
    platform::frontEndSuspend();
    platform::SpawnOptions options;
    options.interactive = true;
    rc = platform::spawnAndWait(argv, exitCode, options);
    platform::frontEndResume();
    mouseShow();
  }
  if (rc != 0) {
    char text[80];
    std::snprintf(text, sizeof text, "Unable to invoke sampler!\nerrno=%d", rc);
    msgBox(text, " Execute Sampler ", mbOk, 20, 5);
  }
}
