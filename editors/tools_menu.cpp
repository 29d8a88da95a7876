/*
 * Asks the user for what a tool needs, runs the matching function of tools.h and shows a message
 * when its result is not 0. toolsMenu runs the pull-down, asks for an area where the tool takes
 * one and then calls the tool, whose own questions follow. The answers go into EditorState
 * (transposeDelta, toolInstrument, multiplier, divisor), where the functions of tools.h read them,
 * so they have to be stored before the call. Escape in a question ends the tool before the song is
 * touched.
 */
#include "editors/tools_menu.h"

#include "config/options.h"
#include "editors/block.h"
#include "editors/popup_menu.h"
#include "editors/value_list.h"
#include "instruments/instrument_list.h"
#include "platform/keyboard.h"
#include "ui/colors.h"
#include "ui/menu.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace {

// The ids start at 1 because toolsMenu reads 0 as no choice and the separators use it.
enum ToolItem : int {
  kTranspose = 1, kChangeOne = 2, kChangeAll = 3, kSlide = 4, kCalculate = 5,
  kWipeNotes = 10, kFillAssist = 11, kNoteShift = 20, kChannels = 30
};

CPullDown& toolsPullDown() {
  // The lambda runs on the first call alone; the menu is then kept until the program ends and
  // reused.
  static CPullDown& menu = *[] {
    auto* m = new CPullDown(1920);
    m->addItem(kTranspose, "~T~ranspose notes (with active inst)...");
    m->addItem(kChangeOne, "Change ~o~ne instrument to active one...");
    m->addItem(kChangeAll, "Change ~a~ll instruments to active one...");
    m->addItem(kSlide, "~S~lide parameter value in block");
    m->addItem(kCalculate, "~C~alculate new parameter value in block");
    m->addItem(0, "", miSeparator);
    m->addItem(kWipeNotes, "~W~ipe notes...");
    m->addItem(kFillAssist, "~F~ill with Assist data using mask...");
    m->addItem(0, "", miSeparator);
    m->addItem(kNoteShift, "Set ~n~oteshift...");
    m->addItem(kChannels, "Change ~#~ of channels...");
    m->x = 40;
    m->y = 5;
    return m;
  }();
  return menu;
}

void tellNoBlock() {
  msgBox(" Block start and end not set!\nUse [F8] for clipboard menu", " Tools ", mbOk);
}

// What a tool run gave, told when it is not success.
void tell(int result) {
  if (result == 0) return;
  if (result == kBlockNotMarked) return tellNoBlock();
  if (result == kToolDivisorZero) {
    msgBox("A parameter can not be divided by 0!", " Tools ", mbOk);
    return;
  }
  // The two tool codes are dealt with above, so what arrives here is a result code of the song
  // operations.
  msgBox(songResultText(result), " Tools ", mbOk);
}

// A number from the decimal input box; false for Escape.
bool askNumber(const char* prompt, unsigned start, unsigned& value) {
  bool cancelled = false;
  const int32_t n = decimalInputBox(prompt, int32_t(start), &cancelled);
  // The value is written only after an answer, so a caller may pass the same variable as start and
  // result, as calculateTool does.
  if (cancelled) return false;
  value = unsigned(n);
  return true;
}

// The channel question of the song commands: 1..16, or 0 for Escape.
int askChannelCount() {
  // Repeats until the number is in range. A typed 0 is asked again, which keeps 0 free to mean
  // Escape.
  for (;;) {
    bool cancelled = false;
    const int32_t n = decimalInputBox("How many channels do you want (1-16) ? ", 0, &cancelled);
    if (cancelled) return 0;
    if (n >= 1 && n <= MAX_CHANNELS) return n;
  }
}

void transposeTool(EditorState& s, ToolArea area) {
  const int from = notePrompt("Press key to transpose from...", s.noteShift);
  if (from < 0) return;
  const int to = notePrompt("Press key to transpose to...", s.noteShift);
  if (to < 0) return;
  // Just the distance counts: the key at position 0 and then the one at position 7 give 7, or 19
  // when "*" raised the octave in the second prompt.
  s.transposeDelta = to - from;
  tell(transposeArea(s, area));
}

