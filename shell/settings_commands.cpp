/*
 * Ties four settings commands to the dialogs they open and gives the config code its font loader.
 */
#include "shell/settings_commands.h"

#include "config/sound_dialog.h"
#include "config/video_dialog.h"
#include "shell/desktop.h"
#include "shell/main_loop.h"
#include "shell/main_menu.h"

void installSettingsCommands() {
  // Set first, so the loader is in place before these commands can open a dialog.
  config::setFontLoader(setupFontAndColors);
  // The handlers capture nothing, so they stay valid after this function returns.
  setCommandHandler(cmSoundSettings, [](int) { config::soundSettingsDialog(1); });
  setCommandHandler(cmMidiSettings, [](int) { config::midiSettingsDialog(1); });
  setCommandHandler(cmVideoSettings, [](int) { config::videoSettingsDialog(1); });
  setCommandHandler(cmDirectories, [](int) { config::directoriesDialog(); });
}
