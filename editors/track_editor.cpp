/*
 * Handles the track editor's keys one at a time. handleTrackKey passes a key to trackStep, which
 * offers it in a fixed order to the Scroll Lock map keys, the window keys, the key table and at
 * last the column under the cursor. A step may return a follow-up key, which runs through the same
 * order, so a column move can end in a window move. The cursor and the cell fields live in
 * EditorState; commands rely on the cell having been read at the start of the step.
 */
#include "editors/track_editor.h"

#include <algorithm>

#include "config/edit_settings_dialog.h"
#include "config/options.h"
#include "editors/block_keys.h"
#include "editors/editor_keys.h"
#include "editors/play_screen_hook.h"
#include "editors/tools_menu.h"
#include "editors/track_columns.h"
#include "editors/value_list.h"
#include "engine/player.h"
#include "engine/sound_driver.h"
#include "instruments/instrument_list.h"
#include "platform/text_screen.h"

using namespace editkey;

namespace {

// Some commands serve several keys; rowDistance and block therefore also look at the key itself to
// tell them apart.
enum class TrackCommand {
  rowUp, rowDown, stepUp, stepDown, pageUp, pageDown, home, end, previousColumn, nextColumn,
  firstEntry, lastEntry, previousEntry, nextEntry, followPlayer, rowDistance,
  insertOne, deleteOne, insertAcross, deleteAcross, pickAssist, stampAssist,
  maskNote, maskInstrument, maskVolume, maskEffect, maskParam,
  block, chooseInstrument, realtime, tools, blockMenu, editSettings, help, newTrackDialog
};
using enum TrackCommand;

// A key bound here never reaches the column handlers. Tab, Shift-Tab and Shift-F1 to Shift-F8 are
// absent because windowKey takes them first.
constexpr KeyBinding<TrackCommand> kTrackKeys[] = {
    {kUp, rowUp}, {kDown, rowDown}, {kCtrlUp, stepUp}, {kCtrlDown, stepDown},
    {kPgUp, pageUp}, {kPgDn, pageDown}, {kHome, home}, {kEnd, end},
    {kCtrlLeft, previousColumn}, {kCtrlRight, nextColumn},
    {kCtrlHome, firstEntry}, {kCtrlEnd, lastEntry}, {kCtrlPgUp, previousEntry}, {kCtrlPgDn, nextEntry},
    // The same with Alt, for terminals and desktops that keep the Ctrl combinations for themselves
    // (Ctrl-Up and Ctrl-Down switch workspaces, Ctrl-PgUp and Ctrl-PgDn tabs).
    {kAltUp, stepUp}, {kAltDown, stepDown}, {kAltLeft, previousColumn}, {kAltRight, nextColumn},
    {kAltHome, firstEntry}, {kAltEnd, lastEntry}, {kAltPgUp, previousEntry}, {kAltPgDn, nextEntry},
    {kCtrlG, followPlayer},
    {altDigit(1), rowDistance}, {altDigit(2), rowDistance}, {altDigit(3), rowDistance},
    {altDigit(4), rowDistance}, {altDigit(5), rowDistance}, {altDigit(6), rowDistance},
    {altDigit(7), rowDistance}, {altDigit(8), rowDistance},
    {kIns, insertOne}, {kDel, deleteOne}, {kCtrlIns, insertAcross}, {kCtrlDel, deleteAcross},
    {kAltIns, insertAcross}, {kAltDel, deleteAcross},
    {kEnter, pickAssist}, {kCtrlJ, stampAssist},
    {kAltN, maskNote}, {kAltI, maskInstrument}, {kAltV, maskVolume}, {kAltE, maskEffect}, {kAltP, maskParam},
    {kCtrlB, block}, {kCtrlE, block}, {kCtrlQ, block}, {kCtrlU, block}, {kCtrlC, block},
    {kCtrlY, block}, {kCtrlP, block}, {kCtrlO, block}, {kCtrlK, block}, {kCtrlW, block},
    {kCtrlX, block}, {kCtrlS, block}, {kCtrlL, block},
    {kF5, chooseInstrument}, {kF6, realtime}, {kF7, tools}, {kF8, blockMenu}, {kF9, editSettings},
    {kF10, help}, {kCtrlN, newTrackDialog},
};
// Stops the build if a key is bound twice, so a key can stand for one command only.
static_assert(keysUnique(kTrackKeys));

enum class MapCommand { rotateLeft, rotateRight, increase, decrease, digit };

// Looked up only while Scroll Lock is on, which leaves the digits, plus and minus free for the
// columns otherwise.
constexpr KeyBinding<MapCommand> kScrollLockKeys[] = {
    {kTab, MapCommand::rotateLeft}, {kShiftTab, MapCommand::rotateRight},
    {'+', MapCommand::increase}, {'-', MapCommand::decrease},
    {'0', MapCommand::digit}, {'1', MapCommand::digit}, {'2', MapCommand::digit}, {'3', MapCommand::digit},
    {'4', MapCommand::digit}, {'5', MapCommand::digit}, {'6', MapCommand::digit}, {'7', MapCommand::digit},
    {'8', MapCommand::digit}, {'9', MapCommand::digit},
};
static_assert(keysUnique(kScrollLockKeys));

constexpr int kLastRow = kRowsPerTrack - 1;
constexpr int kWindows = 8;

// At least 1, so that the rotations and the last-window arithmetic stay within range for a song
// without channels.
int channels() { return std::max<int>(song.channelCount, 1); }
int windowCount() { return std::min(channels(), kWindows); }

// --- The window map -------------------------------------------------------------------------

void rotateMapLeft() {
  // Moves the first entry behind the last used one: 0 1 2 3 becomes 1 2 3 0. Entries past the
  // channel count stay put.
  std::rotate(windowChannelMap, windowChannelMap + 1, windowChannelMap + channels());
}
void rotateMapRight() {
  std::rotate(windowChannelMap, windowChannelMap + channels() - 1, windowChannelMap + channels());
}

// Ignores a channel the song does not have. The other entries are left alone, so two windows can
// show the same channel.
void setMapEntry(EditorState& s, int channel) {
  if (channel < 0 || channel >= channels()) return;
  windowChannelMap[s.window] = uint8_t(channel);
}

void scrollLockKey(EditorState& s, int key) {
  const KeyBinding<MapCommand>* b = findBinding(kScrollLockKeys, key);
  if (!b) return;
  switch (b->command) {
    case MapCommand::rotateLeft: rotateMapLeft(); break;
    case MapCommand::rotateRight: rotateMapRight(); break;
    case MapCommand::increase: setMapEntry(s, windowChannelMap[s.window] + 1); break;
    case MapCommand::decrease: setMapEntry(s, windowChannelMap[s.window] - 1); break;
    case MapCommand::digit:
      // The first digit replaces the entry, the second makes the old last digit the tens: 1 and
      // then 2 gives 1 % 10 * 10 + 2 = 12. Entries count from 0, so the heading then reads 13.
      setMapEntry(s, s.mapDigit == 0 ? key - '0' : windowChannelMap[s.window] % 10 * 10 + key - '0');
      s.mapDigit ^= 1;
      break;
  }
  // The cursor's window may now stand for another channel.
  refreshCursor(s);
}

// --- Window keys ----------------------------------------------------------------------------

bool windowKey(EditorState& s, int key) {
  if (key == kTab) {
    if (s.window + 1 < windowCount()) ++s.window;
    else if (channels() <= kWindows) s.window = 0;
    else rotateMapLeft();
  } else if (key == kShiftTab) {
    if (s.window > 0) --s.window;
    else if (channels() <= kWindows) s.window = channels() - 1;
    else rotateMapRight();
  } else if (key >= shiftF(1) && key <= shiftF(8)) {
    // The codes of neighbouring function keys differ by 0x100, so Shift-F3 gives 2.
    const int w = (key - shiftF(1)) >> 8;
    // Still reports the key as handled, so it does not go on to the key table or the column.
    if (w >= windowCount()) return true;
    s.window = w;
    if (s.column == kParameterColumn) s.digit = 0;
  } else {
    return false;
  }
  refreshCursor(s);
  return true;
}

// --- Commands of the key table --------------------------------------------------------------

void moveRow(EditorState& s, int delta) {
  // A move that would leave the track is dropped, not shortened: from row 2 with a distance of 4,
  // up stays on row 2.
  if (s.row + delta >= 0 && s.row + delta <= kLastRow) s.row += delta;
}

// Repeated presses go further out: first to the note column, then to row 0, then to window 0.
void moveHome(EditorState& s) {
  if (s.column != kNoteColumn) s.column = kNoteColumn;
  else if (s.row != 0) s.row = 0;
  else s.window = 0;
  s.digit = 0;
  refreshCursor(s);
}

// The mirror of moveHome, ending on the first digit of the parameter, not the last.
void moveEnd(EditorState& s) {
  if (s.column != kParameterColumn) s.column = kParameterColumn;
  else if (s.row != kLastRow) s.row = kLastRow;
  else s.window = windowCount() - 1;
  s.digit = 0;
  refreshCursor(s);
}

// From the note column it goes to the last parameter digit and returns Shift-Tab, so that
// windowKey changes the window with its own wrapping or rotation. Shift-Tab leaves the digit
// alone, so the 3 set here survives.
int columnBack(EditorState& s) {
  if (s.column > kNoteColumn) {
    --s.column;
    s.digit = 0;
    return 0;
  }
  s.column = kParameterColumn;
  s.digit = 3;
  return kShiftTab;
}

int columnOn(EditorState& s) {
  s.digit = 0;
  if (s.column < kParameterColumn) {
    ++s.column;
    return 0;
  }
  s.column = kNoteColumn;
  return kTab;
}

void toEntry(EditorState& s, int entry) {
  // Callers may pass entries just outside the sequence, such as -1 from the first one. An empty
  // sequence gives entry 0.
  s.sequencePos = std::clamp(entry, 0, std::max<int>(song.sequenceLength, 1) - 1);
  refreshCursor(s);
}

void followPlayerPosition(EditorState& s) {
  int entry, row;
  {
    // Entry and row are copied under one lock so that they belong together.
    AudioLock lock;
    entry = player.playingEntry;
    row = player.playingRow;
  }
  s.row = std::clamp(row, 0, kLastRow);
  toEntry(s, entry);
}

// Covers the channels of the song, not the windows, so tracks out of view are shifted too and the
// pattern stays in step.
void rowsOfAllChannels(const EditorState& s, void (*operation)(int track, int row)) {
  for (int c = 0; c < song.channelCount; ++c) operation(patternTrack(s.pattern, c), s.row);
}

// Enter: the masked fields of the cursor cell into the assist data.
void pickAssistData(EditorState& s) {
  const int mask = assistMask();
  if (mask & kAssistNote) s.assistNote = s.cellNote;
  if (mask & kAssistInstrument) s.assistInstrument = s.cellInstrument;
  if (mask & kAssistVolume) s.assistVolume = s.cellVolume;
  if (mask & kAssistEffect) s.assistEffect = s.cellEffect;
  if (mask & kAssistParam) s.assistParam = s.cellParam;
}

// Ctrl-J: the masked assist fields into the cursor cell.
int stampAssistData(EditorState& s) {
  const int mask = assistMask();
  // A field outside the mask is passed as -1 and left unchanged. The volume gets its 1 back
  // because cells store it plus one.
  writeCursorCell(s, mask & kAssistNote ? s.assistNote : -1, mask & kAssistInstrument ? s.assistInstrument : -1,
                  mask & kAssistVolume ? s.assistVolume + 1 : -1, mask & kAssistEffect ? s.assistEffect : -1,
                  mask & kAssistParam ? int32_t(s.assistParam) : -1);
  // The follow-up Down moves on by the row distance, as if the key had been pressed.
  return config::options.AutoFeedMode == config::kFeedOff ? 0 : kDown;
}

void toggleMask(int bit) { assistMask() ^= bit; }

// Fits handleTrackKey to the play screen's callback, which has no state argument, so it works on
// the global editorState.
void embeddedKey(uint16_t key) { handleTrackKey(editorState, key); }

// While the play screen runs, its keys come back through embeddedKey. They see the realtime flag
// only if `s` is editorState itself. The column is set to notes first because trackStep lets only
// note keys through in that mode.
void realtimeRecording(EditorState& s) {
  s.realtime = true;
  s.column = kNoteColumn;
  s.digit = 0;
  setPlayPosition(s.sequencePos, s.row);
  runPlayScreen(PlayScreenMode::embedded, &embeddedKey);
  s.realtime = false;
}

void selectActiveInstrument(EditorState& s) { s.activeInstrument = selectInstrument(true); }

void openToolsMenu(EditorState& s) {
  toolsMenu(s);
  refreshCursor(s);
}

// One command of the key table; returns the follow-up key or 0.
int runCommand(EditorState& s, TrackCommand command, int key) {
  switch (command) {
    case rowUp: moveRow(s, -s.rowDistance); return 0;
    case rowDown: moveRow(s, s.rowDistance); return 0;
    case stepUp: moveRow(s, -1); return 0;
    case stepDown: moveRow(s, 1); return 0;
    // Unlike moveRow, the page keys stop at the ends: row 5 goes to 0, row 60 to 63.
    case pageUp: s.row = s.row <= 8 ? 0 : s.row - 8; return 0;
    case pageDown: s.row = std::min(s.row + 8, kLastRow); return 0;
    case home: moveHome(s); return 0;
    case end: moveEnd(s); return 0;
    case previousColumn: return columnBack(s);
    case nextColumn: return columnOn(s);
    case firstEntry: toEntry(s, 0); return 0;
    case lastEntry: toEntry(s, song.sequenceLength - 1); return 0;
    case previousEntry: toEntry(s, s.sequencePos - 1); return 0;
    case nextEntry: toEntry(s, s.sequencePos + 1); return 0;
    case followPlayer: followPlayerPosition(s); return 0;
    // Alt-digit codes are 0x100 apart, so Alt-4 gives 3 + 1 = 4 rows.
    case rowDistance: s.rowDistance = ((key - altDigit(1)) >> 8) + 1; return 0;
    case insertOne: insertRow(s.track, s.row); return 0;
    case deleteOne: deleteRow(s.track, s.row); return 0;
    case insertAcross: rowsOfAllChannels(s, &insertRow); return 0;
    case deleteAcross: rowsOfAllChannels(s, &deleteRow); return 0;
    case pickAssist: pickAssistData(s); return 0;
    case stampAssist: return stampAssistData(s);
    case maskNote: toggleMask(kAssistNote); return 0;
    case maskInstrument: toggleMask(kAssistInstrument); return 0;
    case maskVolume: toggleMask(kAssistVolume); return 0;
    case maskEffect: toggleMask(kAssistEffect); return 0;
    case maskParam: toggleMask(kAssistParam); return 0;
    case block: blockKey(s, key); return 0;
    case chooseInstrument: selectActiveInstrument(s); return 0;
    case realtime: realtimeRecording(s); return 0;
    case tools: openToolsMenu(s); return 0;
    // The leading :: is needed because the enumerator of the same name hides the menu function
    // here.
    case blockMenu: return ::blockMenu(s);
    case editSettings: config::editSettingsDialog(); return 0;
    case help: valueList("Track Editor"); return 0;
    case newTrackDialog: newTrackMenu(s); return 0;
  }
  return 0;
}

TrackStep columnKey(EditorState& s, int key) {
  switch (s.column) {
    case kNoteColumn: return noteColumnKey(s, key);
    case kInstrumentColumn:
    case kVolumeColumn: return numberColumnKey(s, key);
    case kEffectColumn: return effectColumnKey(s, key);
    default: return parameterColumnKey(s, key);
  }
}

// Steps 1 to 5 of handling one key; returns what to do next.
TrackStep trackStep(EditorState& s, int key) {
  // Follow-up keys come through here too, so the cell is read again after each move.
  if (!s.realtime) readCursorCell(s);
  // These keys ask for no more than the fresh cell.
  if (key == kEnterEditor || key == kLeaveEditor || key == kRefreshKey) return {};
  if (platform::scrollLockOn()) {
    // Scroll Lock swallows every key; during realtime recording the map is not changed either.
    if (!s.realtime) scrollLockKey(s, key);
    return {};
  }
  // A key without Scroll Lock ends a half-typed channel number.
  s.mapDigit = 0;
  if (windowKey(s, key)) return {};
  // Comes after windowKey, so the window can still be changed while recording; other keys except
  // notes in the note column are dropped but count as used.
  if (s.realtime && !(s.column == kNoteColumn && isNoteKey(key))) return {};
  if (const KeyBinding<TrackCommand>* b = findBinding(kTrackKeys, key)) return {runCommand(s, b->command, key)};
  return columnKey(s, key);
}

}  // namespace

KeyUse handleTrackKey(EditorState& state, int key) {
  TrackStep step = trackStep(state, key);
  // The answer is that of the key pressed, whatever its follow-ups report. During realtime
  // recording follow-ups are dropped, so the cursor does not feed on by itself.
  const KeyUse use = step.use;
  while (step.followUp != 0 && !state.realtime) step = trackStep(state, step.followUp);
  // Brings the cell fields up to date with the last move or edit.
  if (!state.realtime) readCursorCell(state);
  return use;
}

int trackCursorColumn(const EditorState& s) {
  // The offsets match the text of formatTrackCell. Window 4, parameter column, digit 3 gives 64 +
  // 1 + 11 + 3 + 2 = 81. The digit is added in every column, so it must be 0 outside the
  // parameter.
  static constexpr int kColumnOffset[] = {0, 4, 7, 10, 11};
  return s.window * 16 + (s.window >= 4 ? 1 : 0) + kColumnOffset[std::clamp(s.column, 0, 4)] + s.digit + 2;
}

// Shift-F1 to Shift-F8 are tested directly in windowKey and appear in neither list.
std::vector<std::vector<uint16_t>> trackEditorKeyTables() {
  return {boundKeys(kTrackKeys), boundKeys(kScrollLockKeys)};
}
