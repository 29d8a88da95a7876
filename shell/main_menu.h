#pragma once
// The tracker's menu bar: five pull-down menus, every command with its identifier. The main loop
// dispatches on the identifiers; the file commands and the play screen enable and disable items.
#include "ui/menu.h"

enum MenuCommand : int {
  cmNew = 10,
  cmOpen = 11,
  cmSave = 12,
  cmSaveAs = 13,
  cmQuit = 14,
  cmDosShell = 15,
  cmContinue = 20,
  cmRestart = 21,
  cmDosShellPlaying = 22,
  cmRename = 23,
  cmEdit = 24,
  cmInitSettings = 25,
  cmOptimizeTracks = 26,
  cmPlayInstrument = 30,
  cmInstrumentSettings = 32,
  cmInstrumentLibrary = 33,
  cmSoundSettings = 41,
  cmEditSettings = 42,
  cmVideoSettings = 43,
  cmDirectories = 44,
  cmAutoSave = 45,
  cmSaveNow = 46,
  cmRestore = 47,
  cmMidiSettings = 48,
  cmSongInfo = 91,
  cmMemory = 92,
  cmAbout = 93,
  cmHelp = 94,
};

// Title identifiers: the titles' places on the bar.
enum MenuTitle : int { mtFile = 1, mtSong = 2, mtInstrument = 3, mtOptions = 4, mtInfo = 9 };

// Builds the five menus and the bar (start-up stage Menu_Init). Building again starts afresh.
void buildMainMenu();
CMenuBar& mainMenuBar();
// The pull-down of a title; the File menu for an unknown one.
CPullDown& mainPullDown(int titleId);

// After a successful New or Open (true) or a failed Open (false): the Song and Instrument menus,
// Save, Save as and Song information follow; Continue is disabled either way.
void enableSongCommands(bool on);
// The "~A~uto save" check mark.
void setAutoSaveCheck(bool on);
