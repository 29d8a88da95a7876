/*
 * Builds the menu bar with its five pull-downs and hands out references to them. The accessors go
 * through menu(), which builds everything on first use, so they work even before buildMainMenu has
 * been called. Items that need a song start disabled, and enableSongCommands switches them
 * together with the Song and Instrument titles.
 */
#include "shell/main_menu.h"

#include <memory>

namespace {

// The bar is given the addresses of the pull-downs, so all of them live in one heap object and are
// replaced together.
struct MainMenu {
  CMenuBar bar{1000};
  CPullDown file{1100};
  CPullDown song{1200};
  CPullDown instrument{1300};
  CPullDown options{1400};
  CPullDown info{1900};
};

std::unique_ptr<MainMenu> gMenu;

MainMenu& menu() {
  if (!gMenu) buildMainMenu();
  return *gMenu;
}

}  // namespace

void buildMainMenu() {
  // A second build destroys the earlier object, so references obtained from mainMenuBar or
  // mainPullDown before it must not be used afterwards.
  gMenu = std::make_unique<MainMenu>();
  MainMenu& m = *gMenu;
  m.file.addItem(cmNew, "~N~ew");
  m.file.addItem(cmOpen, "~O~pen...");
  m.file.addItem(cmSave, "~S~ave", miDisabled);
  m.file.addItem(cmSaveAs, "Save ~a~s...", miDisabled);
  // Separators carry identifier 0, which dispatchCommand ignores.
  m.file.addItem(0, "", miSeparator);
  m.file.addItem(cmDosShell, "~D~os shell");
  m.file.addItem(cmQuit, "~Q~uit");

  m.song.addItem(cmContinue, "~C~ontinue", miDisabled);
  m.song.addItem(cmRestart, "~R~estart");
  m.song.addItem(cmDosShellPlaying, "~D~os shell");
  m.song.addItem(0, "", miSeparator);
  m.song.addItem(cmEdit, "~E~dit");
  m.song.addItem(cmInitSettings, "~I~nit settings");
  m.song.addItem(cmRename, "Re~n~ame");
  m.song.addItem(0, "", miSeparator);
  m.song.addItem(cmOptimizeTracks, "~O~ptimize tracks");

  m.instrument.addItem(cmPlayInstrument, "~P~lay...");
  m.instrument.addItem(cmInstrumentSettings, "~S~ettings...");
  m.instrument.addItem(0, "", miSeparator);
  m.instrument.addItem(cmInstrumentLibrary, "~L~ibrary...");

  m.options.addItem(cmEditSettings, "~E~dit settings...");
  m.options.addItem(cmSoundSettings, "~S~ound settings...");
  m.options.addItem(cmMidiSettings, "~M~IDI settings...");
  m.options.addItem(cmVideoSettings, "~V~ideo settings...");
  m.options.addItem(cmDirectories, "~D~irectories...");
  m.options.addItem(0, "", miSeparator);
  // The mark starts set whatever SaveOptionsOnExit holds; setAutoSaveCheck has to be called to
  // make the two agree, also after a rebuild.
  m.options.addItem(cmAutoSave, "~A~uto save", miChecked);
  m.options.addItem(cmSaveNow, "Save ~n~ow");
  m.options.addItem(cmRestore, "~R~estore");

  m.info.addItem(cmSongInfo, "~S~ong...", miDisabled);
  m.info.addItem(cmMemory, "~M~emory...");
  m.info.addItem(cmAbout, "~A~bout Korvan...");
  m.info.addItem(0, "", miSeparator);
  m.info.addItem(cmHelp, "~H~elp");

  m.bar.addPullDown(mtFile, "~F~ile", &m.file);
  m.bar.addPullDown(mtSong, "~S~ong", &m.song, miDisabled);
  m.bar.addPullDown(mtInstrument, "~I~nstrument", &m.instrument, miDisabled);
  m.bar.addPullDown(mtOptions, "~O~ptions", &m.options);
  m.bar.addPullDown(mtInfo, "I~n~fo", &m.info);
}

CMenuBar& mainMenuBar() { return menu().bar; }

CPullDown& mainPullDown(int titleId) {
  MainMenu& m = menu();
  switch (titleId) {
    case mtSong: return m.song;
    case mtInstrument: return m.instrument;
    case mtOptions: return m.options;
    case mtInfo: return m.info;
    default: return m.file;
  }
}

void enableSongCommands(bool on) {
  MainMenu& m = menu();
  if (on) {
    m.bar.enableTitle(mtSong);
    m.bar.enableTitle(mtInstrument);
    m.file.enableItem(cmSave);
    m.file.enableItem(cmSaveAs);
    m.info.enableItem(cmSongInfo);
  } else {
    m.bar.disableTitle(mtSong);
    m.bar.disableTitle(mtInstrument);
    m.file.disableItem(cmSave);
    m.file.disableItem(cmSaveAs);
    m.info.disableItem(cmSongInfo);
  }
  // Outside both branches because a new song or a failed Open leaves nothing to go back to;
  // playScreen enables the item again once a song is played.
  m.song.disableItem(cmContinue);
}

void setAutoSaveCheck(bool on) {
  if (on) menu().options.checkItem(cmAutoSave);
  else menu().options.uncheckItem(cmAutoSave);
}
