/*
 * Handles the keys typed in the columns of the track editor and returns a TrackStep that tells the
 * caller which cursor move should follow. There is one entry function for each kind of column, and
 * a key it has no use for comes back as KeyUse::unknown. Edits go through writeCursorCell, which
 * reads the cell back so that the s.cell fields are right for the next key; notes recorded in
 * realtime go to the play position instead. In these writes -1 leaves a field as it is. The number
 * and parameter columns share s.digit, the position inside the number.
 */
#include "editors/track_columns.h"

#include <algorithm>
#include <cstring>

#include "config/options.h"
#include "editors/editor_keys.h"
#include "editors/note_release.h"
#include "editors/value_list.h"
#include "engine/player.h"
#include "instruments/instrument_list.h"
#include "platform/keyboard.h"

using namespace editkey;

namespace {

using enum config::NewNoteInstrument;
using enum config::NewNoteEffect;
using enum config::AutoFeed;
using enum config::RealtimeRecord;

inline constexpr int kHighestVolume = 64;

const config::Options& settings() { return config::options; }

// Backspace, Left and Right inside a number whose digits run from 0 to `lastDigit`: Left and Right
// step out of it into the neighbouring columns. False for any other key.
bool digitMove(EditorState& s, int key, int lastDigit, TrackStep& step) {
  step = {};
  switch (key) {
    case kBackspace: s.digit = std::max(s.digit - 1, 0); return true;
    case kLeft:
      // At the outermost digit the cursor leaves the number: followUp names the column move for
      // the caller to make. The key counts as handled in either case.
      if (s.digit == 0) step.followUp = kCtrlLeft;
      else --s.digit;
      return true;
    case kRight:
      if (s.digit == lastDigit) step.followUp = kCtrlRight;
      else ++s.digit;
      return true;
    default: return false;
  }
}

int feedMode() { return settings().AutoFeedMode; }

// Gives the key's position in NoteInputString, or -1. Space, control codes and codes above 0xFF
// are sorted out first, because the search works on a single character.
int noteKeyIndex(int key) {
  if (key <= ' ' || key > 0xFF) return -1;
  key = platform::noteKeyByPosition(uint16_t(key));
  const std::string& keys = settings().NoteInputString;
  size_t p = keys.find(char(key));
  return p == std::string::npos ? -1 : int(p);
}

// True for pitches alone: the empty note 0 and kNoteKeyOff both fail, so no caller shifts or plays
// them.
bool holdsNote(int note) { return note >= 1 && note <= kHighestNote; }

// --- Note column ------------------------------------------------------------------------------

// The new-note rule for a note key (note 1..96), space (note 0) and "o" (note-off).
TrackStep newNote(EditorState& s, int note, bool space) {
  if (note > kHighestNote && note != kNoteKeyOff) return {};  // beyond the pitch table: refused
  const config::Options& o = settings();
  // Stays -1 when neither rule below applies, and the cell then keeps its instrument; 0 would
  // clear it.
  int instrument = -1;
  if (o.NewNoteInstMode == kInstAlways) instrument = space ? 0 : s.activeInstrument;
  if (o.NewNoteInstMode == kInstIfZero) {
    // While recording, the cell at the play position is not the cursor cell: the active
    // instrument stands in for it, and without one the heard cell keeps its own.
    const int cell = s.realtime ? 0 : s.cellInstrument;
    // An instrument already in the cell wins over the active one: cell 5 with active 3 stays 5,
    // while cell 0 becomes 3. Space clears it in both modes.
    instrument = space ? 0 : cell != 0 ? cell : s.activeInstrument;
    if (s.realtime && !space && instrument == 0) instrument = -1;
  }
  int volume = -1;
  // Stored one higher, like the volumes in the cells, so that 0 can mean no volume.
  if (s.realtime && o.RealtimeVelocity && !space) volume = s.velocityVolume + 1;
  int effect = -1;
  int32_t parameter = -1;
  // Tested first, because recording with note delays needs the effect column whatever the new-note
  // effect mode says.
  if (s.realtime && o.RealtimeRecordMode == kRecordNoteDelays && !space) {
    effect = kFxExtended;  // the realtime write puts the delay into the parameter
  } else if (o.NewNoteEffectMode == kEffectClear) {
    effect = 0, parameter = 0;
  } else if (o.NewNoteEffectMode == kEffectFromPrevious && !s.realtime && s.row > 0) {
    // Row 0 has no row above it. Recording is left out because the row it writes is not the
    // cursor's.
    const TrackCell above = getCell(s.track, s.row - 1);
    effect = above.effect, parameter = above.parameter();
  } else if (o.NewNoteEffectMode == kEffectFromAssist) {
    effect = s.assistEffect, parameter = int32_t(s.assistParam);
  }
  // Recording ends here: with the cursor cell unchanged there is nothing to preview and no cursor
  // move to make.
  if (s.realtime) {
    setCellAtPlayPosition(s.channel, note, instrument, volume, effect, parameter);
    return {};
  }
  writeCursorCell(s, note, instrument, -1, effect, parameter);
  // While the play keys play the song, the note is heard when its row plays: a preview would
  // take the output from the song.
  if (o.PlayInstOnEdit && instrument >= 0 && s.playing == EditorPlay::none) {
    // The old preview stops for space and note-off too, though these start no new one. With
    // instrument -1 this block is skipped and a running preview goes on.
    if (s.previewing) stopInstrument();
    s.previewing = false;
    if (holdsNote(note) && instrument != 0) {
      // Notes in cells start at 1, the player's at 0.
      playInstrument(instrument, note - 1);
      s.previewing = true;
    }
  }
  switch (feedMode()) {
    case kFeedEachKey:
    case kFeedEndOfColumn: return {kDown};
    case kFeedInstruction: return {kCtrlRight};
    default: return {};
  }
}

// "*" and "/": the note shift by an octave, and the cursor note into the new octave.
TrackStep shiftOctave(EditorState& s, int delta) {
  const int shift = s.noteShift + delta;
  // A shift outside 0..84 is ignored, but the cursor note is still rewritten with the shift in
  // force. 84 is the limit because the highest tone then gives 11 + 84 + 1 = 96.
  if (shift >= 0 && shift <= 84) s.noteShift = shift;
  // Keeps the tone and changes the octave: note 30 is tone 29 % 12 = 5, and with a shift of 48
  // becomes 5 + 48 + 1 = 54.
  if (holdsNote(s.cellNote)) writeCursorCell(s, (s.cellNote - 1) % 12 + s.noteShift + 1, -1, -1, -1, -1);
  return {};
}

TrackStep noteKeyCommand(EditorState& s, int key) {
  switch (key) {
    case ' ': return newNote(s, 0, true);
    case 'o': return newNote(s, kNoteKeyOff, false);
    case '*': return shiftOctave(s, 12);
    case '/': return shiftOctave(s, -12);
    case '+':
      if (holdsNote(s.cellNote) && s.cellNote + 1 <= kHighestNote) writeCursorCell(s, s.cellNote + 1, -1, -1, -1, -1);
      return {};
    case '-':
      // Starts at 2 because note 1 would turn into 0, which empties the cell instead of lowering
      // the note.
      if (s.cellNote >= 2 && s.cellNote <= kHighestNote) writeCursorCell(s, s.cellNote - 1, -1, -1, -1, -1);
      return {};
    case kCtrlA: s.assistNote = s.cellNote; return {};
    case kLeft: return {kCtrlLeft};
    case kRight: return {kCtrlRight};
    case kShiftF10: valueList("Note"); return {};
    default: return {0, KeyUse::unknown};
  }
}

// --- Instrument and volume columns ------------------------------------------------------------

struct NumberField {
  int value;    // the cell's value; none counts as 0 for the digits
  int maximum;
  bool volume;
};

// Lets one set of key commands serve both columns; the maximum is the highest volume or the song's
// number of instrument slots.
NumberField numberField(const EditorState& s) {
  if (s.column == kVolumeColumn) return {s.cellVolume, kHighestVolume, true};
  return {s.cellInstrument, song.instrumentSlots, false};
}

void writeNumber(EditorState& s, const NumberField& f, int value) {
  // A volume is passed on one higher, as the cells store it, so that no volume arrives as 0 and
  // clears the field.
  if (f.volume) writeCursorCell(s, -1, -1, value + 1, -1, -1);
  else writeCursorCell(s, -1, value, -1, -1, -1);
}

// The cursor move after a value key (digits, space, ".").
TrackStep afterNumberValue(EditorState& s, bool space) {
  // Moves down after every digit and leaves s.digit alone, so the same digit place can be typed
  // row after row.
  if (feedMode() == kFeedEachKey) return {kDown};
  // After the tens the cursor waits for the units. Space has replaced the whole number and goes on
  // to the feed rule.
  if (s.digit == 0 && !space) {
    s.digit = 1;
    return {};
  }
  switch (feedMode()) {
    // Back to the tens, so that the next row starts with a whole number.
    case kFeedEndOfColumn: s.digit = 0; return {kDown};
    case kFeedInstruction: return {kCtrlRight};
    default: return {};
  }
}

TrackStep numberDigit(EditorState& s, const NumberField& f, int digit) {
  const int old = std::max(f.value, 0);
  // The other digit is kept: 37 with a typed 5 becomes 57 at the tens and 35 at the units. The sum
  // is tested as a whole, so a volume of 9 refuses a 6 at the tens, as 69 is above 64.
  const int value = s.digit == 0 ? digit * 10 + old % 10 : old / 10 * 10 + digit;
  if (value > f.maximum) return {};  // refused
  writeNumber(s, f, value);
  return afterNumberValue(s, false);
}

TrackStep numberColumnKey(EditorState& s, const NumberField& f, int key) {
  const int none = f.volume ? kNoVolume : 0;
  if (TrackStep step; digitMove(s, key, 1, step)) return step;
  switch (key) {
    case ' ': writeNumber(s, f, none); return afterNumberValue(s, true);
    case '.':
      if (!f.volume) return {0, KeyUse::unknown};
      writeNumber(s, f, none);
      return afterNumberValue(s, false);
    case '+':
      if (f.value + 1 <= f.maximum) writeNumber(s, f, f.value + 1);
      return {};
    case '-':
      // Stops at the column's empty value, so minus can clear the cell but not go below that.
      if (f.value > none) writeNumber(s, f, f.value - 1);
      return {};
    // G takes the cell's value over as the default volume or the active instrument, and S writes
    // that value into a cell.
    case 'G': case 'g':
      (f.volume ? s.defaultVolume : s.activeInstrument) = f.value;
      return {};
    case 'S': case 's':
      writeNumber(s, f, f.volume ? s.defaultVolume : s.activeInstrument);
      return {};
    case kAltL:
      if (f.volume) return {0, KeyUse::unknown};
      // Leaving the list without a choice, or choosing a slot beyond the song's, changes nothing.
      if (int slot = selectInstrument(false); slot > 0 && slot <= f.maximum) writeNumber(s, f, slot);
      return {};
    case kCtrlA: (f.volume ? s.assistVolume : s.assistInstrument) = f.value; return {};
    case kShiftF10: valueList(f.volume ? "Volume" : "Instrument"); return {};
    default: return {0, KeyUse::unknown};
  }
}

// --- Effect column ----------------------------------------------------------------------------

TrackStep afterEffect(bool cleared) {
  // Clearing moves down in every feed mode, even without auto feed.
  if (cleared) return {kDown};
  switch (feedMode()) {
    case kFeedEachKey:
    case kFeedEndOfColumn: return {kDown};
    case kFeedInstruction: return {kCtrlRight};
    default: return {};
  }
}

int swapCase(int c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 'A' && c <= 'Z') return c + 32;
  return c;
}