void changeOneTool(EditorState& s, ToolArea area) {
  const int slot = selectInstrument(false);
  if (slot <= 0) return;  // Escape in the list ends the tool without a change
  s.toolInstrument = slot;
  tell(changeInstrumentArea(s, area));
}

void calculateTool(EditorState& s) {
  // Tested here as well as in calculateBlockParameters, so that nobody answers two questions in
  // vain. A multiplier already entered is kept when the second question is left with Escape.
  if (!blockMarked(s)) return tellNoBlock();
  if (!askNumber("Multiply parameter by ", s.multiplier, s.multiplier)) return;
  if (!askNumber("Divide parameter by ", s.divisor, s.divisor)) return;
  tell(calculateBlockParameters(s));
}

void channelTool(EditorState& s) {
  const int n = askChannelCount();
  if (n == 0) return;
  // The question comes up just for a smaller count; an equal or larger one goes straight on.
  if (n < song.channelCount &&
      msgBox("The specified number of channels\nis less than the current number!\nData may be lost!\n\n"
             "Continue anyway ?",
             " WARNING ", mbYes | mbNo) != mbYes)
    return;
  tell(changeChannelCount(s, n));
}

}  // namespace

int areaMenu(const EditorState& s) {
  // The ids are the ToolArea values, so toolsMenu can cast the result back; they start at 1, which
  // leaves 0 for Escape.
  return popupMenu("Area to apply tool", {{int(ToolArea::block), "~B~lock", blockMarked(s) ? 0 : miDisabled},
                                          {int(ToolArea::track), "~T~rack"},
                                          {int(ToolArea::pattern), "~P~attern"},
                                          {int(ToolArea::song), "~S~ong"}});
}

int notePrompt(const char* text, int offset) {
  int w = 0, h = 0;
  textExtent(text, w, h);
  CWindow box(1);
  box.open(38 - w / 2, 10 - h / 2, 42 + w / 2, 14 + h / 2);
  writeText(40 - w / 2, 12, colorTable[clWindowBody], text, -1);
  const std::string& keys = config::options.NoteInputString;
  int result = -1;
  for (;;) {
    const uint16_t key = readKey();
    if (key == platform::key::kEscape) break;
    if (key == '*' && offset + 12 <= 48) offset += 12;
    else if (key == '/' && offset - 12 >= 0) offset -= 12;
    const uint16_t note = platform::noteKeyByPosition(key);
    // Codes of 0 or from 256 up cannot be a character of the string and count as not found. The
    // third key (at = 2) with offset 12 gives 14.
    const size_t at = note < 256 && note != 0 ? keys.find(char(note)) : std::string::npos;
    if (at != std::string::npos) {
      result = int(at) + offset;
      break;
    }
  }
  box.close();
  return result;
}

void toolsMenu(EditorState& s) {
  CPullDown& menu = toolsPullDown();
  const int item = menu.run();
  const bool chosen = menu.result == 0;
  menu.hide();
  if (!chosen || item == 0) return;
  // Stands for the tools that ask for no area; slide and calculate choose the block by themselves.
  ToolArea area = ToolArea::block;
  if (item == kTranspose || item == kChangeOne || item == kChangeAll || item == kWipeNotes || item == kFillAssist) {
    const int a = areaMenu(s);
    if (a == 0) return;
    area = ToolArea(a);
  }
  switch (item) {
    case kTranspose: transposeTool(s, area); break;
    case kChangeOne: changeOneTool(s, area); break;
    // -1 takes in every row. It has to be set on each run, since "Change one" leaves its own slot
    // in this field.
    case kChangeAll: s.toolInstrument = -1, tell(changeInstrumentArea(s, area)); break;
    case kSlide: tell(slideBlockVolumes(s)); break;
    case kCalculate: calculateTool(s); break;
    case kWipeNotes: tell(wipeArea(s, area)); break;
    case kFillAssist: tell(fillAssistArea(s, area)); break;
    case kNoteShift: {
      const int shift = notePrompt("What note should C-0 become ?", s.noteShift);
      // 0 is a valid shift, so only the negative result of Escape leaves the old one.
      if (shift >= 0) s.noteShift = shift;
      break;
    }
    case kChannels: channelTool(s); break;
    default: break;
  }
}
