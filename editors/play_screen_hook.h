#pragma once
// The play screen belongs to the shell, above the editors. The editing screen runs it in its
// embedded form for realtime recording through this hook, which the shell sets at start-up.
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