// --- Parameter column -------------------------------------------------------------------------

int hexValue(int key) {
  if (key >= '0' && key <= '9') return key - '0';
  if (key >= 'A' && key <= 'F') return key - 'A' + 10;
  if (key >= 'a' && key <= 'f') return key - 'a' + 10;
  return -1;
}

TrackStep parameterDigit(EditorState& s, int nibble) {
  // Digit 0 is the highest of the four: at digit 1 the shift is 8, and 0x1234 with nibble 0xA
  // becomes 0x1A34.
  const int shift = (3 - s.digit) * 4;
  const unsigned p = (s.cellParam & ~(0xFu << shift)) | unsigned(nibble) << shift;
  writeCursorCell(s, -1, -1, -1, s.cellEffect, int32_t(p & 0xFFFF));
  if (feedMode() == kFeedEachKey) return {kDown};
  if (s.digit < 3) {
    ++s.digit;
    return {};
  }
  switch (feedMode()) {
    case kFeedEndOfColumn: s.digit = 0; return {kDown};
    // The parameter ends the instruction, so the cursor goes to the note column of the next row,
    // not to the column on the right.
    case kFeedInstruction:
      s.column = kNoteColumn;
      s.digit = 0;
      return {kDown};
    default: return {};
  }
}

void pickParameter(EditorState& s) {
  if (s.cellEffect == kFxExtended) {
    const int line = valueList("Extended Effects");
    if (line > 0 && line < 16) writeCursorCell(s, -1, -1, -1, -1, line * 256);
    return;
  }
  bool cancelled = false;
  const int32_t value = decimalInputBox(" Enter decimal value ", int32_t(s.cellParam), &cancelled);
  if (!cancelled && value > 0) writeCursorCell(s, -1, -1, -1, -1, value & 0xFFFF);
}

}  // namespace

