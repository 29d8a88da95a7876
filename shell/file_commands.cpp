#include "shell/file_commands.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/options.h"
#include "editors/editor_state.h"
#include "editors/track_display.h"
#include "editors/value_list.h"
#include "engine/player.h"
#include "engine/model/song.h"
#include "engine/sound_driver.h"
#include "formats/readers.h"
#include "formats/recognize.h"
#include "instruments/instrument_list.h"
#include "platform/file.h"
#include "platform/front_end.h"
#include "platform/process.h"
#include "platform/termination.h"
#include "platform/text_screen.h"
#include "shell/commands.h"
#include "shell/desktop.h"
#include "shell/main_loop.h"
#include "shell/main_menu.h"
#include "shell/song_state.h"
#include "ui/colors.h"
#include "ui/dos_services.h"
#include "ui/file_dialog.h"
#include "ui/file_path.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace {

SongViewsRedraw gSongViewsRedraw = nullptr;

// The desktop as New and Open leave it: the track display's frame and headings, and for a song
// in memory its rows at the start, the instruments and the two lists.
void redrawSongViews(bool songLoaded) {
  if (gSongViewsRedraw) {
    gSongViewsRedraw(songLoaded);
    return;
  }
  drawDesktop();
  mouseHide();
  drawTrackFrame();
  drawChannelHeadings();
  if (songLoaded) {
    drawTrackDisplay();
    drawListFrames();
    drawSequenceList(player.sequencePosition);
    drawPatternList(song.sequenceLength > 0 ? song.sequence[0] : 0);
  }
  mouseShow();
}

// What New and Open do once the song is in place.
void songReplaced(bool songLoaded) {
  instrumentList().refresh();
  resetEditorState(editorState);
  redrawSongViews(songLoaded);
}

// The configured song directory as a file dialog pattern.
void startInSongDirectory() {
  std::string dir = config::options.SongDirectory.empty() ? "." : config::options.SongDirectory;
  if (dir.back() != '/') dir += '/';
  fileDialog().setPattern((dir + "*.*").c_str());
}

// "loading" and up to 16 characters of the file name while a module is read.
class LoadingWindow {
 public:
  explicit LoadingWindow(const std::string& path) {
    window_.open(40, 10, 70, 14);
    uint8_t attr = colorTable[clWindowBody];
    writeText(45, 12, attr, "loading", 7);
    writeText(53, 12, attr, fileNameGlyphs(fileNameOf(path)).substr(0, 16), 16);
    platform::presentScreen();
  }
  ~LoadingWindow() { close(); }
  void close() { window_.close(); }

 private:
  CWindow window_{0};
};

// The shell program: $SHELL, else sh.
std::string shellProgram() {
  const char* shell = std::getenv("SHELL");
  return shell && *shell ? shell : "sh";
}

bool onPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

void shellFailed(int rc) {
  char text[96];
  std::snprintf(text, sizeof text, "Can't run %s (error %d)!", fileNameOf(shellProgram()).data(), rc);
  msgBox(text, " Dos Shell ", mbOk, 10, 10);
}

// The shell in the terminal the program draws in (or in no screen at all): the screen is handed
// over and taken back as it was.
void shellInOwnTerminal() {
  mouseHide();
  int cursorStart, cursorEnd;
  getCursorShape(cursorStart, cursorEnd);
  platform::TextCursor cursor = platform::cursorState();
  int columns = platform::screenColumns(), rows = platform::screenRows();
  std::vector<uint16_t> saved(saveAreaBytes(0, 0, columns - 1, rows - 1) / 2 + 1);
  saveArea(0, 0, columns - 1, rows - 1, saved.data());
  // The font as well: the text mode set for the shell and back loads the font anew, and glyphs
  // drawn since the start (the play screen's scope) would come back as the characters they
  // replaced.
  std::vector<uint8_t> glyphs(2 * 256 * platform::kGlyphHeight);
  for (int g = 0; g < 512; ++g)
    std::memcpy(&glyphs[size_t(g) * platform::kGlyphHeight], platform::fontGlyph(g / 256, g % 256),
                platform::kGlyphHeight);
  platform::frontEndSuspend();
  setTextMode(25);
  writeText(0, 0, 0x07, "Type EXIT to return to Korvan386...", 80);
  if (platform::frontEndKind() == platform::FrontEndKind::terminal) {
    // The console log before it ends without a line feed.
    std::fputs("\nType EXIT to return to Korvan386...\n", stdout);
    std::fflush(stdout);
  }
  int exitCode = 0;
  platform::SpawnOptions options;
  options.interactive = true;
  int rc = platform::spawnAndWait({shellProgram()}, exitCode, options);
  setTextMode(34);
  setupFontAndColors();
  for (int g = 0; g < 512; ++g) {
    const uint8_t* before = &glyphs[size_t(g) * platform::kGlyphHeight];
    if (std::memcmp(platform::fontGlyph(g / 256, g % 256), before, platform::kGlyphHeight) != 0)
      platform::fontSetGlyph(g / 256, g % 256, before);
  }
  platform::frontEndResume();
  mouseSetRange(0, 0, 1048, 264);
  restoreArea(saved.data());
  setCursorShape(cursorStart, cursorEnd);
  setCursorPos(cursor.x, cursor.y);
  if (cursor.on) showCursor();
  else hideCursor();
  mouseShow();
  if (rc != 0) shellFailed(rc);
}

