// The help topics against the program: every key a topic lists in its key column is one the
// screen it describes takes, the menus are listed as the menu bar holds them, the note keys are
// the default note keys, the play screen's buttons are where the help says, and the arpeggio's
// example plays the chord the help says it plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "config/options.h"
#include "editors/editing_screen.h"
#include "editors/editor_keys.h"
#include "editors/editor_state.h"
#include "editors/pattern_editor.h"
#include "editors/sequence_editor.h"
#include "editors/track_editor.h"
#include "editors/value_list.h"
#include "platform/front_end.h"
#include "shell/main_loop.h"
#include "shell/main_menu.h"
#include "shell/play_screen.h"
#include "tests/shell/play_screen_fixture.h"
#include "ui/classlib/profile.h"
#include "ui/menu.h"

using namespace editkey;

namespace {

const std::string kHelpFile = std::string(KORVAN_SOURCE_DIR) + "/data/korvan.hlp";

std::vector<std::string> topicLines(const char* topic) {
  CProfile help(kHelpFile.c_str());
  std::vector<std::string> lines;
  if (!help.selectSection(topic)) return lines;
  std::string line;
  while (help.nextLine(line)) lines.push_back(line);
  return lines;
}

std::optional<uint16_t> namedKey(const std::string& name) {
  struct Named {
    const char* name;
    uint16_t code;
  };
  static const Named kNames[] = {
      {"Up", kUp}, {"Down", kDown}, {"Left", kLeft}, {"Right", kRight}, {"PgUp", kPgUp}, {"PgDn", kPgDn},
      {"Home", kHome}, {"End", kEnd}, {"Ins", kIns}, {"Del", kDel}, {"Enter", kEnter}, {"Esc", kEscape},
      {"Tab", kTab}, {"Backspace", kBackspace}, {"Space", ' '}, {"F11", kF11}, {"F12", kF12},
      {"Shift+Tab", kShiftTab}, {"Alt+Tab", kAltTab}, {"Alt+Backspace", kAltBackspace},
      {"Ctrl+Up", kCtrlUp}, {"Ctrl+Down", kCtrlDown}, {"Ctrl+Left", kCtrlLeft}, {"Ctrl+Right", kCtrlRight},
      {"Ctrl+Home", kCtrlHome}, {"Ctrl+End", kCtrlEnd}, {"Ctrl+PgUp", kCtrlPgUp}, {"Ctrl+PgDn", kCtrlPgDn},
      {"Ctrl+Ins", kCtrlIns}, {"Ctrl+Del", kCtrlDel},
  };
  for (const Named& n : kNames)
    if (name == n.name) return n.code;
  std::smatch m;
  static const std::regex function("(Shift\\+)?F([1-9]|10)");
  if (std::regex_match(name, m, function)) {
    const int n = std::stoi(m[2]);
    return m[1].matched ? shiftF(n) : fKey(n);
  }
  if (name.size() == 6 && name.rfind("Ctrl+", 0) == 0 && std::isupper(uint8_t(name[5]))) return ctrl(name[5]);
  if (name.size() == 5 && name.rfind("Alt+", 0) == 0) {
    if (name[4] >= '1' && name[4] <= '8') return altDigit(name[4] - '0');
    if (std::isupper(uint8_t(name[4]))) return platform::altLetterCode(name[4]);
  }
  if (name.size() == 1 && std::isgraph(uint8_t(name[0]))) return uint8_t(name[0]);
  return std::nullopt;
}

// The keys of one entry of a key column: "Ctrl+B", "0...9", "Shift+F1...Shift+F8",
// "Alt+N/I/V/E/P", "Ctrl+Left/Right", "*" or "/".
std::optional<std::vector<uint16_t>> entryKeys(const std::string& entry) {
  std::vector<uint16_t> keys;
  if (size_t dots = entry.find("..."); dots != std::string::npos && dots > 0) {
    std::optional<uint16_t> first = namedKey(entry.substr(0, dots)), last = namedKey(entry.substr(dots + 3));
    if (!first || !last || *last < *first) return std::nullopt;
    // Ranges run over digits, letters and function keys, whose codes step by 1 or by 0x100.
    const int stride = (*first & 0xFF) ? 1 : 0x100;
    for (int k = *first; k <= *last; k += stride) keys.push_back(uint16_t(k));
    return keys;
  }
  size_t plus = entry.rfind('+');
  size_t slash = entry.find('/', plus == std::string::npos ? 0 : plus);
  if (plus != std::string::npos && plus + 1 < entry.size() && slash != std::string::npos) {
    const std::string prefix = entry.substr(0, plus + 1);
    size_t from = plus + 1;
    for (;;) {
      size_t to = entry.find('/', from);
      std::optional<uint16_t> k = namedKey(prefix + entry.substr(from, to - from));
      if (!k) return std::nullopt;
      keys.push_back(*k);
      if (to == std::string::npos) break;
      from = to + 1;
    }
    return keys;
  }
  if (std::optional<uint16_t> k = namedKey(entry)) return std::vector<uint16_t>{*k};
  return std::nullopt;
}

struct KeyLine {
  std::string line;
  std::vector<uint16_t> keys;
};

// The lines laid out as a key column (21 characters) and its meaning. A line whose first 21
// characters do not read as keys is text, unless it is laid out as a table (blanks up to the
// meaning's column): that is a key list the program cannot read, and fails.
std::vector<KeyLine> keyLines(const char* topic) {
  std::vector<KeyLine> found;
  for (const std::string& line : topicLines(topic)) {
    if (line.size() <= 21 || line[20] != ' ' || line[21] == ' ' || line.rfind("---", 0) == 0) continue;
    std::string column = line.substr(0, 21);
    if (column.find_first_not_of(' ') == std::string::npos) continue;  // the meaning goes on
    column.erase(column.find_last_not_of(' ') + 1);
    KeyLine k{line, {}};
    bool readable = true;
    for (size_t from = 0; readable && from < column.size();) {
      size_t to = column.find(", ", from);
      std::optional<std::vector<uint16_t>> keys = entryKeys(column.substr(from, to - from));
      if (!keys) readable = false;
      else k.keys.insert(k.keys.end(), keys->begin(), keys->end());
      from = to == std::string::npos ? column.size() : to + 2;
    }
    if (readable) found.push_back(k);
    else EXPECT_NE(line[19], ' ') << topic << ": keys that are no keys: " << line;
  }
  return found;
}

// Whenever a dialog that a key opened waits, Esc closes it.
void pressEscape(void*) {
  static int pressed = 0;
  ASSERT_LT(++pressed, 1000) << "a dialog that Esc does not close";
  platform::keyQueuePush(kEscape);
}

class HelpTopics : public PlayScreenFixture {
 protected:
  void SetUp() override {
    PlayScreenFixture::SetUp();
    buildSong(4, 2, {0, 1});
    setSample(1, flat(2000, 40), 0, 2000);
    setHelpFilePath(kHelpFile.c_str());
  }
  void TearDown() override {
    setHelpFilePath("");
    PlayScreenFixture::TearDown();
  }
  // Whether the editing screen, with `editor` active and the cursor in `column`, takes the key:
  // by its editor's table, else by trying it (what a key opens is closed with Esc).
  bool editingScreenTakes(int editor, int column, uint16_t key, const std::vector<uint16_t>& table) {
    for (uint16_t k : table)
      if (k == key) return true;
    EditorState s;
    s.activeEditor = editor;
    s.column = column;
    s.row = 8;
    platform::headlessSetIdleHandler(&pressEscape, nullptr);
    bool unknown = false;
    dispatchEditorKey(s, key, &unknown);
    platform::headlessSetIdleHandler(&uitest::idle, nullptr);
    platform::keyQueueClear();
    return !unknown;
  }
};

TEST_F(HelpTopics, EveryKeyATopicListsIsBound) {
  const std::vector<uint16_t> track = trackEditorKeyTables()[0];
  struct Topic {
    const char* name;
    int editor;  // -1: the play screen
    int column;
    std::vector<uint16_t> table;
    size_t lines;  // at least as many key lines are read, so that a layout change cannot hide them
  } topics[] = {
      {"Play Screen", -1, 0, playScreenKeys(), 6},
      {"Sequence Editor", kSequenceEditor, 0, sequenceEditorKeys(), 12},
      {"Pattern Editor", kPatternEditor, 0, patternEditorKeys(), 10},
      {"Track Editor", kTrackEditor, kNoteColumn, track, 30},
      {"Blocks", kTrackEditor, kNoteColumn, track, 14},
      {"Note", kTrackEditor, kNoteColumn, track, 4},
      {"Instrument", kTrackEditor, kInstrumentColumn, track, 8},
      {"Volume", kTrackEditor, kVolumeColumn, track, 8},
      {"Parameter", kTrackEditor, kParameterColumn, track, 6},
  };
  for (const Topic& t : topics) {
    std::vector<KeyLine> lines = keyLines(t.name);
    EXPECT_GE(lines.size(), t.lines) << t.name;
    for (const KeyLine& l : lines)
      for (uint16_t k : l.keys) {
        const bool bound = t.editor < 0 ? std::count(t.table.begin(), t.table.end(), k) > 0
                                        : editingScreenTakes(t.editor, t.column, k, t.table);
        EXPECT_TRUE(bound) << t.name << ": key " << std::hex << k << " of \"" << l.line << "\"";
      }
  }
}

// Each menu's items in the order of the menu, by their labels without the hot-key marks.
TEST_F(HelpTopics, TheMenusTopicListsEveryMenuItemInOrder) {
  std::map<std::string, std::vector<std::string>> listed;
  std::string menu;
  for (const std::string& line : topicLines("Menus")) {
    if (line.rfind("--- ", 0) == 0) {
      menu = line.substr(4, line.find(" ---", 4) - 4);
    } else if (!menu.empty() && line.size() > 21 && line[0] != ' ' && line[19] == ' ' && line[20] == ' ') {
      listed[menu].push_back(line.substr(0, line.find("  ")));
    }
  }
  const std::pair<const char*, int> menus[] = {
      {"File", mtFile}, {"Song", mtSong}, {"Instrument", mtInstrument}, {"Options", mtOptions}, {"Info", mtInfo}};
  for (const auto& [name, title] : menus) {
    std::vector<std::string> items;
    const CPullDown& pullDown = mainPullDown(title);
    for (int i = 0; i < pullDown.count; ++i) {
      std::string label = pullDown.items[i].label;
      std::erase(label, '~');
      if (!label.empty()) items.push_back(label);
    }
    EXPECT_EQ(listed[name], items) << name;
  }
}

TEST_F(HelpTopics, TheNoteKeysAreTheDefaultOnes) {
  const std::string keys = config::defaultOptions(config::OptionsProgram::tracker).NoteInputString;
  std::vector<std::string> rows;
  for (const std::string& line : topicLines("Note"))
    if (line.size() > 24 && line[1] == ' ' && line[3] == ' ' && line.find("C C# D") != std::string::npos) {
      std::string row;
      for (size_t i = 0; i < 24; i += 2) row += line[i];
      rows.push_back(row);
    }
  ASSERT_EQ(rows.size(), 3u);
  for (size_t octave = 0; octave < 3; ++octave) EXPECT_EQ(rows[octave], keys.substr(octave * 12, 12)) << octave;
}

// Where the help puts the play screen's buttons is where the play screen draws them.
TEST_F(HelpTopics, ThePlayScreenButtonsAreWhereTheHelpSaysTheyAre) {
  std::string text;
  for (const std::string& l : topicLines("Play Screen")) text += l + " ";
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex("buttons at the (top|bottom)"))) << text;
  restartSong();
  static int buttonRow;
  buttonRow = -1;
  uitest::then([] {
    for (int y = 0; y < 34 && buttonRow < 0; ++y)
      if (uitest::textAt(36, y, 4).find('\xAE') != std::string::npos) buttonRow = y;
    uitest::key(kEscape);
  });
  dispatchCommand(cmContinue);
  ASSERT_GE(buttonRow, 0) << "no previous-pattern button";
  EXPECT_EQ(m[1] == "bottom", buttonRow >= 17) << "row " << buttonRow;
}

// The example in the arpeggio's line, played: the note, then the two steps it names.
TEST_F(HelpTopics, TheArpeggioExamplePlaysWhatItSays) {
  std::string line;
  for (const std::string& l : topicLines("Effects"))
    if (l.rfind("A ", 0) == 0) line = l;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(line, m, std::regex("\\(([0-9A-F]{4}):? \\+(\\d+),? \\+(\\d+)\\)"))) << line;
  const int parameter = std::stoi(m[1], nullptr, 16), first = std::stoi(m[2]), second = std::stoi(m[3]);
  put(0, 0, 0, 49, 1, 0, 1, parameter);
  restartSong();
  const int semitones[3] = {0, first, second};
  for (int tick = 0; tick < 3; ++tick) {
    runTicks(1);
    EXPECT_EQ(mixVoices[0].step, pitchStep(6144 + semitones[tick] * 128, 8288)) << line << ", tick " << tick;
  }
}

}  // namespace
