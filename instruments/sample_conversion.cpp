/*
 * Converts sample files by running external programs, and shows the user what went wrong when one
 * fails. importSample and exportSample choose the names and both go through runConverter, which
 * looks up the command, splits it with commandWords, waits for the program under a NoticeWindow
 * and checks that the expected file is there. An imported file lies inside the TemporaryFolder
 * passed in, so that object must live until the file has been read. The rate files are read and
 * written separately by the caller.
 */
#include "instruments/sample_conversion.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <system_error>

#include "instruments/library_entry.h"
#include "platform/file.h"
#include "platform/front_end.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "ui/classlib/profile.h"
#include "ui/colors.h"
#include "ui/event.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) return;
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "korvan-%08x", unsigned(random()));
    fs::path candidate = base / name;
    // create_directory returns false for a folder that already exists, so only a newly made one is
    // taken; the destructor deletes the whole folder. After 16 failed tries path_ stays empty and
    // ok() is false.
    if (fs::create_directory(candidate, ec) && !ec) {
      fs::permissions(candidate, fs::perms::owner_all, ec);
      path_ = candidate.string();
      return;
    }
  }
}

TemporaryFolder::~TemporaryFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  // The error_code form reports failure without throwing, which a destructor must not do.
  fs::remove_all(path_, ec);
}

std::vector<std::string> commandWords(const std::string& commandLine) {
  std::vector<std::string> words;
  size_t from = 0;
  while (from < commandLine.size()) {
    size_t blank = commandLine.find(' ', from);
    if (blank == std::string::npos) blank = commandLine.size();
    // A run of blanks yields no empty words: "conv  -x" gives "conv" and "-x". Quotes are ordinary
    // characters here.
    if (blank > from) words.push_back(commandLine.substr(from, blank - from));
    from = blank + 1;
  }
  if (!words.empty() && words[0].find('/') == std::string::npos) {
    std::string dir = platform::executableDirectory();
    std::error_code ec;
    fs::path beside = fs::path(dir) / words[0];
    // The full path contains a "/", and runConverter relies on that to tell whether the name was
    // left to the PATH search.
    if (!dir.empty() && fs::is_regular_file(beside, ec)) words[0] = beside.string();
  }
  return words;
}

bool readRateFile(const std::string& path, uint16_t& rate) {
  platform::FileHandle file;
  if (platform::fileOpen(path, platform::OpenMode::read, file) != 0) return false;
  uint8_t bytes[2];
  uint32_t got = 0;
  int rc = platform::fileRead(file, bytes, 2, got);
  platform::fileClose(file);
  // The file is already closed here on every path. A short read fails and leaves rate untouched;
  // bytes beyond the second are ignored.
  if (rc != 0 || got != 2) return false;
  // The low byte comes first: 0x40, 0x1F gives 0x1F40, which is 8000.
  rate = uint16_t(bytes[0] | bytes[1] << 8);
  return true;
}

bool writeRateFile(const std::string& path, uint16_t rate) {
  platform::FileHandle file;
  if (platform::fileCreate(path, file) != 0) return false;
  uint8_t bytes[2] = {uint8_t(rate), uint8_t(rate >> 8)};
  uint32_t put = 0;
  int rc = platform::fileWrite(file, bytes, 2, put);
  // fileClose stands first in the condition so that the file is closed even after a failed write;
  // a failed close counts as failure too.
  return platform::fileClose(file) == 0 && rc == 0 && put == 2;
}

namespace {

constexpr const char* kErrorTitle = " File Conversion Error ";

}  // namespace

NoticeWindow::NoticeWindow(const std::string& text) {
  int width = 0, lines = 0;
  textExtent(text, width, lines);
  // Centres the window on 132 columns with three columns beside the text on each side. A width of
  // 40 gives x1 = 43, a window from 43 to 88 and text from 46 to 85.
  int x1 = std::max(0, (132 - width - 6) / 2);
  window_ = std::make_unique<CWindow>(0);
  window_->open(x1, 14, x1 + width + 5, 15 + lines);
  mouseHide();
  writeText(x1 + 3, 15, colorTable[clWindowBody], text, -1);
  mouseShow();
  // Presented at once, because the caller next blocks on the child program.
  platform::presentScreen();
}

NoticeWindow::~NoticeWindow() { window_->close(); }

