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

const char* CFileDialog::run(int runMode, const char* title) {
  mode = runMode == fdSave ? fdSave : fdOpen;
  CEventContext context(CEventContext::kModal);
  CWindow window(0);
  window.setTitle(title ? title : mode == fdSave ? " Save file as " : " Open a file ");
  CButton ok(400, x + 36, y + 5, "Ok", 8);
  ok.setDefault(true);
  CButton cancel(500, x + 36, y + 7, "~C~ancel", 8);
  CLabel nameLabel(x + 2, y + 1, "~N~ame");
  CLabel filesLabel(x + 2, y + 4, "~F~iles");
  CLabel directoriesLabel(x + 19, y + 4, "~D~irectories");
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
  fillLists();

  window.open(x, y, x + 46, y + 18, -1, -1);
  drawPatternLine();
  name.draw();
  files.draw();
  directories.draw();
  ok.draw();
  cancel.draw();
  auto labelState = [&]() {
    files.count() ? filesLabel.enable() : filesLabel.disable();
    directories.count() ? directoriesLabel.enable() : directoriesLabel.disable();
  };
  nameLabel.draw();
  filesLabel.draw();
  directoriesLabel.draw();
  labelState();
  context.addHotKey(100, altKeyOf('N'));
  context.addHotKey(200, altKeyOf('F'));
  context.addHotKey(300, altKeyOf('D'));
  context.addHotKey(400, altKeyOf('O'));
  context.addHotKey(500, altKeyOf('C'));

  auto refresh = [&]() {
    fillLists();
    files.draw();
    directories.draw();
    drawPatternLine();
    labelState();
  };
  auto postTab = [&]() {
    Event tab;
    tab.target = 0;
    tab.kind = evHotKey;
    tab.x = key::kTab;
    context.putEvent(tab);
  };
  CLabel* labels[3] = {&nameLabel, &filesLabel, &directoriesLabel};
  int focus = 0;
  int lastField = 0;  // the name line or list that ran last, for Ok
  Event handed;       // the event last handed to the field `handedTo` (-1: none)
  int handedTo = -1;
  runResult = rcRunning;
  while (runResult == rcRunning) {
    if (focus < 3) labels[focus]->setFocus();
    switch (focus) {
      case 0: {
        name.run();
        nameLabel.clearFocus();
        lastField = 0;
        if (name.result == rcAccept) {
          int answer = resolveName(typedFileName(nameBuffer_.data()), pattern, mode, result);
          if (answer == rnNewFile) {
            runResult = rcAccept;
          } else if (answer == rnExisting) {
            result = pattern;
            runResult = rcAccept;
          } else if (answer == rnPattern) {
            refresh();
          }
        } else if (name.result == rcCancel) {
          runResult = rcCancel;
        }
        break;
      }
      case 1: {
        const char* line = files.run(99);
        filesLabel.clearFocus();
        lastField = 1;
        if (files.result == rcAccept && line) {
          result = patternDirectory(pattern) + line;
          runResult = rcAccept;
        } else if (files.result == rcEmpty) {
          postTab();
        } else if (files.result == rcCancel) {
          runResult = rcCancel;
        }
        break;
      }
      case 2: {
        const char* line = directories.run(99);
        directoriesLabel.clearFocus();
        lastField = 2;
        if (directories.result == rcAccept && line) {
          std::string chosen = std::string(line) + "/";
          std::string unused;
          if (resolveName(chosen, pattern, fdOpen, unused) != rnRefused) refresh();
        } else if (directories.result == rcEmpty) {
          postTab();
        } else if (directories.result == rcCancel) {
          runResult = rcCancel;
        }
        break;
      }
      case 3:
        ok.run();
        if (ok.result == rcAccept) {
          // Ok acts like Enter in the field that ran last.
          focus = lastField;
          context.postKey(0);
          context.postKey(key::kEnter);
          continue;
        }
        if (ok.result == rcCancel) runResult = rcCancel;
        break;
      default:
        cancel.run();
        if (cancel.result == rcAccept || cancel.result == rcCancel) runResult = rcCancel;
        break;
    }
    if (runResult != rcRunning || !context.eventPending()) continue;
    Event ev;
    context.getEvent(ev);
    if (ev.target >= 100 && ev.target <= 500 && ev.target % 100 == 0) {
      // A list without lines takes no click, and an event that comes straight back from the
      // field it was handed to is dropped as well: handed over again they would circle for ever.
      int to = ev.target / 100 - 1;
      bool emptyList = (to == 1 && files.count() == 0) || (to == 2 && directories.count() == 0);
      bool cameBack = handedTo == to && ev == handed;
      handedTo = -1;
      if (!cameBack && !emptyList) {
        context.putEvent(ev);
        focus = to;
        handed = ev;
        handedTo = to;
      }
    } else if (ev.kind == evHotKey) {
      handedTo = -1;
      if (ev.x == key::kTab) focus = (focus + 1) % 5;
      else if (ev.x == key::kShiftTab) focus = (focus + 4) % 5;
      else if (ev.x >= 100 && ev.x <= 500 && ev.x % 100 == 0) focus = ev.x / 100 - 1;
    } else if (ev.kind == evKey) {
      // A key typed ahead belongs to the control that runs next, not to the floor.
      context.putEvent(ev);
    }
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
