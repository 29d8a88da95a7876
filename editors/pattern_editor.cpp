/*
 * Edits which track each channel of the cursor's pattern plays, in an eight-line list that scrolls
 * over the channels. A key is looked up in kPatternKeys after the cursor has been brought back
 * into the song. The cursor's channel is patternTop plus patternLine, so moves change one or both,
 * while edits go through setTrack, which writes the song and refreshes the derived cursor fields.
 */
#include "editors/pattern_editor.h"

#include <algorithm>
#include <cstdio>

#include "config/options.h"
#include "editors/editor_keys.h"
#include "editors/value_list.h"
#include "ui/screen.h"

using namespace editkey;

namespace {

enum class PatternCommand { up, down, pageUp, pageDown, first, last, digitBack, digitOn, digit, plus, minus,
                            previousEntry, nextEntry, newPatternDialog, help };
using enum PatternCommand;

constexpr KeyBinding<PatternCommand> kPatternKeys[] = {
    {kUp, up}, {kDown, down}, {kPgUp, pageUp}, {kPgDn, pageDown}, {kHome, first}, {kEnd, last},
    {kLeft, digitBack}, {kBackspace, digitBack}, {kRight, digitOn},
    {'0', digit}, {'1', digit}, {'2', digit}, {'3', digit}, {'4', digit},
    {'5', digit}, {'6', digit}, {'7', digit}, {'8', digit}, {'9', digit},
    {'+', plus}, {'-', minus}, {kCtrlPgUp, previousEntry}, {kCtrlPgDn, nextEntry},
    {kAltPgUp, previousEntry}, {kAltPgDn, nextEntry},  // for terminals that keep Ctrl-PgUp/PgDn
    {kCtrlN, newPatternDialog}, {kF10, help},
};
// findBinding returns the first match, so a second binding of a key would never be reached; this
// stops the build instead.
static_assert(keysUnique(kPatternKeys));

constexpr int kLines = 8;

// At least 1, so that the upper bounds of the clamps below never fall under 0.
int channels() { return std::max<int>(song.channelCount, 1); }
int cursorChannel(const EditorState& s) { return s.patternTop + s.patternLine; }

// The cursor never stands past the last channel.
void keepCursorInSong(EditorState& s) {
  s.patternTop = std::clamp(s.patternTop, 0, channels() - 1);
  s.patternLine = std::clamp(s.patternLine, 0, std::min(kLines, channels() - s.patternTop) - 1);
}

void cursorUp(EditorState& s) {
  if (s.patternLine > 0) --s.patternLine;
  else if (s.patternTop > 0) --s.patternTop;
}

void cursorDown(EditorState& s) {
  if (cursorChannel(s) + 1 >= channels()) return;
  if (s.patternLine < kLines - 1) ++s.patternLine;
  else ++s.patternTop;
}

void cursorHome(EditorState& s) {
  // Works in two steps: the first press goes to the top line, the next scrolls to channel 0.
  if (s.patternLine != 0) s.patternLine = 0;
  else s.patternTop = 0;
}

void cursorEnd(EditorState& s) {
  if (s.patternTop + kLines < channels()) {
    s.patternTop = channels() - kLines;
    return;
  }
  s.patternTop = std::max(0, channels() - kLines);
  s.patternLine = channels() - 1 - s.patternTop;
}

void pageBack(EditorState& s) {
  if (s.patternTop > kLines) s.patternTop -= kLines;
  else cursorHome(s);
}

void pageOn(EditorState& s) {
  if (channels() - s.patternTop > kLines) s.patternTop += kLines;
  else cursorEnd(s);
  keepCursorInSong(s);
}

void setTrack(EditorState& s, int track) {
  // Keeps the number of an existing track: with 20 tracks, anything above 19 becomes 19.
  setPatternTrack(s.pattern, cursorChannel(s), uint16_t(std::clamp(track, 0, std::max<int>(song.trackCount, 1) - 1)));
  refreshCursor(s);
  patternTracksChanged();
}

void typeDigit(EditorState& s, int d) {
  static constexpr int kPlace[] = {1000, 100, 10, 1};
  const int place = kPlace[s.digit], old = patternTrack(s.pattern, cursorChannel(s));
  // Swaps one decimal digit: 1234 with digit 1 and a typed 7 is 1234 - 200 + 700 = 1734. setTrack
  // may still clamp the result.
  setTrack(s, old - old / place % 10 * place + d * place);
  if (s.digit < 3) {
    ++s.digit;
  } else if (config::options.AutoFeedMode != config::kFeedOff) {
    s.digit = 0;
    cursorDown(s);
  }
}

void toEntry(EditorState& s, int entry) {
  s.sequencePos = std::clamp(entry, 0, std::max<int>(song.sequenceLength, 1) - 1);
  refreshCursor(s);
}

}  // namespace

KeyUse handlePatternKey(EditorState& s, int key) {
  keepCursorInSong(s);
  const KeyBinding<PatternCommand>* b = findBinding(kPatternKeys, key);
  // The enter and leave pseudo keys need no action but count as used, so they are not passed on as
  // unknown.
  if (!b) return key == kEnterEditor || key == kLeaveEditor ? KeyUse::used : KeyUse::unknown;
  const int track = patternTrack(s.pattern, cursorChannel(s));
  switch (b->command) {
    case up: cursorUp(s); break;
    case down: cursorDown(s); break;
    case pageUp: pageBack(s); break;
    case pageDown: pageOn(s); break;
    case first: cursorHome(s); break;
    case last: cursorEnd(s); break;
    case digitBack: s.digit = std::max(s.digit - 1, 0); break;
    case digitOn: s.digit = std::min(s.digit + 1, 3); break;
    case digit: typeDigit(s, key - '0'); break;
    case plus: setTrack(s, track + 1); break;
    case minus: setTrack(s, track - 1); break;
    case previousEntry: toEntry(s, s.sequencePos - 1); break;
    case nextEntry: toEntry(s, s.sequencePos + 1); break;
    case newPatternDialog: newPatternMenu(s); break;
    case help: valueList("Pattern Editor"); break;
  }
  return KeyUse::used;
}

std::vector<uint16_t> patternEditorKeys() { return boundKeys(kPatternKeys); }

void drawPatternEditorList(const EditorState& s) {
  // As the pattern list looks, but channel by channel from patternTop instead of by window.
  for (int i = 0; i < kLines; ++i) {
    const int c = s.patternTop + i;
    char text[32] = "";
    // Lines past the last channel keep an empty text; the remainder holds the number to four
    // digits.
    if (c < song.channelCount) std::snprintf(text, sizeof text, " Ch%02d ~%04d~ ", c + 1, patternTrack(s.pattern, c) % 10000);
    writeLabel(18, 23 + i, 0x17, 0x1E, text, 11);
  }
}
