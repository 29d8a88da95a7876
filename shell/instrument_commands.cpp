/*
 * Connects the settings and library dialogs to their menu identifiers and sets
 * playInstrumentWindowHook, so that its callers reach playInstrumentWindow.
 */
#include "shell/instrument_commands.h"

#include "instruments/instrument_library.h"
#include "instruments/instrument_settings.h"
#include "shell/main_loop.h"
#include "shell/main_menu.h"
#include "shell/play_screen.h"

void installInstrumentCommands() {
  setCommandHandler(cmInstrumentSettings, [](int) { instrumentSettingsDialog(); });
  setCommandHandler(cmInstrumentLibrary, [](int) { instrumentLibraryDialog(); });
  playInstrumentWindowHook = playInstrumentWindow;
}
