/*
 * Turns one key into one change of the sequence or of the cursor in it. handleSequenceKey looks
 * the key up in the binding table and runs the bound command; moves go through moveTo and new
 * values through setEntry, which both clamp their argument and then call refreshCursor. The digit
 * commands and typeDigit share s.digit, which says which of the three decimal places the next
 * typed digit replaces.
 */
#include "editors/sequence_editor.h"

#include <algorithm>
#include <cstring>

#include "editors/editor_keys.h"
#include "editors/value_list.h"

using namespace editkey;

namespace {

enum class SequenceCommand { up, down, pageUp, pageDown, first, last, digitBack, digitOn, digit, plus, minus,
                             insert, append, removeEntry, help };
using enum SequenceCommand;

constexpr KeyBinding<SequenceCommand> kSequenceKeys[] = {
    {kUp, up}, {kDown, down}, {kPgUp, pageUp}, {kPgDn, pageDown}, {kHome, first}, {kEnd, last},
    {kLeft, digitBack}, {kBackspace, digitBack}, {kRight, digitOn},
    {'0', digit}, {'1', digit}, {'2', digit}, {'3', digit}, {'4', digit},
    {'5', digit}, {'6', digit}, {'7', digit}, {'8', digit}, {'9', digit},
    {'+', plus}, {'-', minus}, {kIns, insert}, {kCtrlN, append}, {kDel, removeEntry}, {kF10, help},
};
static_assert(keysUnique(kSequenceKeys));

// An empty sequence counts as one entry, so the result is never negative and stays a valid upper
// bound for the clamp in moveTo.
int lastEntry() { return std::max<int>(song.sequenceLength, 1) - 1; }

void moveTo(EditorState& s, int entry) {
  s.sequencePos = std::clamp(entry, 0, lastEntry());
  refreshCursor(s);
}

void setEntry(EditorState& s, int pattern) {
  // The clamp makes plus and minus stop at the first and last pattern instead of wrapping.
  setSequenceEntry(s.sequencePos, std::clamp(pattern, 0, std::max<int>(song.patternCount, 1) - 1));
  refreshCursor(s);
}

void typeDigit(EditorState& s, int d) {
  static constexpr int kPlace[] = {100, 10, 1};
  const int place = kPlace[s.digit], old = song.sequence[s.sequencePos];
  // Replaces one decimal place and keeps the others: old 127 with s.digit 1 and d 5 gives 127 - 20
  // + 50 = 157.
  setEntry(s, old - old / place % 10 * place + d * place);
  if (++s.digit <= 2) return;
  s.digit = 0;
  moveTo(s, s.sequencePos + 1);
}

void insertEntry(EditorState& s) {
  if (insertSequenceEntry(s.sequencePos) != kSongOk) return;
  refreshCursor(s);
}

void appendEntry(EditorState& s) {
  if (insertSequenceEntry(song.sequenceLength) != kSongOk) return;
  moveTo(s, song.sequenceLength - 1);
}

void dropEntry(EditorState& s) {
  deleteSequenceEntry(s.sequencePos);
  // Deleting the last entry can leave sequencePos behind the end; moving to the same position
  // clamps it back.
  moveTo(s, s.sequencePos);
}

}  // namespace

KeyUse handleSequenceKey(EditorState& s, int key) {
  const KeyBinding<SequenceCommand>* b = findBinding(kSequenceKeys, key);
  if (!b) return key == kEnterEditor || key == kLeaveEditor ? KeyUse::used : KeyUse::unknown;
  switch (b->command) {
    case up: moveTo(s, s.sequencePos - 1); break;
    case down: moveTo(s, s.sequencePos + 1); break;
    case pageUp: moveTo(s, s.sequencePos <= 4 ? 0 : s.sequencePos - 4); break;
    case pageDown: moveTo(s, s.sequencePos + 4 < song.sequenceLength ? s.sequencePos + 4 : lastEntry()); break;
    case first: moveTo(s, 0); break;
    case last: moveTo(s, lastEntry()); break;
    case digitBack: s.digit = std::max(s.digit - 1, 0); break;
    case digitOn: s.digit = std::min(s.digit + 1, 2); break;
    case digit: typeDigit(s, key - '0'); break;
    case plus: setEntry(s, song.sequence[s.sequencePos] + 1); break;
    case minus: setEntry(s, song.sequence[s.sequencePos] - 1); break;
    case insert: insertEntry(s); break;
    case append: appendEntry(s); break;
    case removeEntry: dropEntry(s); break;
    case help: valueList("Sequence Editor"); break;
  }
  return KeyUse::used;
}

std::vector<uint16_t> sequenceEditorKeys() { return boundKeys(kSequenceKeys); }
