#pragma once
// The song file commands of the File menu (New, Open, Save, Save as), the two command shells,
// "~O~ptimize tracks", and what keeps an unsaved song when the program is told to end.
#include <string>

// Registers every command below with the main loop, the Open command as the way a module named
// on the command line or dropped on the window is opened, and the rescue on SIGHUP and SIGTERM.
void registerFileCommands();

void newSongCommand();
// With a path the file dialog is skipped.
void openSongCommand(const char* path);
void saveSongCommand();
void saveSongAsCommand();
// The command shell; with `playing` the song plays while it runs.
void dosShellCommand(bool playing);
void optimizeTracksCommand();

// What New and Open redraw besides the menus: the track display, the channel headings and the
// lists (songLoaded false after a failed Open, when only the frame and headings are drawn).
// Without one set, the desktop is drawn again with the track display's frame and headings, and
// for a loaded song its rows, instruments and lists.
using SongViewsRedraw = void (*)(bool songLoaded);
void setSongViewsRedraw(SongViewsRedraw redraw);

// The file an unsaved song is written to when the program must end: "<name>.rescue.KVS" beside
// the song's file (the name without its extension), "NONAME.rescue.KVS" in the current
// directory for a song without one.
std::string rescuePathFor(const std::string& songFile);
// Writes the song there when it has unsaved changes (in the current directory, then in the home
// directory, when that place cannot be written). 0 (also when nothing needed saving) or the
// writer's code; `path` is the file written (the last one tried after a failure).
int writeRescueFile(std::string& path);
// The rescue files an earlier run left: the one of `module` (may be nullptr) and every
// "*.rescue.KVS" of the current directory.
std::string rescueFilesNotice(const char* module);
