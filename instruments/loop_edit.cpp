/*
 * Lets the user move a sample's loop points and hands the result to the caller's headers only on
 * acceptance. loopEditDialog checks the slot and LoopEditor::run does the rest: it puts the
 * working copy's loop into the live instrument, builds the focus loop and the window, and restores
 * the live loop at the end. In between, the overview's loop keys go through setColumns, while
 * typed numbers, the search and Remove go through setLoop. Both write the instrument under
 * AudioLock and then redraw, so they need the window to be open.
 */
#include "instruments/loop_edit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <tuple>

#include "engine/player.h"
#include "engine/sound_driver.h"
#include "platform/keyboard.h"
#include "platform/text_screen.h"
#include "ui/colors.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_fields.h"
#include "ui/event.h"
#include "ui/input_line.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace key = platform::key;

namespace {

constexpr int kLeft = 3, kTop = 16, kMiddle = 19;  // the overview: columns 3..127, lines 16..23
constexpr int16_t kOverviewId = 10010;
constexpr int kFirstBarGlyph = 0xF2;  // 0xF2 + g - 1 fills the lowest g of the 14 pixel rows

// The bar glyphs live in the second character set, which the play screen uses for its own
// pieces; the dialog puts them in while it is open and gives the old ones back.
class BarGlyphs {
 public:
  // Each glyph is saved before it is overwritten, so that the destructor can put it back. Glyphs 0
  // and 1 both come out two rows high; from there the height is g + 1, up to 14 rows for g = 13.
  BarGlyphs() {
    for (int g = 0; g < 14; ++g) {
      std::memcpy(saved_[g], platform::fontGlyph(1, kFirstBarGlyph + g), platform::kGlyphHeight);
      // The lowest bar is two pixel rows, so that it shows at all.
      uint8_t rows[platform::kGlyphHeight] = {};
      int height = std::max(2, g + 1);
      for (int r = platform::kGlyphHeight - height; r < platform::kGlyphHeight; ++r) rows[r] = 0xFF;
      platform::fontSetGlyph(1, kFirstBarGlyph + g, rows);
    }
  }
  ~BarGlyphs() {
    for (int g = 0; g < 14; ++g) platform::fontSetGlyph(1, kFirstBarGlyph + g, saved_[g]);
  }
  // A copy would write the saved glyphs back when it is destroyed, perhaps while the dialog still
  // draws with the bars.
  BarGlyphs(const BarGlyphs&) = delete;
  BarGlyphs& operator=(const BarGlyphs&) = delete;

 private:
  uint8_t saved_[14][platform::kGlyphHeight];
};

// Character g (0..14) of the bar string: a blank, then the bar glyphs.
uint8_t barCharacter(int g) { return g <= 0 ? ' ' : uint8_t(kFirstBarGlyph + std::min(g, 14) - 1); }

enum class OverviewCommand { left, right, left10, right10, home, end, setStart, setEnd, nearer, accept, cancel };

struct OverviewKey {
  uint16_t code;
  OverviewCommand command;
};

// Letters stand here in both cases because runOverview compares codes exactly; a key missing from
// the table is ignored there.
constexpr OverviewKey kOverviewKeys[] = {
    {key::kLeft, OverviewCommand::left},       {key::kRight, OverviewCommand::right},
    {key::kCtrlLeft, OverviewCommand::left10}, {key::kCtrlRight, OverviewCommand::right10},
    {key::kHome, OverviewCommand::home},       {key::kEnd, OverviewCommand::end},
    {'S', OverviewCommand::setStart},          {'s', OverviewCommand::setStart},
    {'E', OverviewCommand::setEnd},            {'e', OverviewCommand::setEnd},
    {' ', OverviewCommand::nearer},            {key::kEnter, OverviewCommand::accept},
    {key::kEscape, OverviewCommand::cancel},
};

class LoopEditor {
 public:
  LoopEditor(InstrumentHeaders& headers, int slot)
      : headers_(headers), slot_(slot), in_(instrumentSlot(slot)) {}
  int run();

