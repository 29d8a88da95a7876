/*
 * Shows two modal boxes, a list filled from a help file section and a one-line number prompt. Both
 * open a window inside a modal event context and run their control again and again until it
 * reports accept or cancel, taking leftover events off the queue between runs. Escape and a window
 * that cannot open both end in kNoValue.
 */
#include "editors/value_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/paths.h"
#include "ui/classlib/profile.h"
#include "ui/colors.h"
#include "ui/event.h"
#include "ui/input_line.h"
#include "ui/list_box.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace {

std::string gHelpFile;

// Looked up on each call, so a path set later applies to the next list.
std::string helpFile() { return gHelpFile.empty() ? platform::findDataFile("korvan.hlp") : gHelpFile; }

// Runs a list box until Enter or Escape; events meant for nothing in the box are dropped.
int runList(CListBox& list, CEventContext& context) {
  for (;;) {
    list.run();
    if (list.result == rcAccept) return list.currentIndex();
    // An empty list ends like Escape, since there is no line to choose.
    if (list.result == rcCancel || list.result == rcEmpty) return kNoValue;
    Event dropped;
    if (context.eventPending()) context.getEvent(dropped);
  }
}

}  // namespace

// Null goes back to the default file.
void setHelpFilePath(const char* path) { gHelpFile = path ? path : ""; }

int valueList(const char* topic) {
  CProfile help(helpFile().c_str());
  if (!help.selectSection(topic)) {
    char text[128];
    std::snprintf(text, sizeof text, "Unable to find %s in KORVAN.HLP!", topic);
    msgBox(text, " List of Values ", mbOk);
    return kNoValue;
  }
  CEventContext context(CEventContext::kModal);
  CWindow window;
  window.setTitle(std::string(" ") + topic + " ");
  CListBox list(10010, 4, 6, 80, 26);
  // Lines are added in file order, so the index returned is the line's position in the section.
  std::string line;
  while (help.nextLine(line)) list.addLine(line.c_str());
  if (window.open(3, 5, 85, 32) != 1) return kNoValue;
  list.draw();
  return runList(list, context);
}

int32_t decimalInputBox(const char* prompt, int32_t start, bool* cancelled) {
  const int promptLength = int(std::strlen(prompt));
  CEventContext context(CEventContext::kModal);
  CWindow window;
  if (window.open(30, 16, 43 + promptLength, 20) != 1) {
    // A window that fails to open counts as cancelled, so the caller does not take kNoValue for a
    // typed number.
    if (cancelled) *cancelled = true;
    return kNoValue;
  }
  writeText(33, 18, colorTable[clWindowBody], prompt, -1);
  char text[8] = "";
  // The remainder keeps at most six digits, which with a minus sign and the terminator just fill
  // the 8 bytes: -1234567 becomes "-234567".
  if (start != 0) std::snprintf(text, sizeof text, "%d", int(start % 1000000));
  CInputLine input(10010);
  input.x = 33 + promptLength;
  input.y = 18;
  input.width = 8;
  input.maxLength = 7;
  input.text = text;
  input.draw();
  for (;;) {
    input.run();
    if (input.result == rcAccept || input.result == rcCancel) break;
    Event dropped;
    if (context.eventPending()) context.getEvent(dropped);
  }
  // Written on accept too, so the caller need not preset it.
  if (cancelled) *cancelled = input.result == rcCancel;
  if (input.result == rcCancel) return kNoValue;
  return int32_t(std::strtol(text, nullptr, 10));
}
