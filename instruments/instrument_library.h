#pragma once
// The instrument library: groups of reusable instruments kept in INSTLIB.INI outside any song.
// Its dialog moves instruments between the library and the song, imports sample files of other
// formats through the converters, previews entries and starts the sampler program.
#include <string>

#include "instruments/library_entry.h"
#include "instruments/sample_conversion.h"
#include "ui/classlib/profile.h"

// Runs the " Instrument Library " dialog. Without a path INSTLIB.INI is found as the other
// configuration files are (the current directory, the user's folder, the installed defaults).
void instrumentLibraryDialog(const char* iniPath = nullptr);

struct Instrument;
// The entry a song slot makes with the given file field (no loop: both loop fields 0).
LibraryEntry entryOfSlot(const Instrument& in, const std::string& file);

// What the library's Play runs: the play screen's instrument window, on the instrument list's
// selected slot (the scratch slot's line). Set by the program; without it the library plays
// the entry at C-2 until a key is pressed.
extern void (*playInstrumentWindowHook)();

// The operations of the dialog on the song and the library file, each either done whole or
// leaving the song and the library as they were. They show the system's messages themselves.
class InstrumentLibrary {
 public:
  explicit InstrumentLibrary(const char* iniPath);
  ~InstrumentLibrary();
  InstrumentLibrary(const InstrumentLibrary&) = delete;
  InstrumentLibrary& operator=(const InstrumentLibrary&) = delete;

  CProfile& profile() { return *profile_; }
  // The file could be read (or did not exist yet): only then may it be written.
  bool readable() const { return readable_; }
  // Writes INSTLIB.INI when anything was changed. 0, or the error number (shown as well).
  int save();

  // Loads an entry line into a song slot (converting a foreign sample first); true on success.
  bool loadEntry(const std::string& line, int slot);
  // Saves a slot as a sample file chosen by the user and returns its entry line ("" when
  // nothing was saved).
  std::string saveSlot(int slot);
  // Asks for a sample file and a name and returns the new entry line ("" when cancelled).
  std::string importFile();
  // Starts the sampler on an entry's file.
  void runSampler(const std::string& line);

  std::string instrumentDirectory() const;

 private:
  std::string savePath_;
  bool elsewhere_ = false;  // read from the installed defaults, saved to the user's folder
  bool readable_ = true;
  CProfile* profile_ = nullptr;
};
