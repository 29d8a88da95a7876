#include "platform/key_layouts.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/process.h"

namespace platform {

namespace {

// The typing keys row by row, left to right, as USB HID usage codes: the digit row from the key
// left of 1, the three letter rows, the bottom row from the key left of the bottom-left letter
// (which only keyboards with the longer left Shift have) to the key left of the right Shift.
constexpr uint8_t kPositions[] = {
    0x35, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x2D, 0x2E,  // ` 1 .. 0 - =
    0x14, 0x1A, 0x08, 0x15, 0x17, 0x1C, 0x18, 0x0C, 0x12, 0x13, 0x2F, 0x30,        // q .. p [ ]
    0x04, 0x16, 0x07, 0x09, 0x0A, 0x0B, 0x0D, 0x0E, 0x0F, 0x33, 0x34, 0x31,        // a .. l ; ' \ .
    0x64, 0x1D, 0x1B, 0x06, 0x19, 0x05, 0x11, 0x10, 0x36, 0x37, 0x38,              // < z .. m , . /
};
constexpr int kKeys = sizeof kPositions;

// What each position types, in code page 437, without and with Shift; 0 for a dead key. The
// strings are split where an escape would swallow the character after it.
struct LayoutTable {
  const char* plain;
  const char* shifted;
};

const LayoutTable kQwertz = {
    "^1234567890\xE1\0"  "qwertzuiop\x81+"  "asdfghjkl\x94\x84#"  "<yxcvbnm,.-",
    "\xF8!\"\x15$%&/()=?`"  "QWERTZUIOP\x9A*"  "ASDFGHJKL\x99\x8E'"  ">YXCVBNM;:_",
};
const LayoutTable kQwerty = {
    "`1234567890-="  "qwertyuiop[]"  "asdfghjkl;'\\"  "\\zxcvbnm,./",
    "~!@#$%^&*()_+"  "QWERTYUIOP{}"  "ASDFGHJKL:\"|"  "|ZXCVBNM<>?",
};
const LayoutTable kAzerty = {
    "\xFD&\x82\"'(-\x8A_\x87\x85)="  "azertyuiop^$"  "qsdfghjklm\x97*"  "<wxcvbn,;:!",
    "\0" "1234567890\xF8+"  "AZERTYUIOP\0\x9C"  "QSDFGHJKLM%\xE6"  ">WXCVBN?./\x15",
};

const LayoutTable& tableOf(KeyboardLayout layout) {
  switch (layout) {
    case KeyboardLayout::qwertz: return kQwertz;
    case KeyboardLayout::azerty: return kAzerty;
    default: return kQwerty;
  }
}

int indexOf(int scancode) {
  for (int i = 0; i < kKeys; ++i)
    if (kPositions[i] == scancode) return i;
  return -1;
}

bool gByPosition = false;
KeyboardLayout gPositionLayout = KeyboardLayout::qwertz;

std::string trimmed(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (std::isspace(uint8_t(s[a])) || s[a] == '"' || s[a] == '\'')) ++a;
  while (b > a && (std::isspace(uint8_t(s[b - 1])) || s[b - 1] == '"' || s[b - 1] == '\'')) --b;
  return std::string(s.substr(a, b - a));
}

std::optional<KeyboardLayout> layoutOfText(const std::string& text) {
  return layoutOfXkbName(xkbNameInText(text));
}

std::optional<KeyboardLayout> askProgram(const std::vector<std::string>& argv) {
  std::string output;
  SpawnOptions options;
  options.output = &output;
  int exitCode = 0;
  if (spawnAndWait(argv, exitCode, options) != 0 || exitCode != 0) return std::nullopt;
  return layoutOfText(output);
}

}  // namespace

uint8_t layoutCharacter(KeyboardLayout layout, int scancode, bool shift) {
  const int i = indexOf(scancode);
  if (i < 0) return 0;
  const LayoutTable& t = tableOf(layout);
  return uint8_t((shift ? t.shifted : t.plain)[i]);
}

bool layoutPosition(KeyboardLayout layout, uint8_t c, int& scancode, bool& shift) {
  if (c == 0) return false;
  const LayoutTable& t = tableOf(layout);
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < kKeys; ++i)
      if (uint8_t((s ? t.shifted : t.plain)[i]) == c) {
        scancode = kPositions[i];
        shift = s == 1;
        return true;
      }
  return false;
}

std::string translateForLayout(std::string_view text, KeyboardLayout from, KeyboardLayout to) {
  std::string out(text);
  for (char& c : out) {
    int scancode = 0;
    bool shift = false;
    if (!layoutPosition(from, uint8_t(c), scancode, shift)) continue;
    if (uint8_t there = layoutCharacter(to, scancode, shift)) c = char(there);
  }
  return out;
}

std::optional<KeyboardLayout> layoutOfXkbName(std::string_view name) {
  std::string first = trimmed(name.substr(0, name.find(',')));
  for (char& c : first) c = char(std::tolower(uint8_t(c)));
  if (first.empty()) return std::nullopt;
  // German-speaking countries and their central European neighbours put Z where US puts Y.
  for (const char* qwertz : {"de", "at", "ch", "cz", "sk", "hu", "si", "hr", "rs", "ba", "li", "lu"})
    if (first == qwertz) return KeyboardLayout::qwertz;
  for (const char* azerty : {"fr", "be"})
    if (first == azerty) return KeyboardLayout::azerty;
  return KeyboardLayout::qwerty;
}

std::string xkbNameInText(std::string_view text) {
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::string_view l = line;
    for (std::string_view label : {std::string_view("X11 Layout:"), std::string_view("layout:"),
                                   std::string_view("XKBLAYOUT=")}) {
      size_t at = l.find(label);
      if (at == std::string_view::npos) continue;
      // Only at the start of the line, after blanks.
      if (!trimmed(l.substr(0, at)).empty()) continue;
      std::string value = trimmed(l.substr(at + label.size()));
      if (!value.empty() && value != "n/a") return value;
    }
  }
  return "";
}

std::optional<KeyboardLayout> systemKeyboardLayout() {
  // The file is cheap to read; the programs are asked only when it says nothing.
  std::ifstream file("/etc/default/keyboard");
  if (file) {
    std::stringstream text;
    text << file.rdbuf();
    if (auto layout = layoutOfText(text.str())) return layout;
  }
  if (auto layout = askProgram({"localectl", "status"})) return layout;
  const char* display = std::getenv("DISPLAY");
  if (display && *display) return askProgram({"setxkbmap", "-query"});
  return std::nullopt;
}

void setNoteKeysByPosition(bool on, KeyboardLayout layout) {
  gByPosition = on;
  gPositionLayout = layout;
}

bool noteKeysByPosition(KeyboardLayout& layout) {
  layout = gPositionLayout;
  return gByPosition;
}

}  // namespace platform
