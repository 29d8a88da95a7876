#pragma once
// Realtime recording (the track editor's key) runs the play screen in its embedded form. The play
// screen belongs to the shell, above the editors, and stays there: embedded, it still enables the
// Song menu's Continue, gives clicks on the menu bar back to the bar and fills the scope's glyphs
// as it starts, all of which are the shell's. So this one callback, which the shell's
// installPlayScreen sets, is the single place where the editors reach up; nothing else does.
#include <cstdint>

enum class PlayScreenMode { full, embedded };
// The embedded play screen hands every key it does not use itself to this handler (the track
// editor's).
using EmbeddedKeyHandler = void (*)(uint16_t key);
using PlayScreenRunner = void (*)(PlayScreenMode mode, EmbeddedKeyHandler keys);

inline PlayScreenRunner& playScreenRunner() {
  static PlayScreenRunner runner = nullptr;
  return runner;
}
// Runs the play screen when the shell has set one; otherwise does nothing.
inline void runPlayScreen(PlayScreenMode mode, EmbeddedKeyHandler keys) {
  if (playScreenRunner()) playScreenRunner()(mode, keys);
}