void writeCursorCell(EditorState& s, int note, int instrument, int volume, int effect, int32_t parameter) {
  setCell(s.track, s.row, note, instrument, volume, effect, parameter);
  // Without this read-back the second digit of a number would be combined with the value from
  // before the first one.
  readCursorCell(s);
}

bool isNoteKey(int key) { return key == ' ' || noteKeyIndex(key) >= 0; }

TrackStep noteColumnKey(EditorState& s, int key) {
  // Space is kept out of the search and goes to noteKeyCommand, which clears the note.
  const int index = key == ' ' ? -1 : noteKeyIndex(key);
  if (index < 0) return noteKeyCommand(s, key);
  // Index and shift count from 0 and notes from 1: index 4 with shift 24 gives note 29.
  const TrackStep step = newNote(s, index + s.noteShift + 1, false);
  // Has to follow newNote, which sets s.previewing. Each branch registers the held key, for the
  // recording together with its channel.
  if (s.realtime) noteRecordingHeld(uint16_t(key), s.channel);
  else if (s.previewing) notePreviewHeld(uint16_t(key));
  return step;
}

TrackStep numberColumnKey(EditorState& s, int key) {
  const NumberField f = numberField(s);
  if (key >= '0' && key <= '9') return numberDigit(s, f, key - '0');
  return numberColumnKey(s, f, key);
}

