#include "ui/file_dialog.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/keyboard.h"
#include "ui/controls.h"
#include "ui/window.h"
#include "ui/dos_services.h"
#include "ui/event.h"
#include "ui/screen.h"

namespace key = platform::key;

namespace {

// Paths are held whole: the name line takes as much as the file system allows in a path.
constexpr int kNameLength = PATH_MAX;

constexpr int kPatternWidth = 45;

}  // namespace

CFileDialog::CFileDialog() : nameBuffer_(kNameLength, 0) {
  pattern = currentDirectory() + "*.*";
  files.fileNames = directories.fileNames = true;
  name.maxLength = kNameLength;
  name.text = nameBuffer_.data();
}

int CFileDialog::setPattern(const char* text) {
  std::string unused;
  return resolveName(text ? text : "", pattern, fdOpen, unused, true);
}

void CFileDialog::fillLists() {
  std::vector<std::string> fileLines, directoryLines;
  listForPattern(pattern, fileLines, directoryLines);
  files.clearLines();
  directories.clearLines();
  for (const auto& line : fileLines) files.insertLine(line.c_str());
  for (const auto& line : directoryLines) directories.insertLine(line.c_str());
  // There are no drives to append after the directories.
}

void CFileDialog::drawPatternLine() {
  // A pattern longer than the line shows its end, where the current directory's name is.
  std::string shown = fileNameGlyphs(pattern);
  if (static_cast<int>(shown.size()) > kPatternWidth)
    shown = "\x11" + shown.substr(shown.size() - (kPatternWidth - 1));
  mouseHide();
  writeText(x + 1, y + 17, 0x13, shown, kPatternWidth);
  mouseShow();
}

// The dialog's own controls, made for one run: the buttons keep the cells under them from their
// first draw, which belongs to that run's window.
struct CFileDialog::Parts {
  CFileDialog& dialog;
  CEventContext& context;
  CButton ok, cancel;
  CLabel nameLabel, filesLabel, directoriesLabel;
  Parts(CFileDialog& d, CEventContext& c)
      : dialog(d),
        context(c),
        ok(400, d.x + 36, d.y + 5, "Ok", 8),
        cancel(500, d.x + 36, d.y + 7, "~C~ancel", 8),
        nameLabel(d.x + 2, d.y + 1, "~N~ame"),
        filesLabel(d.x + 2, d.y + 4, "~F~iles"),
        directoriesLabel(d.x + 19, d.y + 4, "~D~irectories") {}
  CLabel* label(int field) {
    CLabel* labels[3] = {&nameLabel, &filesLabel, &directoriesLabel};
    return field >= 0 && field < 3 ? labels[field] : nullptr;
  }
  // A label is dimmed while its list has no lines.
  void labelState() {
    dialog.files.count() ? filesLabel.enable() : filesLabel.disable();
    dialog.directories.count() ? directoriesLabel.enable() : directoriesLabel.disable();
  }
  void refresh() {
    dialog.fillLists();
    dialog.files.draw();
    dialog.directories.draw();
    dialog.drawPatternLine();
    labelState();
  }
  void postTab() {
    Event tab;
    tab.target = 0;
    tab.kind = evHotKey;
    tab.x = key::kTab;
    context.putEvent(tab);
  }
};

void CFileDialog::layOut(CEventContext& context) {
  name.x = x + 2;
  name.y = y + 2;
  name.width = 43;
  files.x = files.bar.x = x + 2;
  directories.x = directories.bar.x = x + 19;
  for (CListBox* list : {&files, &directories}) {
    list->y = list->bar.y = list->barY = y + 5;
    list->barX = list->x + list->width;
  }
  context.addRegion(100, x + 2, y + 2, x + 44, y + 2);
  context.addRegion(200, x + 2, y + 5, x + 16, y + 15);
  context.addRegion(300, x + 19, y + 5, x + 33, y + 15);
  context.addRegion(400, x + 36, y + 5, x + 44, y + 5);
  context.addRegion(500, x + 36, y + 7, x + 44, y + 7);
  context.addHotKey(key::kTab, key::kTab);
  context.addHotKey(key::kShiftTab, key::kShiftTab);
}

void CFileDialog::drawAll(Parts& p, CWindow& window) {
  window.open(x, y, x + 46, y + 18, -1, -1);
  drawPatternLine();
  name.draw();
  files.draw();
  directories.draw();
  p.ok.draw();
  p.cancel.draw();
  p.nameLabel.draw();
  p.filesLabel.draw();
  p.directoriesLabel.draw();
  p.labelState();
}

