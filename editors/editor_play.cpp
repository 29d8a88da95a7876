/*
 * Turns the three play keys and Esc into starting and stopping playback, and keeps `playing` in
 * step with the player. The key of what already plays stops it; another play key goes straight to
 * a new start with its own scope. A stop, or a start that fails, puts the player's scope back to
 * the whole song.
 */
#include "editors/editor_play.h"

#include <cstdio>

#include "editors/editor_keys.h"

#include "engine/player.h"
#include "engine/sound_driver.h"

using namespace editkey;

namespace {

EditorPlay playOfKey(int key) {
  switch (key) {
    case kPlayPatternKey: return EditorPlay::pattern;
    case kPlaySongKey: return EditorPlay::song;
    case kPlayRowKey: return EditorPlay::row;
    default: return EditorPlay::none;
  }
}

PlayScope scopeOf(EditorPlay play) {
  switch (play) {
    case EditorPlay::pattern: return PlayScope::pattern;
    case EditorPlay::row: return PlayScope::row;
    default: return PlayScope::song;
  }
}

void startEditorPlay(EditorState& s, EditorPlay play) {
  // The instrument preview has the output to itself; the song takes it over.
  if (s.previewing) stopInstrument();
  s.previewing = false;
  // Scope and position are set before output is switched on, so that playback begins with both in
  // place.
  setPlayScope(scopeOf(play), s.sequencePos);
  setPlayPosition(s.sequencePos, s.row);
  if (setPlayback(true) != 0) {
    // No driver, or the device refused: nothing plays, and the player is as it was.
    setPlayScope(PlayScope::song);
    s.playing = EditorPlay::none;
    return;
  }
  s.playing = play;
  // The start is stored apart from the cursor, which may move on during playback; editorPlayText
  // reads it.
  s.playEntry = s.sequencePos;
  s.playRow = s.row;
}

}  // namespace

bool editorPlayKey(EditorState& s, int key) {
  const EditorPlay play = playOfKey(key);
  if (play == EditorPlay::none) {
    // Esc counts as used only while something started here plays; otherwise the caller still gets
    // it.
    if (key != kEscape || s.playing == EditorPlay::none) return false;
    stopEditorPlay(s);
    return true;
  }
  if (s.playing == play) stopEditorPlay(s);
  else startEditorPlay(s, play);
  return true;
}

void stopEditorPlay(EditorState& s) {
  if (s.playing == EditorPlay::none) return;
  setPlayback(false);
  setPlayScope(PlayScope::song);
  s.playing = EditorPlay::none;
}

void checkEditorPlay(EditorState& s) {
  if (s.playing == EditorPlay::row && playScopeOver()) stopEditorPlay(s);
}

std::string editorPlayText(const EditorState& s) {
  // An entry past the end of the sequence shows as pattern 0 instead of being read.
  const int pattern = s.playEntry < song.sequenceLength ? song.sequence[s.playEntry] : 0;
  char text[64] = "";
  switch (s.playing) {
    case EditorPlay::pattern:
      std::snprintf(text, sizeof text, "Playing: pattern ~%03d~ from row ~%02d~, looped", pattern, s.playRow);
      break;
    case EditorPlay::song:
      std::snprintf(text, sizeof text, "Playing: song from entry ~%03d~, row ~%02d~", s.playEntry, s.playRow);
      break;
    case EditorPlay::row:
      std::snprintf(text, sizeof text, "Playing: row ~%02d~ of pattern ~%03d~", s.playRow, pattern);
      break;
    case EditorPlay::none: break;
  }
  return text;
}
