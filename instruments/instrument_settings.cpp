/*
 * Edits the instruments' volume, rate, loop and file name in a working copy of the headers, taken
 * when the dialog object is made. The input lines work on text buffers: showFields() fills them
 * from the current slot's header and storeFields() parses them back, so the text must be stored
 * before the slot changes or another step reads the headers. Ok writes all headers to the song as
 * one undo step and Cancel drops them, while a rename goes to the song directly.
 */
#include "instruments/instrument_settings.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>

#include "engine/model/undo_journal.h"
#include "instruments/instrument_header.h"
#include "instruments/instrument_list.h"
#include "instruments/loop_edit.h"
#include "platform/keyboard.h"
#include "ui/colors.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_fields.h"
#include "ui/event.h"
#include "ui/input_line.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/text_input_dialog.h"
#include "ui/window.h"

// An empty name gives 0. "MY KICK.NTI" gives the space, which the caller can then show in its
// message.
char illegalFileNameCharacter(const std::string& name) {
  static const char kIllegal[] = " \"'/()?*+<>[]|:;,";
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 1 && u <= 31) || std::strchr(kIllegal, c)) return c;
  }
  return 0;
}

namespace {

class SettingsDialog {
 public:
  SettingsDialog() : headers_(songHeaders()) {}
  int run();

 private:
  // Slot 1 is headers_[0], so slot_ must be at least 1 here; run() leaves early when the list
  // offers no slot.
  InstrumentHeader& current() { return headers_[size_t(slot_ - 1)]; }
  void showFields();
  void storeFields();
  void drawLoopLines();
  bool checkVolume();
  bool checkRate();
  bool checkFileName();
  int runList();
  int runField(CInputLine& line, bool (SettingsDialog::*check)());
  void rename();
  void addField(CInputLine& line, CLabel& label, bool (SettingsDialog::*check)());

