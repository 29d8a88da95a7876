/*
 * Runs two modal dialogs that edit the global options record: one for the edit modes, one for the
 * three typing strings. Both fill their controls from the options, register them with a focus loop
 * and draw them; the edits stay in the controls until the loop returns rcAccept and are copied
 * only then. The first dialog opens the second from its keys button, and that one stores its own
 * values. They must be stored before applyNoteKeys, which reads them.
 */
#include "config/edit_settings_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "config/note_keys.h"
#include "config/options.h"
#include "engine/model/song.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/event.h"
#include "ui/input_line.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace config {

// Stops at the first character already seen, so the one whose second appearance comes earliest is
// returned: "abba" gives b, not a. Upper and lower case count as different, which the default note
// string relies on with pairs such as yY.
char repeatedCharacter(const std::string& text) {
  bool seen[256] = {};
  for (char c : text) {
    // A plain char can be negative for bytes above 127 and would then index before the table.
    unsigned char u = static_cast<unsigned char>(c);
    if (seen[u]) return c;
    seen[u] = true;
  }
  return 0;
}

std::string typingStringProblem(const char* what, const std::string& text) {
  const char c = repeatedCharacter(text);
  if (c == 0) return "";
  return std::string("The character \"") + c + "\" is used twice in the " + what +
         "!\nEvery key must be different.";
}

namespace {

// An input line over a buffer of `maxChars` characters, as one control of a focus loop.
struct Field {
  // The buffer has one byte more than maxChars for the closing zero, and a longer start text is
  // cut. line.text points into the buffer, so the vector must not be resized while the line is in
  // use.
  Field(int id, int x, int y, int width, size_t maxChars, const std::string& start) : line(id), buffer(maxChars + 1, 0) {
    std::copy_n(start.begin(), std::min(start.size(), maxChars), buffer.begin());
    line.x = x;
    line.y = y;
    line.width = width;
    line.maxLength = int(maxChars + 1);
    line.text = buffer.data();
  }
  int add(CFocusLoop& loop, CLabel& label) { return loop.addInputLine(line, &label); }
  std::string text() const { return buffer.data(); }
  // Clears the whole buffer first, since a shorter text would otherwise keep the tail of the old
  // one. The last byte stays zero as the terminator.
  void setText(const std::string& text) {
    std::fill(buffer.begin(), buffer.end(), 0);
    std::copy_n(text.begin(), std::min(text.size(), buffer.size() - 1), buffer.begin());
    line.draw();
  }
  CInputLine line;
  std::vector<char> buffer;
};

}  // namespace