 private:
  void setLoop(int32_t start, uint32_t end);
  void setColumns(int start, int end);
  void columnsFromLoop();
  void showNumbers();
  void drawOverview();
  void drawMarkers();
  void overviewCommand(OverviewCommand command, int& result);
  int runOverview();
  int runNumber(CInputLine& line, bool isStart);
  void smoothen();
  void togglePlay();

  InstrumentHeaders& headers_;
  int slot_;
  Instrument& in_;
  int cursor_ = 0;
  int startColumn_ = kNoLoopColumn, endColumn_ = kNoLoopColumn;
  bool playing_ = false;
  uint8_t levels_[kOverviewColumns] = {};
  // Must stay declared before loop_, which is constructed from it: members are initialised in
  // declaration order.
  CEventContext context_{CEventContext::kModal};
  CFocusLoop loop_{context_};
  CLabel startLabel_{3, 26, "~S~tart:"};
  CLabel endLabel_{27, 26, "~E~nd:"};
  CInputLine start_{10020}, end_{10030};
  // Ten digits hold any 32-bit value, and the eleventh byte is the terminating zero.
  char startText_[11] = {}, endText_[11] = {};
  // What showNumbers last wrote into the fields; runNumber compares against it to tell whether a
  // field was edited.
  std::string startShown_, endShown_;
  CButton smoothen_{10040, 52, 26, "S~m~oothen", 12};
  CButton remove_{10050, 66, 26, "~R~emove", 10};
  CButton play_{10060, 78, 26, "~P~lay", 10};
  CButton ok_{10070, 102, 26, "~O~k", 8};
  CButton cancel_{10080, 112, 26, "~C~ancel", 10};
};

// Every change of the loop goes into the song's header at once, so that the overview, the
// search and the preview see it.
void LoopEditor::setLoop(int32_t start, uint32_t end) {
  {
    // Both ends change under one lock, so code holding the same lock never sees a new start with
    // an old end. A negative start means no loop, and the end is then put at the sample's length.
    AudioLock lock;
    in_.loopStart = start;
    in_.loopEnd = start >= 0 ? end : in_.length;
  }
  columnsFromLoop();
  showNumbers();
  drawOverview();
}

void LoopEditor::columnsFromLoop() {
  if (in_.loopStart < 0) {
    startColumn_ = endColumn_ = kNoLoopColumn;
    return;
  }
  // Rounds to the nearest of 124 steps: with 8000 samples, position 2000 gives (248000 + 4000) /
  // 8000 = 31, and position 8000 gives 124, the last column.
  startColumn_ = loopColumn(uint32_t(in_.loopStart), in_.length);
  endColumn_ = loopColumn(in_.loopEnd, in_.length);
}

void LoopEditor::setColumns(int start, int end) {
  // Start and end may arrive crossed, for instance when S is pressed to the right of the end; they
  // trade places instead of being refused.
  if (end < start) std::swap(start, end);
  // With no loop yet, one of the two columns is still 125. After the swap it is the end, so S or E
  // at column 40 both make a loop from column 40 to the last column.
  if (end == kNoLoopColumn && start < kNoLoopColumn) end = 124;
  startColumn_ = start;
  endColumn_ = end;
  if (start >= kNoLoopColumn) {
    setLoop(-1, in_.length);
    return;
  }
  {
    // The chosen columns are kept and not recomputed through setLoop. In a sample of 10 bytes
    // column 5 maps to position (50 + 62) / 124 = 0, whose column is 0, so the marker would jump
    // away from the cursor.
    AudioLock lock;
    in_.loopStart = int32_t(columnPosition(start, in_.length));
    in_.loopEnd = columnPosition(end, in_.length);
  }
  showNumbers();
  drawOverview();
}

void LoopEditor::showNumbers() {
  // Only the two loop fields are filled in, for shownLoopStart and shownLoopEnd to turn into the
  // numbers on display.
  InstrumentHeader h;
  h.loopStart = in_.loopStart;
  h.loopEnd = in_.loopEnd;
  std::snprintf(startText_, sizeof startText_, "%lu", static_cast<unsigned long>(shownLoopStart(h)));
  std::snprintf(endText_, sizeof endText_, "%lu", static_cast<unsigned long>(shownLoopEnd(h)));
  startShown_ = startText_;
  endShown_ = endText_;
  mouseHide();
  start_.draw();
  end_.draw();
  mouseShow();
}

void LoopEditor::drawOverview() {
  mouseHide();
  for (int c = 0; c < kOverviewColumns; ++c) {
    bool inside = startColumn_ < kNoLoopColumn && c >= startColumn_ && c <= endColumn_;
    // The lower half uses the upper half's colours with the two nibbles swapped, so a glyph that
    // fills from the bottom can also show a bar hanging from the top.
    uint8_t upper = inside ? 0xB8 : 0xF8, lower = inside ? 0x8B : 0x8F;
    for (int cell = 0; cell < 4; ++cell) {
      // Shares the level out over four cells of 14 rows, from the middle outwards. Level 20 gives
      // 14, 6, 0 and 0. The mirrored cell draws 14 - g, the part the bar leaves free, so for 6 its
      // lowest 8 rows are filled with the background.
      int g = std::clamp(int(levels_[c]) - 14 * cell, 0, 14);
      char up = char(barCharacter(g)), down = char(barCharacter(14 - g));
      writeText(kLeft + c, kMiddle - cell, upper, std::string_view(&up, 1), 1);
      writeText(kLeft + c, kMiddle + 1 + cell, lower, std::string_view(&down, 1), 1);
    }
  }
  drawMarkers();
  mouseShow();
}

// The loop points above the overview and the column cursor below it.
void LoopEditor::drawMarkers() {
  uint8_t body = colorTable[clWindowBody];
  mouseHide();
  // Both marker rows are blanked first, since the old positions are not remembered.
  writeText(kLeft, kTop - 1, body, "", kOverviewColumns);
  writeText(kLeft, kTop + 8, body, "", kOverviewColumns);
  if (startColumn_ < kNoLoopColumn) {
    writeText(kLeft + startColumn_, kTop - 1, body, "S", 1);
    // Written after the S, so when both points share a column the star replaces it.
    writeText(kLeft + endColumn_, kTop - 1, body, endColumn_ == startColumn_ ? "*" : "E", 1);
  }
  writeText(kLeft + cursor_, kTop + 8, body, "\x1E", 1);
  mouseShow();
}

void LoopEditor::overviewCommand(OverviewCommand command, int& result) {
  switch (command) {
    case OverviewCommand::left: cursor_ = std::max(0, cursor_ - 1); break;
    case OverviewCommand::right: cursor_ = std::min(124, cursor_ + 1); break;
    case OverviewCommand::left10: cursor_ = cursor_ < 11 ? 0 : cursor_ - 10; break;
    case OverviewCommand::right10: cursor_ = cursor_ > 114 ? 124 : cursor_ + 10; break;
    case OverviewCommand::home: cursor_ = 0; break;
    case OverviewCommand::end: cursor_ = 124; break;
    case OverviewCommand::setStart: setColumns(cursor_, endColumn_); break;
    case OverviewCommand::setEnd: setColumns(startColumn_, cursor_); break;
    case OverviewCommand::nearer:
      // A tie moves the end: with a loop from 20 to 60, column 40 moves the end and column 39 the
      // start. Without a loop both distances are equal too, and setColumns then makes a loop from
      // the cursor to the last column.
      if (std::abs(cursor_ - startColumn_) >= std::abs(cursor_ - endColumn_)) setColumns(startColumn_, cursor_);
      else setColumns(cursor_, endColumn_);
      break;
    case OverviewCommand::accept: result = rcAccept; break;
    case OverviewCommand::cancel: result = rcCancel; break;
  }
}

// Runs while the overview has the focus. It returns rcAccept or rcCancel from the keys, or rcLeave
// when an event belongs to another control.
int LoopEditor::runOverview() {
  CEventContext context(0);
  int result = rcRunning;
  while (result == rcRunning) {
    drawMarkers();
    Event e;
    context.getEvent(e);
    if (e.target == kOverviewId) {
      // For mouse events x is used directly as the column. A drag can report a place outside the
      // overview, hence the clamp.
      if (e.kind == evMouseDown || e.kind == evMouseDrag || e.kind == evMouseClick)
        cursor_ = std::clamp(int(e.x), 0, kOverviewColumns - 1);
      continue;
    }
    if (e.target != -1) {
      // The event is put back before leaving, so that the control it is meant for still receives
      // it.
      context.putEvent(e);
      return rcLeave;
    }
    if (e.kind != evKey) continue;
    for (const OverviewKey& k : kOverviewKeys)
      if (k.code == e.x) {
        overviewCommand(k.command, result);
        break;
      }
  }
  return result;
}

// A number is taken when the field is left or Enter is pressed, and only when it was edited:
// passing through a field that shows 0 for "no loop" must not make a loop.
int LoopEditor::runNumber(CInputLine& line, bool isStart) {
  line.run();
  int r = line.result;
  // Cancelling comes before the number is parsed, so a half-typed value raises no message.
  if (r == rcCancel) return rcCancel;
  const std::string& shown = isStart ? startShown_ : endShown_;
  if (shown == line.text) return r;
  uint32_t v = 0;
  bool number = parseNumber(line.text, NumberText::wholeDecimal, v);
  char text[80];
  uint32_t start = in_.loopStart >= 0 ? uint32_t(in_.loopStart) : 0;
  if (isStart) {
    // Without a loop the end equals the length, so typing 500 for a sample of 8000 makes a loop
    // from 500 to 8000.
    if (number && v <= in_.loopEnd) {
      if (in_.loopEnd != 0) setLoop(int32_t(v), in_.loopEnd);
      return r;
    }
    std::snprintf(text, sizeof text, "Loop-start range is from 0 to %lu", static_cast<unsigned long>(in_.loopEnd));
  } else {
    // Tested before the range: with a start of 0, a typed 0 would otherwise pass as a loop from 0
    // to 0 instead of removing the loop.
    if (number && v == 0) {
      setLoop(-1, in_.length);
      return r;
    }
    if (number && v >= start && v <= in_.length) {
      // Without a loop the Start field shows 0, and that is where the new loop starts.
      setLoop(int32_t(start), v);
      return r;
    }
    std::snprintf(text, sizeof text, "Loop-end range is from %lu to %lu", static_cast<unsigned long>(start),
                  static_cast<unsigned long>(in_.length));
  }
  illegalInput(text);
  // Focus stays on the field and the loop goes on running, so the number can be corrected.
  loop_.keepFocus();
  return rcRunning;
}

// The search works on local copies, and the instrument changes only if at least one pair was
// examined. At a rate of 8000 it tries up to 80 x 80 pairs, reaching 40 samples to either side of
// each point. With no loop it starts from position 0 and the end of the sample, so it can create
// one.
void LoopEditor::smoothen() {
  int32_t start = in_.loopStart;
  uint32_t end = in_.loopEnd;
  if (smoothenLoop(flatPointer(in_.sample), in_.length, in_.c2Rate, start, end) > 0) setLoop(start, end);
}

void LoopEditor::togglePlay() {
  if (playing_) {
    stopInstrument();
    playing_ = false;
    play_.label = "~P~lay";
  } else {
    // The label changes only if playing really started. playing_ also tells run whether a preview
    // must be stopped on closing.
    playing_ = playInstrument(slot_, 24) == 0;
    if (playing_) play_.label = "Sto~p~";
  }
  mouseHide();
  play_.draw();
  mouseShow();
}

int LoopEditor::run() {
  if (in_.length == 0 || in_.sample == 0) {
    msgBox("This instrument has no sample data", " Loop Edit ", mbOk, 20, 5);
    return rcCancel;
  }
  const int32_t savedStart = in_.loopStart;
  const uint32_t savedEnd = in_.loopEnd;
  // Slots count from 1, the headers from 0. This is a reference, so writing to it on acceptance
  // changes the caller's working copy.
  InstrumentHeader& copy = headers_[size_t(slot_ - 1)];
  {
    AudioLock lock;
    in_.loopStart = copy.loopStart;
    in_.loopEnd = copy.loopStart >= 0 ? std::min(copy.loopEnd, in_.length) : in_.length;
  }
  overviewLevels(flatPointer(in_.sample), in_.length, levels_);
  // Called directly because setLoop would also draw, and the window is not open yet.
  columnsFromLoop();

  for (CInputLine* line : {&start_, &end_}) {
    line->width = 12;
    line->maxLength = sizeof startText_;
  }
  start_.text = startText_;
  start_.x = 11;
  start_.y = 26;
  end_.text = endText_;
  end_.x = 33;
  end_.y = 26;

  FocusItem overview;
  overview.id = kOverviewId;
  overview.x1 = kLeft;
  overview.y1 = kTop;
  overview.x2 = kLeft + kOverviewColumns - 1;
  overview.y2 = kTop + 7;
  overview.run = [this] { return runOverview(); };
  loop_.add(std::move(overview));
  for (auto [line, label, isStart] : {std::tuple{&start_, &startLabel_, true}, std::tuple{&end_, &endLabel_, false}}) {
    // The init-captures copy the pointer and the flag, so the callback stays valid after this
    // loop's variables are gone.
    addInputField(loop_, *line, *label, [this, line = line, isStart = isStart] { return runNumber(*line, isStart); });
  }
  addActionButton(loop_, smoothen_, [this] { smoothen(); });
  addActionButton(loop_, remove_, [this] { setLoop(-1, in_.length); });
  addActionButton(loop_, play_, [this] { togglePlay(); });
  loop_.addButton(ok_);
  loop_.addButton(cancel_, true);

  // Created before the window opens and destroyed when run returns, after window.close(), so the
  // bars never show with the old glyphs.
  BarGlyphs glyphs;
  CWindow window(0);
  window.setTitle(" Loop Edit ");
  window.open(1, 14, 129, 29);
  mouseHide();
  startLabel_.draw();
  endLabel_.draw();
  for (CButton* b : {&smoothen_, &remove_, &play_, &ok_, &cancel_}) b->draw();
  writeText(3, 28, colorTable[clWindowBody],
            "S, E: loop start or end at the cursor   Space: the nearer one   \x1B \x1A Ctrl Home End: "
            "move the cursor   Click: place it",
            -1);
  mouseShow();
  showNumbers();
  drawOverview();

  int result = loop_.run();
  if (playing_) stopInstrument();
  // Must come before the restore below, which overwrites the edited loop in the instrument.
  if (result == rcAccept) {
    copy.loopStart = in_.loopStart;
    copy.loopEnd = in_.loopStart >= 0 ? in_.loopEnd : in_.length;
  }
  {
    AudioLock lock;
    in_.loopStart = savedStart;
    in_.loopEnd = savedEnd;
  }
  window.close();
  return result == rcAccept ? rcAccept : rcCancel;
}

}  // namespace

int loopEditDialog(InstrumentHeaders& headers, int slot) {
  // Checked before the editor is built, because its constructor already looks up the instrument of
  // the slot.
  if (!validSlot(slot)) return rcCancel;
  LoopEditor editor(headers, slot);
  return editor.run();
}