  InstrumentHeaders headers_;
  int slot_ = 1;
  CEventContext context_{CEventContext::kModal};
  // Holds a reference to context_, which must therefore be declared, and so constructed, before
  // it.
  CFocusLoop loop_{context_};
  InstrumentList& list_ = instrumentList();
  CLabel listLabel_{18, 8, "~I~nstrument"};
  CLabel volumeLabel_{58, 9, "~V~olume"};
  CLabel rateLabel_{58, 11, "C-~2~ Speed"};
  CLabel fileLabel_{58, 19, "File~n~ame:"};
  CInputLine volume_{10020}, rate_{10030}, file_{10050};
  char volumeText_[6] = {}, rateText_[7] = {}, fileText_[13] = {};
  CButton loopEdit_{10040, 58, 14, "~L~oopEdit", 9};
  CButton rename_{10060, 18, 22, "~R~ename", 10};
  CButton undo_{10070, 32, 22, "~U~ndo", 10};
  CButton ok_{10080, 50, 22, "~O~k", 8};
  CButton cancel_{10090, 60, 22, "~C~ancel", 8};
};

void SettingsDialog::showFields() {
  const InstrumentHeader& h = current();
  std::snprintf(volumeText_, sizeof volumeText_, "%u", unsigned(h.volume));
  std::snprintf(rateText_, sizeof rateText_, "%u", unsigned(h.c2Rate));
  std::snprintf(fileText_, sizeof fileText_, "%.12s", h.fileName);
  mouseHide();
  volume_.draw();
  rate_.draw();
  file_.draw();
  drawLoopLines();
  mouseShow();
}

void SettingsDialog::drawLoopLines() {
  char line[16];
  std::snprintf(line, sizeof line, "%9ld", long(shownLoopStart(current())));
  writeText(58, 16, colorTable[clWindowBody], line, 10);
  std::snprintf(line, sizeof line, "%9ld", long(shownLoopEnd(current())));
  writeText(58, 17, colorTable[clWindowBody], line, 10);
}

// The fields hold valid text or what showFields put there: every field is checked when left.
void SettingsDialog::storeFields() {
  InstrumentHeader& h = current();
  uint32_t v = 0;
  // Text that does not parse or is out of range leaves the header's value as it was. The limits
  // are tested before the casts, which would otherwise cut 256 down to a volume of 0. A rate below
  // 4000 already in the song passes through unchanged unless its field is visited.
  if (parseNumber(volumeText_, NumberText::wholeDecimal, v) && v <= 64) h.volume = uint8_t(v);
  if (parseNumber(rateText_, NumberText::wholeDecimal, v) && v <= 0xFFFF) h.c2Rate = uint16_t(v);
  std::memset(h.fileName, 0, sizeof h.fileName);
  std::snprintf(h.fileName, sizeof h.fileName, "%s", fileText_);
}

bool SettingsDialog::checkVolume() {
  uint32_t v = 0;
  if (parseNumber(volumeText_, NumberText::wholeDecimal, v) && v <= 64) return true;
  illegalInput("Volume range is from 0 to 64");
  return false;
}

bool SettingsDialog::checkRate() {
  uint32_t v = 0;
  bool number = parseNumber(rateText_, NumberText::wholeDecimal, v);
  if (number && v >= 4000 && v <= 0xFFFF) return true;
  // The rate is a 16-bit field: a larger number would be stored as some other rate.
  if (number && v > 0xFFFF) illegalInput("C-2 samplerate may be at most 65535");
  else illegalInput("C-2 samplerate must be greater 4000");
  return false;
}

bool SettingsDialog::checkFileName() {
  char c = illegalFileNameCharacter(fileText_);
  if (c == 0) return true;
  char text[64];
  std::snprintf(text, sizeof text, "Illegal character '%c' (0x%2x) in filename", c, unsigned(uint8_t(c)));
  illegalInput(text);
  return false;
}

int SettingsDialog::runList() {
  list_.box.run(rcChanged);
  int r = list_.box.result;
  if (r == rcChanged) {
    // Must come before slot_ changes: storeFields() writes to the current slot, so the old slot's
    // text would otherwise land in the new slot's header.
    storeFields();
    slot_ = list_.selectedSlot();
    showFields();
    return rcRunning;
  }
  if (r == rcAccept) {
    // Enter in the list does not close the dialog but moves on to the volume field, the second
    // item added to the loop.
    loop_.setFocusIndex(1);
    return rcRunning;
  }
  return r == rcEmpty ? rcRunning : r;
}

int SettingsDialog::runField(CInputLine& line, bool (SettingsDialog::*check)()) {
  line.run();
  int r = line.result;
  // Escape is tested before the check, so the dialog can be left while the field holds bad text.
  if (r == rcCancel) return rcCancel;
  if (!(this->*check)()) {
    loop_.keepFocus();
    return rcRunning;
  }
  if (r == rcAccept) storeFields();
  return r;
}

void SettingsDialog::rename() {
  const char* line = list_.box.currentLine();
  // Skips the slot number and space that lineText() puts in front: "07 Bass" gives "Bass", and a
  // line with no name gives an empty text.
  std::string name = line && std::strlen(line) > 3 ? line + 3 : "";
  if (textInputDialog(" Rename Instrument ", name, 31)) {
    // The name bypasses the working copy and has an undo step of its own, so Cancel in this dialog
    // does not take it back.
    UndoStep step("Rename instrument");
    setInstrumentName(slot_, name);
    list_.updateLine(slot_);
    list_.box.draw();
  }
  loop_.setFocusIndex(0);
}

void SettingsDialog::addField(CInputLine& line, CLabel& label, bool (SettingsDialog::*check)()) {
  line.x = label.x;
  line.y = label.y + 1;
  line.width = 10;
  // The closure keeps a reference to the line, which must live as long as the loop; the lines
  // passed in are members of this dialog.
  addInputField(loop_, line, label, [this, &line, check] { return runField(line, check); });
}

int SettingsDialog::run() {
  list_.place(10010, 18, 9, 35, 12);
  slot_ = list_.selectedSlot();
  if (slot_ == 0) return rcCancel;  // no song slots to edit

  volume_.text = volumeText_;
  volume_.maxLength = sizeof volumeText_;
  rate_.text = rateText_;
  rate_.maxLength = sizeof rateText_;
  file_.text = fileText_;
  file_.maxLength = sizeof fileText_;

  FocusItem list;
  list.id = 10010;
  list.x1 = 18;
  list.y1 = 9;
  // The area takes in the scroll bar, which place() puts at column 18 + 35 = 53.
  list.x2 = 53;
  list.y2 = 20;
  list.hotKey = labelHotKey(listLabel_.text);
  list.label = &listLabel_;
  list.run = [this] { return runList(); };
  // The order of adding sets the focus numbers used elsewhere: the list is 0 and the volume field
  // 1.
  loop_.add(std::move(list));
  addField(volume_, volumeLabel_, &SettingsDialog::checkVolume);
  addField(rate_, rateLabel_, &SettingsDialog::checkRate);
  addActionButton(loop_, loopEdit_, [this] {
    // Brings the working copy up to date with the typed text before the loop editor receives it.
    storeFields();
    loopEditDialog(headers_, slot_);
    drawLoopLines();
    loop_.setFocusIndex(0);
  });
  addField(file_, fileLabel_, &SettingsDialog::checkFileName);
  addActionButton(loop_, rename_, [this] { rename(); });
  addActionButton(loop_, undo_, [this] {
    // Reads only this slot's header back from the song; edits made to other slots in the working
    // copy stay.
    current() = headerOf(slot_);
    showFields();
  });
  loop_.addButton(ok_);
  loop_.addButton(cancel_, true);

  CWindow window(0);
  window.setTitle(" Instrument Settings ");
  window.open(15, 6, 70, 24);
  mouseHide();
  for (CLabel* label : {&listLabel_, &volumeLabel_, &rateLabel_, &fileLabel_}) label->draw();
  list_.box.draw();
  for (CButton* button : {&loopEdit_, &rename_, &undo_, &ok_, &cancel_}) button->draw();
  mouseShow();
  showFields();

  int result = loop_.run();
  window.close();
  list_.box.drawAgain();
  if (result != rcAccept) return rcCancel;
  // Earlier slots were stored as the cursor left them; the slot still shown is stored here, before
  // the headers are written.
  storeFields();
  {
    UndoStep step("Instrument settings");
    for (int slot = 1; slot <= kSlotCount; ++slot) storeHeader(slot, headers_[size_t(slot - 1)]);
  }
  return rcAccept;
}

}  // namespace

int instrumentSettingsDialog() {
  SettingsDialog dialog;
  return dialog.run();
}