bool ioStringsDialog() {
  CEventContext context(CEventContext::kModal);
  CWindow window(0);
  window.setTitle(" Effect- and Note-I/O Strings ");
  CLabel noteLabel(33, 17, "~N~ote string:"), effectLabel(33, 21, "~E~ffect tags:"),
      extendedLabel(65, 21, "Extended F~X~:");
  CLabel noteRuler(33, 19, " C#D#E#FG#A#HC#D#E#FG#A#HC#D#E#FG#A#HC#D#E#FG#A#H");
  CLabel effectRuler(33, 23, " 0123456789ABCDEFabcdefghijkl"), extendedRuler(65, 23, " 0123456789ABCDEF");
  Field note(10010, 33, 18, 50, kNoteInputStringMax, options.NoteInputString);
  Field effect(10020, 33, 22, 30, kEffectTagStringMax, options.EffectTagString);
  Field extended(10030, 65, 22, 18, kExtendedFxStringMax, options.ExtendedFxString);
  // The note string for each keyboard layout in one step, and whether the window reads note keys
  // by their position (then the string's layout is what counts, not the keyboard's).
  CLabel layoutLabel(33, 25, "Note keys for:");
  struct Preset {
    platform::KeyboardLayout layout;
    CButton button;
  };
  Preset presets[] = {{platform::KeyboardLayout::qwertz, CButton(10042, 48, 25, "QWERT~Z~", 8)},
                      {platform::KeyboardLayout::qwerty, CButton(10044, 58, 25, "QWERT~Y~", 8)},
                      {platform::KeyboardLayout::azerty, CButton(10046, 68, 25, "~A~ZERTY", 8)}};
  CCheckBox byPosition(10048, 33, 27, "window: keys by ~p~osition", 30);
  byPosition.setChecked(noteKeysByPositionSetting(options));
  CCheckBox release(10049, 33, 28, "key ~r~elease ends the note", 30);
  release.setChecked(options.KeyReleaseEndsNote);
  CButton ok(10040, 66, 28, "~O~k", 8), cancel(10050, 76, 28, "~C~ancel", 8);
  ok.setDefault(true);
  CFocusLoop loop(context);
  const int noteIndex = note.add(loop, noteLabel);
  const int effectIndex = effect.add(loop, effectLabel);
  const int extendedIndex = extended.add(loop, extendedLabel);
  for (Preset& p : presets) {
    const int index = loop.addButton(p.button);
    // A press only fills the note line and moves the focus there. It is passed on as rcLeave
    // because the loop below takes rcAccept as Ok and would store the options.
    loop.item(index).run = [&loop, &note, &p, noteIndex] {
      const int result = p.button.run();
      if (result != rcAccept) return result;
      note.setText(noteInputStringFor(p.layout));
      loop.setFocusIndex(noteIndex);
      return int(rcLeave);
    };
  }
  loop.addCheckBox(byPosition);
  loop.addCheckBox(release);
  loop.addButton(ok);
  loop.addButton(cancel, true);

  window.open(30, 15, 85, 30);
  mouseHide();
  for (CLabel* l : {&noteLabel, &effectLabel, &extendedLabel, &noteRuler, &effectRuler, &extendedRuler, &layoutLabel})
    l->draw();
  note.line.draw();
  effect.line.draw();
  extended.line.draw();
  for (Preset& p : presets) p.button.draw();
  byPosition.draw();
  release.draw();
  ok.draw();
  cancel.draw();
  mouseShow();
  // A refused Ok comes round again with the typed text still in the fields. Any result but
  // rcAccept leaves without touching the options.
  for (;;) {
    if (loop.run() != rcAccept) break;
    // A key that stands twice would make typing ambiguous: refused, the dialog stays open.
    struct Check {
      const char* what;
      const Field& field;
      int index;
    };
    const Check checks[] = {{"note string", note, noteIndex},
                            {"effect tags", effect, effectIndex},
                            {"extended effects", extended, extendedIndex}};
    bool refused = false;
    // Each string is checked by itself: the same character may stand in two of them, as A does in
    // the default note string and effect tags. Only the first problem is shown; a further one
    // turns up at the next Ok.
    for (const Check& c : checks) {
      const std::string problem = typingStringProblem(c.what, c.field.text());
      if (problem.empty()) continue;
      msgBox(problem.c_str(), " Effect- and Note-I/O Strings ", mbOk);
      loop.setFocusIndex(c.index);
      refused = true;
      break;
    }
    if (refused) continue;
    options.NoteInputString = note.text();
    options.EffectTagString = effect.text();
    options.ExtendedFxString = extended.text();
    options.NoteKeysBy = byPosition.checked() ? "position" : "character";
    // Both flags follow the one check box, as they do in loadOptions, because MidiNoteOffEndsNote
    // has no key of its own in the file.
    options.KeyReleaseEndsNote = options.MidiNoteOffEndsNote = release.checked();
    applyNoteKeys(options);
    window.close();
    return true;
  }
  window.close();
  return false;
}

namespace {

// The items are numbered from 1 in the order of their mode's values, so that an item's id is the
// mode it stands for.
static_assert(kEffectKeep == 1 && kInstAlways == 1 && kFeedEachKey == 1 && kRecordNewNoteEffect == 1);
// The assertion above covers only the first value of each mode, so labels must be passed in the
// order of the enum: "set if zero" comes second, gets id 2 and so means kInstIfZero. A selected
// value outside the ids marks no item.
void addItems(CRadioGroup& group, std::initializer_list<const char*> labels, int selected) {
  int id = 1;
  for (const char* label : labels) {
    group.addItem(int16_t(id), label, id == selected ? CRadioGroup::kItemSelect : 0);
    ++id;
  }
}

}  // namespace