TrackStep effectColumnKey(EditorState& s, int key) {
  switch (key) {
    case ' ':
    case '.':
      writeCursorCell(s, -1, -1, -1, 0, 0);
      return afterEffect(true);
    case kAltL:
    case kShiftF10: {
      const int line = valueList("Effects");
      // Lines count from 0 and effects from 1. Shift-F10 opens the same list but writes nothing.
      if (key == kAltL && line >= 0 && line < kEffectCount) writeCursorCell(s, -1, -1, -1, line + 1, -1);
      return {};
    }
    case kCtrlA: s.assistEffect = s.cellEffect; return {};
    case kLeft: return {kCtrlLeft};
    case kRight: return {kCtrlRight};
    default: break;
  }
  if (key <= ' ' || key > 0x7E) return {0, KeyUse::unknown};
  const std::string& tags = settings().EffectTagString;
  // The search uses the opposite case: a typed "a" finds the tag "A", and "A" finds "a".
  const size_t p = tags.find(char(swapCase(key)));
  // A character without a tag, or with one beyond the known effects, still counts as used and
  // leaves the cell alone.
  if (p == std::string::npos || int(p) >= kEffectCount) return {};
  writeCursorCell(s, -1, -1, -1, int(p) + 1, -1);
  return afterEffect(false);
}

TrackStep parameterColumnKey(EditorState& s, int key) {
  // Hex digits come first because the letters a to f are values in this column. The commands below
  // use none of them.
  if (int nibble = hexValue(key); nibble >= 0) return parameterDigit(s, nibble);
  if (TrackStep step; digitMove(s, key, 3, step)) return step;
  switch (key) {
    case kAltL: pickParameter(s); return {};
    case kCtrlA: s.assistParam = s.cellParam; return {};
    case kShiftF10: valueList("Parameter"); return {};
    default: return {0, KeyUse::unknown};
  }
}
