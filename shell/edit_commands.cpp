/*
 * Ties three menu commands to the screen or dialog each opens; the handlers ignore the command
 * number, and Edit also passes the shared editor state.
 */
#include "shell/edit_commands.h"

#include "config/edit_settings_dialog.h"
#include "editors/editing_screen.h"
#include "editors/song_init_settings.h"
#include "shell/main_loop.h"
#include "shell/main_menu.h"

void installEditCommands() {
  setCommandHandler(cmEdit, [](int) { runEditingScreen(editorState, &mainMenuBar()); });
  setCommandHandler(cmInitSettings, [](int) { songInitSettingsDialog(); });
  setCommandHandler(cmEditSettings, [](int) { config::editSettingsDialog(); });
}
