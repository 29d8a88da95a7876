#include "shell/edit_commands.h"

#include "config/edit_settings_dialog.h"
#include "editors/block_keys.h"
#include "shell/main_loop.h"
#include "shell/main_menu.h"

void installEditCommands() {
  setCommandHandler(cmEditSettings, [](int) { config::editSettingsDialog(); });
  installTrackEditorTools();
}
