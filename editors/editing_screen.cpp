#include "editors/editing_screen.h"

#include <string>
#include <vector>

#include "config/options.h"
#include "editors/block.h"
#include "editors/editor_keys.h"
#include "editors/editor_mouse.h"
#include "editors/editor_play.h"
#include "editors/midi_notes.h"
#include "editors/pattern_editor.h"
#include "editors/sequence_editor.h"
#include "editors/status_panel.h"
#include "editors/track_display.h"
#include "editors/track_editor.h"
#include "editors/undo_keys.h"
#include "engine/model/undo_journal.h"
#include "engine/player.h"
#include "platform/front_end.h"
#include "ui/event.h"
#include "ui/menu.h"
#include "ui/screen.h"

using namespace editkey;

namespace {

constexpr int kPanelX1 = 30, kPanelX2 = 131, kPanelY1 = 22, kPanelY2 = 31;

KeyUse sendToEditor(EditorState& s, int key) {
  switch (s.activeEditor) {
    case kSequenceEditor: return handleSequenceKey(s, key);
    case kPatternEditor: return handlePatternKey(s, key);
    default: return handleTrackKey(s, key);
  }
}

// Whatever one key (or MIDI note) changes is one undo step; typing on in one cell joins the step
// before.
KeyUse sendInStep(EditorState& s, int key) {
  UndoStep step(editorStepName(s, key).c_str(), editorMergeKey(s, key));
  return sendToEditor(s, key);
}

void placeCursor(const EditorState& s) {
  switch (s.activeEditor) {
    case kSequenceEditor: setCursorPos(10 + s.digit, 26); break;
    case kPatternEditor: setCursorPos(24 + s.digit, 23 + s.patternLine); break;
    default: setCursorPos(trackCursorColumn(s), kTrackCurrentLine); break;
  }
}

// Instrument names under the windows: the instrument of each window's cursor row.
void drawCursorRowInstruments(const EditorState& s) {
  int slots[kTrackWindows] = {};
  for (int w = 0; w < visibleTrackWindows(); ++w)
    slots[w] = getCell(patternTrack(s.pattern, windowChannelMap[w]), s.row).instrument;
  drawInstrumentNames(slots);
}

// The screen's own run: entry, the loop and leaving.
class EditingScreen {
 public:
  EditingScreen(EditorState& state, const CMenuBar* bar) : s_(state), bar_(bar) {}

  void run() {
    enter();
    for (;;) {
      drawEditingScreen(s_);
      if (s_.playing != EditorPlay::none) {
        // While the play keys play, every frame looks whether a played row has ended.
        checkEditorPlay(s_);
        if (!context_.eventPending()) {
          platform::waitForInput();
          continue;
        }
      }
      Event e;
      context_.getEvent(e);
      if (!handle(e)) break;
    }
    leave();
  }

 private:
  void enter() {
    saved_.resize(saveAreaBytes(kPanelX1, kPanelY1, kPanelX2, kPanelY2) / 2 + 1);
    saveArea(kPanelX1, kPanelY1, kPanelX2, kPanelY2, saved_.data());
    getCursorShape(cursorStart_, cursorEnd_);
    mouseHide();
    drawStatusFrames();
    drawTrackFrame();
    drawListFrames();
    mouseShow();
    setCursorShape(6, 7);
    showCursor();
    ensureClipboard(s_);
    refreshCursor(s_);
    sendToEditor(s_, kEnterEditor);
  }

  void leave() {
    stopEditorPlay(s_);
    if (s_.previewing) stopInstrument();
    s_.previewing = false;
    drawEditingScreen(s_);
    hideCursor();
    setCursorShape(cursorStart_, cursorEnd_);
    mouseHide();
    restoreArea(saved_.data());
    drawPatternList(s_.pattern);
    mouseShow();
  }