// The window has no terminal of its own: the shell runs in the one the program was started from,
// or in a terminal emulator of its own.
void shellBesideWindow() {
  bool startedFromTerminal = ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
  std::vector<std::string> argv;
  platform::SpawnOptions options;
  if (startedFromTerminal) {
    argv = {shellProgram()};
    options.interactive = true;
  } else if (onPath("x-terminal-emulator")) {
    argv = {"x-terminal-emulator", "-e", shellProgram()};
  } else {
    msgBox("No terminal is available for the Dos shell.", " Dos Shell ", mbOk, 10, 10);
    return;
  }
  CWindow note(0);
  note.open(30, 12, 100, 16);
  writeText(33, 14, colorTable[clWindowBody],
            startedFromTerminal ? "The shell runs in the terminal Korvan was started from. Type EXIT there."
                                : "The shell runs in a terminal window of its own. Type EXIT there.",
            66);
  platform::presentScreen();
  if (startedFromTerminal) {
    std::fputs("\nType EXIT to return to Korvan386...\n", stdout);
    std::fflush(stdout);
  }
  int exitCode = 0;
  int rc = platform::spawnAndWait(argv, exitCode, options);
  note.close();
  if (rc != 0) shellFailed(rc);
}

void saveFailed(int rc, const std::string& path) {
  // File names are shown in the screen's glyphs (they are bytes, normally UTF-8).
  msgBox(fileNameGlyphs(saveErrorText(rc, path)).c_str(), " Save File ", mbOk, 10, 10);
}

// Ended by SIGHUP or SIGTERM: an unsaved song goes to its rescue file first.
void rescueOnTermination(int) {
  setPlayback(false);
  std::string path;
  int rc = writeRescueFile(path);
  if (path.empty()) return;
  // The terminal may be gone; standard error is where a hang-up leaves its trace if anywhere.
  if (rc == 0) std::fprintf(stderr, "\nkorvan: the unsaved song was written to %s\n", path.c_str());
  else std::fprintf(stderr, "\nkorvan: %s\n", saveErrorText(rc, path).c_str());
}

void onCommand(int id) {
  switch (id) {
    case cmNew: newSongCommand(); break;
    case cmOpen: openSongCommand(nullptr); break;
    case cmSave: saveSongCommand(); break;
    case cmSaveAs: saveSongAsCommand(); break;
    case cmDosShell: dosShellCommand(false); break;
    case cmDosShellPlaying: dosShellCommand(true); break;
    case cmOptimizeTracks: optimizeTracksCommand(); break;
    default: break;
  }
}

}  // namespace

void setSongViewsRedraw(SongViewsRedraw redraw) { gSongViewsRedraw = redraw; }

namespace {
// The channel question: a count from 1 to 16, or 0 when the user leaves it with Esc.
int askChannelCount() {
  for (;;) {
    bool cancelled = false;
    int32_t n = decimalInputBox("How many channels do you want (1-16) ? ", 0, &cancelled);
    if (cancelled) return 0;
    if (n > MAX_CHANNELS) {
      msgBox("Sorry, this version of Korvan only\nsupports up to 16 channels.\nThe next release will "
             "break this limit,\nbut for now you have to live with 16, \n  sorry :(",
             " Error ", mbOk, 10, 10);
      continue;
    }
    if (n >= 1) return n;
  }
}
}  // namespace

void newSongCommand() {
  if (!askSaveChanges()) return;
  int channels = askChannelCount();
  if (channels == 0) return;
  setPlayback(false);
  if (newSong(channels) != kSongOk) {
    // Without room for one track the old song is gone all the same: the state of a failed Open.
    msgBox("Not enough memory", " New Song ", mbOk, 10, 10);
    enableSongCommands(false);
    songFileName.clear();
    songModified = false;
    songReplaced(false);
    return;
  }
  // A new song has no file of its own yet: giving it up asks first, as for any unsaved change.
  songModified = true;
  songFileName = "NONAME.KVS";
  enableSongCommands(true);
  songReplaced(true);
}

