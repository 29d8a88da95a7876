/*
 * Answers four menu commands, three with a message box and one with a menu of topics from the help
 * file. registerInfoCommands hooks a single handler to the four identifiers, and that handler
 * picks the command. The memory report passes start-up and current figures through
 * memoryReportText, which scales each with scaleMemoryValue. The help path is the only state kept
 * here, and it is looked up again on each read of the topics.
 */
#include "shell/info_commands.h"

#include <cstdio>
#include <string>
#include <vector>

#include "editors/value_list.h"
#include "engine/model/flat_heap.h"
#include "engine/model/song.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "shell/main_loop.h"
#include "shell/main_menu.h"
#include "shell/song_info.h"
#include "shell/startup.h"
#include "ui/classlib/profile.h"
#include "ui/file_path.h"
#include "ui/menu.h"
#include "ui/message_box.h"

namespace {

std::string gHelpFile;

// An empty gHelpFile means the default lookup, so setting an empty path brings korvan.hlp back.
std::string helpFile() { return gHelpFile.empty() ? platform::findDataFile("korvan.hlp") : gHelpFile; }

// The entry lines of the help file's [Help] section, in file order.
bool helpTopics(std::vector<std::string>& topics) {
  // Cleared first because helpTopicsCommand fills the same vector twice; otherwise the second read
  // would append to the first.
  topics.clear();
  CProfile help(helpFile().c_str());
  // False means the section was not found. A section without entries still gives true, with an
  // empty list.
  if (!help.selectSection("Help")) return false;
  std::string line;
  while (help.nextKey(line)) topics.push_back(line);
  return true;
}

void onCommand(int id) {
  switch (id) {
    case cmSongInfo: songInformationCommand(); break;
    case cmMemory: memoryReportCommand(); break;
    case cmAbout: aboutCommand(); break;
    case cmHelp: helpTopicsCommand(); break;
    default: break;
  }
}

}  // namespace

void setHelpTopicsFile(const std::string& path) { gHelpFile = path; }

// Divides by 1024, dropping the remainder, until at most four digits are left or G is reached:
// 9999 stays 9999 ' ', 10000 becomes 9 'K' and 640000 becomes 625 'K'. A negative value skips the
// loop and is shown in bytes.
void scaleMemoryValue(int64_t bytes, long& shown, char& unit) {
  static const char kUnits[] = " KMG";
  int u = 0;
  while (bytes > 9999 && u < 3) {
    bytes >>= 10;
    ++u;
  }
  shown = static_cast<long>(bytes);
  unit = kUnits[u];
}

std::string memoryReportText(uint32_t startBase, uint32_t startXms, uint32_t nowBase, uint32_t nowXms) {
  // Widened to 64 bits before the arithmetic: memory use is negative when more is free now than at
  // start-up, and the sum of two 32-bit figures can pass 32 bits.
  const int64_t values[6] = {
      int64_t(startBase) - nowBase, int64_t(startXms) - nowXms,
      int64_t(startBase) + startXms - nowBase - nowXms, nowBase, nowXms, int64_t(nowBase) + nowXms};
  long shown[6];
  char unit[6];
  for (int i = 0; i < 6; ++i) scaleMemoryValue(values[i], shown[i], unit[i]);
  const std::string line(27, '\xC4');
  char text[512];
  std::snprintf(text, sizeof text,
                " Base memory used:  %5ld %cB \n XMS memory used:   %5ld %cB \n %s\n"
                " Total memory used: %5ld %cB \n\n Free base memory:  %5ld %cB \n"
                " Free XMS memory:   %5ld %cB \n %s\n Total free memory: %5ld %cB",
                shown[0], unit[0], shown[1], unit[1], line.c_str(), shown[2], unit[2], shown[3], unit[3],
                shown[4], unit[4], line.c_str(), shown[5], unit[5]);
  return text;
}

void songInformationCommand() {
  msgBox(songInformationText(fileNameGlyphs(songFileName)).c_str(), " Song Information ", mbOk, 10, 10);
}

void memoryReportCommand() {
  uint32_t nowXms = 0;
  if (!heapLargestFree(nowXms)) nowXms = 0;  // a damaged chain reports nothing free
  std::string text =
      memoryReportText(startupFreeConventional, startupLargestExtended, platform::poolLargestFree(), nowXms);
  msgBox(text.c_str(), " Memory Report ", mbOk, 10, 10);
}

void aboutCommand() {
  msgBox("Korvan386 Music Tracker\n\n"
         "A tracker for sample-based music in up to 16 channels: songs of\n"
         "shared tracks, every classic effect, MOD, S3M, STM, MTM, 669, OKT\n"
         "and MED read, KVS and S3M written.\n\n"
         "Rebuilt from the DOS original to run in a window or a terminal.\n\n"
         "Thanks to everyone who composes with it, reports its bugs and\n"
         "sends the ideas that make the next release better.",
         " About Korvan ", mbOk, 10, 10);
}

void helpTopicsCommand() {
  std::vector<std::string> topics;
  if (!helpTopics(topics)) {
    msgBox("No [Help] found in KORVAN.HLP!", " Help Topics ", mbOk, 10, 10);
    return;
  }
  CPullDown menu(1950);
  menu.x = 35;
  menu.y = 1;
  // Item identifiers are the topic's index plus one, which leaves values below 1 to mean that
  // nothing was chosen. Topics beyond kMaxItems are left out of the menu.
  for (size_t i = 0; i < topics.size() && i < CPullDown::kMaxItems; ++i)
    menu.addItem(int(i) + 1, topics[i].c_str());
  int chosen = menu.run();
  menu.hide();
  if (chosen < 1) return;
  // The section is read again up to the chosen entry, as the file may have changed meanwhile.
  if (!helpTopics(topics) || size_t(chosen) > topics.size()) return;
  valueList(topics[size_t(chosen) - 1].c_str());
}

void registerInfoCommands() {
  // An identifier listed here also needs its case in onCommand, or choosing it does nothing.
  for (int id : {cmSongInfo, cmMemory, cmAbout, cmHelp}) setCommandHandler(id, onCommand);
}
