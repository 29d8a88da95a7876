/*
 * Shows a modal box for a disk error and turns the key pressed into a ce answer. Errors arrive
 * either with a drive number or through the hook of the file layer, which names the mount point;
 * both ways meet in criticalErrorBox. It saves the screen under the box, draws, waits for a
 * permitted key and restores the screen.
 */
#include "ui/critical_error.h"

#include <algorithm>
#include <vector>

#include "platform/path_info.h"
#include "platform/file.h"
#include "ui/screen.h"

namespace {

const char* const kMessages[13] = {
    "Disk is write protected!", "Access on unknown device!", "Drive not ready!",
    "Illegal command!",         "CRC error!",                "Bad data length!",
    "Seek error!",              "Unknown device!",           "Sector not found!",
    "Out of paper!Retry ?",     "Write error!",              "Read error!",
    "General error!"};

// The widest half-box the 132-column screen holds with the box starting at column 37 - h.
constexpr int kMaxHalf = 37;

int fileLayerHook(const std::string& path, int errorCode, int allowed) {
  return criticalErrorBox(platform::mountPointOf(path), errorCode, allowed);
}

}  // namespace

int criticalErrorHandler(int drive, int errorCode, int flags) {
  // A negative number names no drive, so the call fails without a box; otherwise 0 becomes "A" and
  // 2 becomes "C".
  if (drive < 0) return ceFail;
  return criticalErrorBox(std::string(1, static_cast<char>('A' + drive)), errorCode, flags);
}

int criticalErrorBox(const std::string& driveName, int errorCode, int flags) {
  // Codes outside 0 to 12 share the last message, which keeps the index inside the table.
  std::string text = kMessages[errorCode >= 0 && errorCode <= 12 ? errorCode : 12];
  text += "\n";
  bool retry = flags & ceAllowRetry, fail = flags & ceAllowFail, ignore = flags & ceAllowIgnore;
  if (retry) text += "\n(R)etry";
  if (fail) text += "\n(A)bort";
  if (ignore) text += "\n(I)gnore";
  if (!retry && !fail && !ignore) text += "\nPress a key";
  int w = 0, n = 0;
  textExtent(text, w, n);

  // A long mount point keeps its end, which names the device best.
  std::string name = driveName;
  std::string title = " Critical error on drive " + name + " ";
  int room = 2 * kMaxHalf + 3;
  if (static_cast<int>(title.size()) > room) {
    // The fixed title text takes 26 columns. A name of 60 characters keeps its last 50, giving a
    // title of 76 within the room of 77.
    name = name.substr(name.size() - (room - 27));
    title = " Critical error on drive " + name + " ";
  }
  // For drive "C" the title has 27 columns; if the text is no wider than 21, h is 13, left 24 and
  // width 33.
  int h = std::min(kMaxHalf, std::max({w + 6, 27, static_cast<int>(title.size())}) / 2);

  int left = 37 - h, width = 2 * h + 7, rows = n + 8;
  std::vector<uint16_t> saved(saveAreaBytes(left, 5, left + width - 1, 5 + rows - 1) / 2 + 1);
  mouseHide();
  saveArea(left, 5, left + width - 1, 5 + rows - 1, saved.data());
  fillArea(left, 5, left + width - 1, 5 + rows - 1, 0x85, ' ');
  fillArea(39 - h, 5, 41 + h, 5, 0x4F, ' ');
  writeText(40 - h, 5, 0x4B, title, -1);
  fillArea(39 - h, 6, 41 + h, n + 7, 0xF1, ' ');
  writeText(43 - h, 7, 0xF7, text, -1);
  fillArea(42 - h, n + 9, 34 + h, n + 12, 0x71, ' ');
  fillArea(44 - h, n + 10, 46 - h, n + 11, 0x81, ' ');
  mouseShow();

  int answer = -1;
  while (answer < 0) {
    int k = readKey();
    if (k >= 'a' && k <= 'z') k -= 32;
    if (k == 'R' && retry) answer = ceRetry;
    else if (k == 'A' && fail) answer = ceFail;
    else if (k == 'I' && ignore) answer = ceIgnore;
    else if (!retry && !fail && !ignore && k != 'A' && k != 'I' && k != 'R') answer = ceFail;
  }
  mouseHide();
  restoreArea(saved.data());
  mouseShow();
  return answer;
}

void installCriticalErrorHandler() { platform::setCriticalErrorHook(fileLayerHook); }