void openSongCommand(const char* given) {
  std::string path;
  if (given) {
    path = given;
  } else {
    startInSongDirectory();
    const char* chosen = fileDialog().run(fdOpen);
    if (!chosen) return;
    path = chosen;
  }
  if (!askSaveChanges()) return;
  LoadingWindow loading(path);
  setPlayback(false);
  // loadModuleFile gives up the song in memory only for a file it has read whole and has room
  // for: a damaged file leaves the song, its name and its unsaved changes as they were. A song
  // just read is as its file has it, whatever storing it into the song said.
  uint32_t clears = songClearCount;
  int rc = loadModuleFile(path);
  bool replaced = songClearCount != clears;
  if (replaced) songModified = false;
  instrumentList().refresh();
  loading.close();
  if (rc != 0) {
    msgBox(fileNameGlyphs(openErrorText(rc, path)).c_str(), " File Open ", mbOk, 10, 10);
    if (!replaced) return;
    enableSongCommands(false);
    songFileName.clear();
  } else {
    restartSong();
    enableSongCommands(true);
    songFileName = path;
  }
  songReplaced(rc == 0);
}

void saveSongCommand() {
  if (songFileName.empty()) {
    saveSongAsCommand();
    return;
  }
  platform::clearFileError();
  int rc = saveModuleFile(songFileName);
  if (rc != 0) {
    saveFailed(rc, songFileName);
    return;
  }
  songModified = false;
  showStatusNote(fileNameGlyphs("Saved " + songFileName));
}

void saveSongAsCommand() {
  startInSongDirectory();
  // The song's own name, not the sample or block file the dialog chose last.
  fileDialog().offerName(songFileName);
  const char* chosen = fileDialog().run(fdSave);
  if (!chosen) return;
  songFileName = chosen;
  saveSongCommand();
}

void dosShellCommand(bool playing) {
  if (playing) setPlayback(true);
  if (platform::frontEndKind() == platform::FrontEndKind::window) shellBesideWindow();
  else shellInOwnTerminal();
  if (playing) setPlayback(false);
}

void optimizeTracksCommand() {
  setPlayback(false);
  optimizeTracks();
  refreshCursor(editorState);
  redrawSongViews(true);
}

std::string rescuePathFor(const std::string& songFile) {
  std::string name(fileNameOf(songFile));
  std::string dir = songFile.substr(0, songFile.size() - name.size());
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  if (name.empty() || name == "." || name == "..") return "NONAME.rescue.KVS";
  return dir + name + ".rescue.KVS";
}

int writeRescueFile(std::string& path) {
  path.clear();
  if (!songModified) return 0;
  // Beside the song's file; where that cannot be written (a read-only or vanished folder), in
  // the current directory, then in the home directory.
  const std::string beside = rescuePathFor(songFileName);
  const std::string name(fileNameOf(beside));
  const char* home = std::getenv("HOME");
  std::vector<std::string> places = {beside};
  if (name != beside) places.push_back(name);
  if (home && *home) places.push_back(std::string(home) + "/" + name);
  int rc = kSongFileError;
  for (const std::string& place : places) {
    path = place;
    platform::clearFileError();
    rc = writeKvs(path);
    if (rc == 0) break;
  }
  return rc;
}

std::string rescueFilesNotice(const char* module) {
  std::vector<std::string> found;
  if (module) {
    std::string own = rescuePathFor(module);
    if (::access(own.c_str(), F_OK) == 0) found.push_back(own);
  }
  platform::FindData entry;
  for (int rc = platform::findFirst("*.rescue.KVS", 0, entry); rc == 0; rc = platform::findNext(entry)) {
    bool known = false;
    for (const std::string& f : found) known |= f == entry.name || f == "./" + entry.name;
    if (!known) found.push_back(entry.name);
  }
  std::string notice;
  for (const std::string& f : found)
    notice += "\nRescue:\t" + f + " holds an unsaved song of an earlier run (open it to keep it)";
  return notice;
}

void registerFileCommands() {
  for (int id : {cmNew, cmOpen, cmSave, cmSaveAs, cmDosShell, cmDosShellPlaying, cmOptimizeTracks})
    setCommandHandler(id, onCommand);
  setOpenModuleHandler([](const char* path) { openSongCommand(path); });
  platform::watchTermination(rescueOnTermination);
}
