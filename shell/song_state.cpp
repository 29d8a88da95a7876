#include "shell/song_state.h"

#include <string_view>

#include "shell/main_loop.h"
#include "shell/main_menu.h"
#include "ui/dos_services.h"
#include "ui/file_path.h"
#include "ui/message_box.h"

bool askSaveChanges() {
  if (!songModified) return true;
  std::string text = fileNameGlyphs(fileNameOf(songFileName)) + " not saved, save now ?";
  int answer = msgBox(text.c_str(), " New Song ", mbCancel | mbYes | mbNo, 10, 10);
  if (answer == mbCancel) return false;
  // After Yes the command goes on only when the song really was saved; a failed save has said
  // why and left the flag set.
  if (answer == mbYes) {
    dispatchCommand(cmSave);
    return !songModified;
  }
  return true;
}