bool editSettingsDialog() {
  Options& o = options;
  CEventContext context(CEventContext::kModal);
  CWindow window(0);
  window.setTitle(" Edit Settings ");
  CLabel effectLabel(22, 9, "New Note ~E~ffect"), instrumentLabel(54, 9, "New Note ~I~nstrument"),
      feedLabel(22, 15, "Auto Line-~F~eed"), assistLabel(54, 15, "Note ~A~ssist"),
      realtimeLabel(22, 21, "Realtime-~R~ecord Effect"), measureLabel(54, 22, "~M~easure length");
  CRadioGroup effectMode(10010, 22, 10, 29), instrumentMode(10020, 54, 10, 22), feedMode(10040, 22, 16, 29),
      realtimeMode(10100, 22, 22, 29);
  addItems(effectMode, {"~k~eep as it is", "~c~lear effect", "from ~p~rev note", "from ~a~ssist data"},
           o.NewNoteEffectMode);
  addItems(instrumentMode, {"set ~a~lways", "set if ~z~ero", "~k~eep as it is"}, o.NewNoteInstMode);
  addItems(feedMode, {"after each ~k~ey", "after end of ~c~olumn", "after ~i~nstruction", "~o~ff"}, o.AutoFeedMode);
  addItems(realtimeMode, {"apply ~N~ew Note Effect", "set note ~d~elays"}, o.RealtimeRecordMode);
  CCheckBox playInstrument(10030, 54, 13, "pla~y~ instrument", 21);
  playInstrument.setChecked(o.PlayInstOnEdit);
  // The boxes stand in bit order because the loops that read and write the flags shift by the
  // index. The default flags, 8 + 16 = 24, tick the last two.
  CCheckBox assist[5] = {{10050, 54, 16, "~n~ote", 21},
                         {10060, 54, 17, "instr~u~ment", 21},
                         {10070, 54, 18, "vo~l~ume", 21},
                         {10080, 54, 19, "effec~t~", 21},
                         {10090, 54, 20, "FX-~p~arameter", 21}};
  // One box per assist bit, from kAssistNote up.
  for (int b = 0; b < 5; ++b) assist[b].setChecked(o.InstructionAssistFlags & (kAssistNote << b));
  CCheckBox velocity(10110, 22, 24, "set MIDI ~v~elocity", 28);
  velocity.setChecked(o.RealtimeVelocity);
  CCheckBox chords(10115, 22, 25, "MIDI c~h~ords", 28);
  chords.setChecked(o.MidiChords);
  // Four characters make 9999 the largest measure that can be typed. An empty line reads back as
  // 0, which stands for 64 rows.
  Field measure(10120, 54, 23, 21, 4, std::to_string(o.Measure));
  CButton keys(10130, 54, 25, "FX & Note ~K~eys", 21), ok(10140, 26, 26, "~O~k", 8), cancel(10150, 41, 26, "~C~ancel", 8);
  ok.setDefault(true);

  CFocusLoop loop(context);
  loop.addRadioGroup(effectMode, &effectLabel);
  loop.addRadioGroup(instrumentMode, &instrumentLabel);
  loop.addCheckBox(playInstrument);
  loop.addRadioGroup(feedMode, &feedLabel);
  for (CCheckBox& box : assist) loop.addCheckBox(box, &assistLabel);
  loop.addRadioGroup(realtimeMode, &realtimeLabel);
  loop.addCheckBox(velocity);
  loop.addCheckBox(chords);
  measure.add(loop, measureLabel);
  const int keysIndex = loop.addButton(keys);
  const int okIndex = loop.addButton(ok);
  const int cancelIndex = loop.addButton(cancel, true);
  // The strings changed there stay changed even when this dialog is cancelled.
  loop.item(keysIndex).run = [&] {
    const int result = keys.run();
    if (result != rcAccept) return result;
    // The focus lands on Ok after accepted strings, otherwise on Cancel. The modes edited here are
    // still unsaved at this point, and rcLeave avoids the rcAccept that would count as this
    // dialog's own Ok.
    loop.setFocusIndex(ioStringsDialog() ? okIndex : cancelIndex);
    return int(rcLeave);
  };

  window.open(19, 7, 77, 28);
  mouseHide();
  for (CLabel* l : {&effectLabel, &instrumentLabel, &feedLabel, &assistLabel, &realtimeLabel, &measureLabel}) l->draw();
  for (CRadioGroup* g : {&effectMode, &instrumentMode, &feedMode, &realtimeMode}) g->draw();
  for (CCheckBox& box : assist) box.draw();
  playInstrument.draw();
  velocity.draw();
  chords.draw();
  measure.line.draw();
  for (CButton* b : {&keys, &ok, &cancel}) b->draw();
  mouseShow();
  const int result = loop.run();
  // Closed before the result is looked at, so both ways out close it. The controls are locals and
  // still hold their values for the reads below.
  window.close();
  if (result != rcAccept) return false;

  // The measure is not range-checked: whatever decimal number the line holds is used.
  o.Measure = std::atoi(measure.text().c_str());
  setRowHighlight(o.Measure);
  o.NewNoteEffectMode = effectMode.selectedId();
  o.NewNoteInstMode = instrumentMode.selectedId();
  o.PlayInstOnEdit = playInstrument.checked();
  o.AutoFeedMode = feedMode.selectedId();
  o.RealtimeRecordMode = realtimeMode.selectedId();
  o.RealtimeVelocity = velocity.checked();
  o.MidiChords = chords.checked();
  // Built up from zero so that a cleared box drops its bit: note and volume ticked give 1 | 4 = 5.
  int mask = 0;
  for (int b = 0; b < 5; ++b) mask |= assist[b].checked() ? kAssistNote << b : 0;
  o.InstructionAssistFlags = mask;
  return true;
}

}  // namespace config