void CFileDialog::runName(Parts& p) {
  name.run();
  p.nameLabel.clearFocus();
  if (name.result == rcAccept) {
    int answer = resolveName(typedFileName(nameBuffer_.data()), pattern, mode, result);
    if (answer == rnNewFile) {
      runResult = rcAccept;
    } else if (answer == rnExisting) {
      result = pattern;
      runResult = rcAccept;
    } else if (answer == rnPattern) {
      p.refresh();
    }
  } else if (name.result == rcCancel) {
    runResult = rcCancel;
  }
}

void CFileDialog::runList(Parts& p, CListBox& list) {
  const char* line = list.run(99);
  bool isFiles = &list == &files;
  (isFiles ? p.filesLabel : p.directoriesLabel).clearFocus();
  if (list.result == rcAccept && line) {
    if (isFiles) {
      result = patternDirectory(pattern) + line;
      runResult = rcAccept;
    } else {
      std::string chosen = std::string(line) + "/";
      std::string unused;
      if (resolveName(chosen, pattern, fdOpen, unused) != rnRefused) p.refresh();
    }
  } else if (list.result == rcEmpty) {
    p.postTab();
  } else if (list.result == rcCancel) {
    runResult = rcCancel;
  }
}

bool CFileDialog::runField(Parts& p, FocusState& f) {
  if (CLabel* label = p.label(f.focus)) label->setFocus();
  switch (f.focus) {
    case 0:
      runName(p);
      f.lastField = 0;
      break;
    case 1:
      runList(p, files);
      f.lastField = 1;
      break;
    case 2:
      runList(p, directories);
      f.lastField = 2;
      break;
    case 3:
      p.ok.run();
      if (p.ok.result == rcAccept) {
        // Ok acts like Enter in the field that ran last.
        f.focus = f.lastField;
        p.context.postKey(0);
        p.context.postKey(key::kEnter);
        return false;
      }
      if (p.ok.result == rcCancel) runResult = rcCancel;
      break;
    default:
      p.cancel.run();
      if (p.cancel.result == rcAccept || p.cancel.result == rcCancel) runResult = rcCancel;
      break;
  }
  return true;
}

bool CFileDialog::stepFocus(FocusState& f, const Event& ev) const {
  if (ev.target >= 100 && ev.target <= 500 && ev.target % 100 == 0) {
    // A list without lines takes no click, and an event that comes straight back from the
    // field it was handed to is dropped as well: handed over again they would circle for ever.
    int to = ev.target / 100 - 1;
    bool emptyList = (to == 1 && files.count() == 0) || (to == 2 && directories.count() == 0);
    bool cameBack = f.handedTo == to && ev == f.handed;
    f.handedTo = -1;
    if (cameBack || emptyList) return false;
    f.focus = to;
    f.handed = ev;
    f.handedTo = to;
    return true;
  }
  if (ev.kind == evHotKey) {
    f.handedTo = -1;
    if (ev.x == key::kTab) f.focus = (f.focus + 1) % 5;
    else if (ev.x == key::kShiftTab) f.focus = (f.focus + 4) % 5;
    else if (ev.x >= 100 && ev.x <= 500 && ev.x % 100 == 0) f.focus = ev.x / 100 - 1;
    return false;
  }
  // A key typed ahead belongs to the control that runs next, not to the floor.
  return ev.kind == evKey;
}

const char* CFileDialog::run(int runMode, const char* title) {
  mode = runMode == fdSave ? fdSave : fdOpen;
  CEventContext context(CEventContext::kModal);
  CWindow window(0);
  window.setTitle(title ? title : mode == fdSave ? " Save file as " : " Open a file ");
  Parts p(*this, context);
  p.ok.setDefault(true);
  layOut(context);
  fillLists();
  drawAll(p, window);
  context.addHotKey(100, altKeyOf('N'));
  context.addHotKey(200, altKeyOf('F'));
  context.addHotKey(300, altKeyOf('D'));
  context.addHotKey(400, altKeyOf('O'));
  context.addHotKey(500, altKeyOf('C'));

  FocusState focus;
  runResult = rcRunning;
  while (runResult == rcRunning) {
    if (!runField(p, focus)) continue;
    if (runResult != rcRunning || !context.eventPending()) continue;
    Event ev;
    context.getEvent(ev);
    if (stepFocus(focus, ev)) context.putEvent(ev);
  }
  files.drawAgain();
  directories.drawAgain();
  name.drawAgain();
  window.close();
  if (runResult != rcAccept) return nullptr;
  // The name line shares its buffer with the result, so the next run offers the last choice.
  offerName(result);
  return result.c_str();
}

void CFileDialog::offerName(const std::string& path) {
  const std::string offered = nameLineText(path);
  size_t n = std::min(offered.size(), nameBuffer_.size() - 1);
  std::memcpy(nameBuffer_.data(), offered.data(), n);
  nameBuffer_[n] = 0;
}

CFileDialog& fileDialog() {
  static CFileDialog dialog;
  return dialog;
}
