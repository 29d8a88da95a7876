/*
 * Runs a modal dialog on a private copy of the song's panning and on text buffers for the numbers.
 * run() fills these from the song, registers the controls with the focus loop and hands control to
 * it; the loop calls back runField and runList, which check the typed values and keep the list and
 * the two level fields in step with panning_. When the loop ends with rcAccept, accept() parses
 * speed and tempo and passes everything to setInitialSettings; until then the song is not changed.
 */
#include "editors/song_init_settings.h"

#include <cstdio>
#include <cstring>

#include "engine/model/song.h"
#include "ui/colors.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_fields.h"
#include "ui/input_line.h"
#include "ui/list_box.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace {

struct Range {
  uint32_t low, high;
  const char* message;
};
constexpr Range kSpeed{1, 255, "Speed may be 1..255"};
constexpr Range kTempo{35, 800, "Tempo may be 35..800"};
constexpr Range kLevel{0, 64, "Volume may be 0..64"};

class InitSettingsDialog {
 public:
  int run();

 private:
  struct Field {
    CInputLine line;
    CLabel label;
    // The input line edits this buffer directly once addField has linked them, so a Field has to
    // stay at its address while the dialog runs.
    char text[8];
    const Range& range;
  };

  // Text that is not a whole decimal number fails just like a number outside the range; both
  // bounds are allowed.
  bool valid(const Field& f) const {
    uint32_t v = 0;
    return parseNumber(f.text, NumberText::wholeDecimal, v) && v >= f.range.low &&
           v <= f.range.high;
  }
  // The parse result is not checked here: runField lets valid() accept the text before storeLevel
  // asks for its value.
  static uint32_t value(const Field& f) {
    uint32_t v = 0;
    parseNumber(f.text, NumberText::wholeDecimal, v);
    return v;
  }
  int channel() const { return list_.currentIndex(); }

  void listLine(int c, char* out, size_t size) const {
    std::snprintf(out, size, "Chn%02d: %02d-%02d", c, panning_[c].left, panning_[c].right);
  }
  void showLevels();
  void storeLevel(const Field& f);
  int runField(Field& f);
  int runList();
  void addField(Field& f, int width, int maxLength);
  void accept();

  // Has to be declared before loop_, which is constructed from it: members are initialised in
  // declaration order.
  CEventContext context_{CEventContext::kModal};
  CFocusLoop loop_{context_};
  ChannelPanning panning_[MAX_CHANNELS];
  Field speed_{CInputLine(10010), CLabel(18, 8, "~S~peed"), {}, kSpeed};
  Field tempo_{CInputLine(10020), CLabel(31, 8, "~T~empo"), {}, kTempo};
  CLabel listLabel_{18, 11, "~P~anning"};
  CListBox list_{10030, 18, 12, 14, 8};
  Field left_{CInputLine(10040), CLabel(35, 11, "~L~eft"), {}, kLevel};
  Field right_{CInputLine(10050), CLabel(35, 14, "~R~ight"), {}, kLevel};
  CButton ok_{10060, 19, 21, "~O~k", 8};
  CButton cancel_{10070, 31, 21, "~C~ancel", 8};
};

void InitSettingsDialog::showLevels() {
  std::snprintf(left_.text, sizeof left_.text, "%u", unsigned(panning_[channel()].left));
  std::snprintf(right_.text, sizeof right_.text, "%u", unsigned(panning_[channel()].right));
  mouseHide();
  left_.line.draw();
  right_.line.draw();
  mouseShow();
}

// The field's address tells left from right. The level fits a byte because kLevel ends at 64, and
// the list line is rebuilt so that it shows the new level at once.
void InitSettingsDialog::storeLevel(const Field& f) {
  ChannelPanning& p = panning_[channel()];
  (&f == &left_ ? p.left : p.right) = uint8_t(value(f));
  char line[24];
  listLine(channel(), line, sizeof line);
  list_.replaceLine(channel(), line);
  mouseHide();
  list_.draw();
  mouseShow();
}

// A field is checked whenever it is left; an invalid value keeps the focus there.
int InitSettingsDialog::runField(Field& f) {
  f.line.run();
  const int r = f.line.result;
  // Cancel is passed on before the check, so a wrong value cannot hold the user in the dialog.
  if (r == rcCancel) return rcCancel;
  if (!valid(f)) {
    msgBox(f.range.message, "Value is out of range", mbOk, 20, 5);
    loop_.keepFocus();
    return rcRunning;
  }
  if (&f == &left_ || &f == &right_) storeLevel(f);
  return r;
}

int InitSettingsDialog::runList() {
  list_.run(rcChanged);
  const int r = list_.result;
  // Another current line means another channel, whose levels have to replace those in the two
  // fields.
  if (r == rcChanged) {
    showLevels();
    return rcRunning;
  }
  return r == rcEmpty ? rcRunning : r;
}

void InitSettingsDialog::addField(Field& f, int width, int maxLength) {
  f.line.x = f.label.x;
  f.line.y = f.label.y + 1;
  f.line.width = width;
  f.line.maxLength = maxLength;
  f.line.text = f.text;
  addInputField(loop_, f.line, f.label, [this, &f] { return runField(f); });
}

void InitSettingsDialog::accept() {
  setInitialSettings(uint16_t(value(speed_)), uint16_t(value(tempo_)), panning_);
}

int InitSettingsDialog::run() {
  std::memcpy(panning_, song.panning, sizeof panning_);
  std::snprintf(speed_.text, sizeof speed_.text, "%u", unsigned(song.initialSpeed));
  std::snprintf(tempo_.text, sizeof tempo_.text, "%u", unsigned(song.initialTempo));
  // Lines are added in channel order, so a line's index is its channel number; channel() and
  // storeLevel depend on that.
  for (int c = 0; c < song.channelCount; ++c) {
    char line[24];
    listLine(c, line, sizeof line);
    list_.addLine(line);
  }
  addField(speed_, 11, 4);
  addField(tempo_, 11, 5);
  addListField(loop_, list_, listLabel_, [this] { return runList(); });
  addField(left_, 7, 4);
  addField(right_, 7, 4);
  loop_.addButton(ok_);
  loop_.addButton(cancel_, true);

  CWindow window(0);
  window.setTitle(" Song Init Settings ");
  if (window.open(15, 6, 43, 23) != 1) return rcCancel;
  mouseHide();
  for (CLabel* label : {&speed_.label, &tempo_.label, &listLabel_, &left_.label, &right_.label}) label->draw();
  speed_.line.draw();
  tempo_.line.draw();
  list_.draw();
  ok_.draw();
  cancel_.draw();
  mouseShow();
  // The level buffers are first filled here, from the list's current line, so this has to follow
  // the filling of the list and addField.
  showLevels();
  const int result = loop_.run();
  window.close();
  if (result != rcAccept) return rcCancel;
  accept();
  return rcAccept;
}

}  // namespace

int songInitSettingsDialog() {
  InitSettingsDialog dialog;
  return dialog.run();
}
