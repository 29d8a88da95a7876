#include "shell/main_loop.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "config/options.h"
#include "engine/sound_driver.h"
#include "engine/model/undo_journal.h"
#include "platform/text_screen.h"
#include "platform/window_requests.h"
#include "shell/main_menu.h"
#include "shell/song_state.h"
#include "ui/event.h"
#include "ui/message_box.h"
#include "ui/screen.h"

namespace {

std::map<int, CommandHandler>& handlers() {
  static std::map<int, CommandHandler> table;
  return table;
}

ConfigurationHandler gRestoreHandler = nullptr;
OpenModuleHandler gOpenModuleHandler = nullptr;

// A settings file that cannot be written must not look as if it had been saved.
void saveOptionsOrSay() {
  int rc = config::saveOptions();
  if (rc == 0) return;
  char text[128];
  std::snprintf(text, sizeof text, "Can't write %s (error %d)!", config::kOptionsFile, rc);
  msgBox(text, " Save Options ", mbOk, 10, 10);
}

bool confirmQuit() {
  // With unsaved changes the save question stands in for the plain one: Cancel stays, Yes saves
  // first, No quits without saving.
  if (songModified) return askSaveChanges();
  return msgBox("Do you really want to quit?", " Korvan Exit ", mbYes | mbNo, 10, 10) == mbYes;
}

// Hands the screen back as the program found it.
void leaveDesktop() {
  setPlayback(false);
  mouseHide();
  if (config::options.SaveOptionsOnExit) saveOptionsOrSay();
  mouseReset();
  fillArea(0, 0, 131, 24, 0x07, ' ');
  setTextMode(25);
}

void restoreConfiguration() {
  int columns = platform::screenColumns(), rows = platform::screenRows();
  std::vector<uint16_t> saved(saveAreaBytes(0, 0, columns - 1, rows - 1) / 2 + 1);
  saveArea(0, 0, columns - 1, rows - 1, saved.data());
  mouseHide();
  if (gRestoreHandler) gRestoreHandler();
  restoreArea(saved.data());
  mouseShow();
}

const char* undoableCommandName(int commandId) {
  switch (commandId) {
    case cmRename: return "Rename song";
    case cmInitSettings: return "Song init settings";
    case cmOptimizeTracks: return "Optimize tracks";
    case cmInstrumentSettings: return "Instrument settings";
    case cmInstrumentLibrary: return "Instrument library";
    default: return nullptr;
  }
}

}  // namespace

void setCommandHandler(int commandId, CommandHandler handler) {
  if (handler) handlers()[commandId] = handler;
  else handlers().erase(commandId);
}

void setRestoreHandler(ConfigurationHandler handler) { gRestoreHandler = handler; }

void setOpenModuleHandler(OpenModuleHandler handler) { gOpenModuleHandler = handler; }

void openModuleFromCommandLine(const char* path) {
  if (gOpenModuleHandler && path) gOpenModuleHandler(path);
}

int dispatchCommand(int commandId) {
  switch (commandId) {
    case 0:
      return 0;
    case cmQuit:
      if (!confirmQuit()) return 0;
      leaveDesktop();
      return 1;
    case cmAutoSave:
      config::options.SaveOptionsOnExit = !config::options.SaveOptionsOnExit;
      setAutoSaveCheck(config::options.SaveOptionsOnExit);
      return 0;
    case cmSaveNow:
      saveOptionsOrSay();
      return 0;
    case cmRestore:
      restoreConfiguration();
      return 0;
    default:
      break;
  }
  auto it = handlers().find(commandId);
  if (it == handlers().end()) return 0;
  // The commands that change the song outside the editing screen are one undo step each, so
  // that Ctrl-Z in the editors takes them back too. (New and Open empty the journal instead.)
  const char* step = undoableCommandName(commandId);
  if (step) undoBeginStep(step);
  it->second(commandId);
  if (step) undoEndStep();
  return 0;
}

int mainLoop() {
  CEventContext root(CEventContext::kModal);
  CMenuBar& bar = mainMenuBar();
  for (;;) {
    // Closing the window asks as Quit does.
    if (platform::takeQuitRequest()) {
      if (dispatchCommand(cmQuit)) return 1;
      continue;
    }
    // A file dropped on the window is opened as Open opens it, unsaved-changes question first.
    std::string dropped;
    if (platform::takeOpenRequest(dropped)) {
      if (gOpenModuleHandler) gOpenModuleHandler(dropped.c_str());
      continue;
    }
    int command = bar.run();
    if (bar.result == rcLeave) {
      // Something the bar does not handle (a click elsewhere, a MIDI note): dropped here.
      Event dropped;
      if (root.eventPending()) root.getEvent(dropped);
      continue;
    }
    if (dispatchCommand(command)) return 1;
  }
}
