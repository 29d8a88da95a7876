#pragma once
// Sample files of other formats reach the song through converter programs named per extension
// in INSTLIB.INI ([Import] EXT= to the instrument format, [Export] EXT= from it). A converter is
// started from an argument vector with a source and a target name; its console output is kept
// and shown on request when it fails.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CProfile;

// A folder of its own under the system's temporary folder, removed with everything in it.
// Conversions write there, so that no file of the user's beside the sample is overwritten.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The argument vector of a command line from INSTLIB.INI: its words (split at blanks), the
// program found beside korvan when it has no "/" and a program of that name is there, else
// left to the search along PATH.
std::vector<std::string> commandWords(const std::string& commandLine);

// Converts `source` (a file of a foreign format) into `folder`: its .NTI and, from most
// converters, its .HDR. Shows the system's messages; true with ntiPath set on success.
bool importSample(CProfile& library, const std::string& source, const TemporaryFolder& folder,
                  std::string& ntiPath);
// Converts `ntiSource` (with a .HDR beside it) into `target`, whose extension picks the
// converter. Shows the messages; true when the target exists afterwards.
bool exportSample(CProfile& library, const std::string& ntiSource, const std::string& target);

// The sample rate in a .HDR file (u16 little-endian); false when it cannot be read.
bool readRateFile(const std::string& path, uint16_t& rate);
// Writes a .HDR file; false on failure.
bool writeRateFile(const std::string& path, uint16_t rate);

class CWindow;
// A small window with a line or two that stands while the program waits for a child program.
class NoticeWindow {
 public:
  explicit NoticeWindow(const std::string& text);
  ~NoticeWindow();
  NoticeWindow(const NoticeWindow&) = delete;
  NoticeWindow& operator=(const NoticeWindow&) = delete;

 private:
  std::unique_ptr<CWindow> window_;
};

// Shows text (a converter's output) in a window until a key is pressed or the mouse clicked.
void showConsoleOutput(const std::string& text, const char* title);