namespace {

std::string convertingText(const std::string& path, const std::string& format) {
  // Keeps the end of a long path, where the file name is: three dots and 87 characters make 90.
  std::string shown = path.size() > 90 ? "..." + path.substr(path.size() - 87) : path;
  return "Converting " + shown + " to ." + format + " format\nPlease wait...";
}

// Runs the converter named for `ext` in section `section` with source and target; the messages
// of a failure are shown here.
bool runConverter(CProfile& library, const char* section, const std::string& ext, const std::string& shownPath,
                  const std::string& format, const std::string& source, const std::string& target,
                  const std::string& expected) {
  const char* command = library.getString(section, ext.c_str(), nullptr);
  std::vector<std::string> argv = command ? commandWords(command) : std::vector<std::string>{};
  // A missing entry and one made only of blanks both end up here.
  if (argv.empty()) {
    char text[160];
    std::snprintf(text, sizeof text, "No %s converter for .%s-files",
                  section[0] == 'I' ? "import" : "export", ext.c_str());
    msgBox(text, kErrorTitle, mbOk, 20, 5);
    return false;
  }
  // Each name is appended as one argument after the split, so blanks in a file name do no harm.
  argv.push_back(source);
  argv.push_back(target);
  std::string output;
  int exitCode = 0, startError = 0;
  {
    // The block ends the notice before any message box opens.
    NoticeWindow wait(convertingText(shownPath, format));
    platform::SpawnOptions options;
    options.output = &output;
    startError = platform::spawnAndWait(argv, exitCode, options);
  }
  std::error_code ec;
  // An exit code of 0 is not enough; the expected file must exist as well.
  if (startError == 0 && exitCode == 0 && fs::is_regular_file(expected, ec)) return true;
  if (startError == 2) {  // program not found
    // A converter that is not there has no output to show; what helps is its name and where it
    // was looked for (commandWords took one beside korvan when there was one).
    std::string text = "Converter " + argv[0] + " not found\n";
    if (argv[0].find('/') == std::string::npos) {
      std::string dir = platform::executableDirectory();
      if (dir.size() > 90) dir = "..." + dir.substr(dir.size() - 87);
      text += "beside korvan in " + dir + "\nnor along PATH";
    }
    msgBox(text.c_str(), kErrorTitle, mbOk, 20, 5);
    return false;
  }
  char text[200];
  // A program that could not be started has no exit code, so -1 is shown with the start error as
  // errno.
  std::snprintf(text, sizeof text, "Converter returned with error %d\nerrno=%d\n\nDo you want to see the output?",
                startError ? -1 : exitCode, startError);
  if (msgBox(text, kErrorTitle, mbYes | mbNo, 20, 5) == mbYes) {
    if (startError) output += "\nThe program " + argv[0] + " could not be started.";
    else if (exitCode == 0) output += "\nThe converter wrote no " + expected + ".";
    showConsoleOutput(output, " Converter Output ");
  }
  return false;
}

}  // namespace

bool importSample(CProfile& library, const std::string& source, const TemporaryFolder& folder,
                  std::string& ntiPath) {
  if (!folder.ok()) {
    msgBox("Unable to create a folder for the conversion", kErrorTitle, mbOk, 20, 5);
    return false;
  }
  // The converter gets a target without extension and is expected to add .NTI itself: for KICK.WAV
  // it is given KICK in the folder, and KICK.NTI must appear.
  std::string target = folder.path() + "/" + withoutExtension(namePart(source));
  std::string expected = target + ".NTI";
  std::string existing = platform::resolveCaseInsensitive(source);
  if (!runConverter(library, "Import", upperExtension(source), existing, "NTI", existing, target, expected))
    return false;
  ntiPath = expected;
  return true;
}

bool exportSample(CProfile& library, const std::string& ntiSource, const std::string& target) {
  std::string ext = upperExtension(target);
  // Here the target already carries its extension, so it is also the file expected afterwards.
  return runConverter(library, "Export", ext, ntiSource, ext, ntiSource, target, target);
}

void showConsoleOutput(const std::string& text, const char* title) {
  // The last lines that fit, each cut to the window's width.
  constexpr int kWidth = 124, kLines = 26;
  std::vector<std::string> lines;
  size_t from = 0;
  while (from <= text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    // Tabs, carriage returns and other control characters become blanks. The cast keeps bytes from
    // 128 up from counting as negative and being replaced too.
    std::replace_if(line.begin(), line.end(), [](char c) { return uint8_t(c) < 32; }, ' ');
    lines.push_back(line.substr(0, kWidth));
    from = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  size_t first = lines.size() > size_t(kLines) ? lines.size() - kLines : 0;
  CEventContext context(CEventContext::kModal);
  CWindow window(0);
  window.setTitle(title);
  window.open(2, 2, 129, 31);
  uint8_t body = colorTable[clWindowBody];
  mouseHide();
  for (size_t i = first; i < lines.size(); ++i) writeText(4, 3 + int(i - first), body, lines[i], kWidth);
  writeText(4, 30, body, "Press a key to go on", -1);
  mouseShow();
  for (;;) {
    Event e;
    context.getEvent(e);
    if (e.kind == evKey || e.kind == evHotKey || e.kind == evMouseClick) break;
  }
  window.close();
}