  // False when the screen ends.
  bool handle(Event& e) {
    switch (e.kind) {
      case evKey: return key(e);
      case evMidiNote: editorMidiNote(s_, e.x); return true;
      case evMidiNoteOff: return true;  // left over from recording
      case evMouseMove: return true;
      case evMouseDown:
      case evMouseDoubleClick:
        if (bar_ && bar_->aimAtTitle(e)) return giveBack(e);
        if (e.target == -1) editorMouseEvent(s_, e, drag_);
        return true;
      default:
        if (e.kind < evKey && e.target == -1 && editorMouseEvent(s_, e, drag_)) return true;
        // A click's other events, unless another context named them, belong to nobody here;
        // anything else (a menu command, a quit request) is for the main loop.
        if (e.kind < evKey && e.target == -1) return true;
        return giveBack(e);
    }
  }

  // A menu's Alt letter that no editor took leaves as the hot-key event the menu bar's own
  // context makes of it, so that the bar opens that menu.
  bool key(const Event& e) {
    bool unknown = false;
    if (!dispatchEditorKey(s_, e.x, &unknown)) return false;
    const int title = unknown && bar_ ? bar_->titleOfKey(e.x) : -1;
    if (title < 0) return true;
    Event hot;
    hot.target = 0;
    hot.kind = evHotKey;
    hot.x = uint16_t(title + 1);
    return giveBack(hot);
  }

  // The event that ends the screen goes back in front of the rest; leaving the context passes
  // them all on to the main loop.
  bool giveBack(const Event& e) {
    context_.putEventFirst(e);
    return false;
  }

  EditorState& s_;
  const CMenuBar* bar_;
  // The wheel is asked for here only: every other screen keeps the mouse it always had.
  CEventContext context_{CEventContext::kWheel};
  EditorDrag drag_;
  MidiNoteInput midi_;
  std::vector<uint16_t> saved_;
  int cursorStart_ = 6, cursorEnd_ = 7;
};

}  // namespace

void switchEditor(EditorState& s, int editor) {
  sendToEditor(s, kLeaveEditor);
  s.activeEditor = editor;
  s.column = 0;
  s.digit = 0;
  sendToEditor(s, kEnterEditor);
}

bool dispatchEditorKey(EditorState& s, int key, bool* unknown) {
  if (unknown) *unknown = false;
  s.statusNote.clear();
  if (isUndoKey(key)) {
    s.statusNote = undoKey(s, key);
    return true;
  }
  if (editorPlayKey(s, key)) return true;
  // Recording plays the song itself, from the cursor.
  if (key == kF6) stopEditorPlay(s);
  switch (key) {
    case kF1: switchEditor(s, kTrackEditor); return true;
    case kF2: switchEditor(s, kSequenceEditor); return true;
    case kF3: switchEditor(s, kPatternEditor); return true;
    case kAltTab: switchEditor(s, (s.activeEditor + 1) % 3); return true;
    case kF4: sendToEditor(s, kLeaveEditor); return false;
    default: break;
  }
  const KeyUse use = sendInStep(s, key);
  if (unknown) *unknown = use == KeyUse::unknown;
  return true;
}

void editorMidiNote(EditorState& s, int n) {
  if (n < 0 || n > kHighestNote) return;
  if (s.activeEditor == kTrackEditor && s.column == kNoteColumn) {
    const std::string& notes = config::options.NoteInputString;
    if (size_t(n % 12) >= notes.size()) return;
    s.noteShift = n / 12 * 12;
    sendInStep(s, uint8_t(notes[size_t(n % 12)]));
    return;
  }
  int step = n % 12;
  if (step > 4) ++step;
  sendInStep(s, step % 2 ? '-' : '+');
}

void drawEditingScreen(const EditorState& s) {
  mouseHide();
  drawPatternRows(s.pattern, s.row);
  drawCursorRowInstruments(s);
  drawSequenceList(s.sequencePos);
  if (s.activeEditor == kPatternEditor) drawPatternEditorList(s);
  else drawPatternList(s.pattern);
  drawChannelHeadings();
  drawStatusPanel(s);
  if (s.statusNote.empty()) clearUndoNote();
  else showUndoNote(s.statusNote);
  placeCursor(s);
  mouseShow();
}

void runEditingScreen(EditorState& state, const CMenuBar* menuBar) {
  EditingScreen screen(state, menuBar);
  screen.run();
}
