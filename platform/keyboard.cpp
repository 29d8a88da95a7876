/*
 * Queues typed keys in a ring and works out the BIOS code that a named key or a character gives
 * with its modifiers. Two running totals, keys pushed and keys read, tie the ring to the list of
 * key releases: a release keeps the pushed total of its moment, and deliverKeyReleases hands it on
 * once the read total has reached that number. Popping also records the key and its position's
 * character, which noteKeyByPosition consults.
 */
#include "platform/keyboard.h"

#include <vector>

#include "platform/console_font.h"

namespace platform {

namespace {

// One slot more than the queue holds stays unused, so that equal indices mean an empty ring and
// never a full one.
uint16_t gQueue[kKeyQueueSize + 1];
uint8_t gByPosition[kKeyQueueSize + 1];
uint16_t gLastCode = 0;
// Neither total is ever set back; their difference is the number of keys still queued.
uint64_t gPushed = 0, gPopped = 0;  // keys ever pushed and read (or cleared)
uint8_t gLastByPosition = 0;
int gHead = 0;
int gTail = 0;

int nextIndex(int i) { return (i + 1) % (kKeyQueueSize + 1); }

}  // namespace

bool keyQueuePush(uint16_t code, uint8_t byPosition) {
  // A refused key leaves the pushed total alone too, so no release waits for a key that never got
  // in.
  if (keyQueueFull()) return false;
  gQueue[gTail] = code;
  gByPosition[gTail] = byPosition;
  ++gPushed;
  gTail = nextIndex(gTail);
  return true;
}

bool keyQueueFull() { return nextIndex(gTail) == gHead; }
bool keyQueueEmpty() { return gHead == gTail; }

uint16_t keyQueuePop() {
  // An empty pop leaves the record of the key read last as it was.
  if (keyQueueEmpty()) return 0;
  uint16_t code = gQueue[gHead];
  gLastCode = code;
  gLastByPosition = gByPosition[gHead];
  ++gPopped;
  gHead = nextIndex(gHead);
  return code;
}

void keyQueueClear() {
  gHead = gTail = 0;
  // Cleared keys count as read. Otherwise gPopped would lag for good and later releases would wait
  // for keys typed after them.
  gPopped = gPushed;
  gLastCode = 0;
  gLastByPosition = 0;
}

namespace {
KeyReleaseHandler gReleaseHandler = nullptr;
bool gReleasesWanted = false;
// A release waits until every key queued before it has been read, so that the program has seen
// the press it ends.
struct PendingRelease {
  uint16_t code;
  uint8_t byPosition;
  uint64_t after;  // keys pushed before it
};
std::vector<PendingRelease> gReleases;
}  // namespace

void setKeyReleasesWanted(bool wanted) { gReleasesWanted = wanted; }
bool keyReleasesWanted() { return gReleasesWanted; }

void setKeyReleaseHandler(KeyReleaseHandler handler) { gReleaseHandler = handler; }

void keyReleased(uint16_t code, uint8_t byPosition) {
  if (!gReleaseHandler) return;
  // Keeps at most 30 releases while no keys are read; the oldest is dropped first.
  if (gReleases.size() >= size_t(kKeyQueueSize) * 2) gReleases.erase(gReleases.begin());
  gReleases.push_back({code, byPosition, gPushed});
}

void deliverKeyReleases() {
  // gPushed only grows, so the list is in order of `after` and the due releases stand at its
  // front: with 3 keys read, those marked 3 go and one marked 4 waits.
  size_t n = 0;
  while (n < gReleases.size() && gReleases[n].after <= gPopped) ++n;
  if (n == 0) return;
  // The due releases leave the list before the handler runs, since a handler that adds releases
  // would otherwise change the vector being walked.
  const std::vector<PendingRelease> due(gReleases.begin(), gReleases.begin() + long(n));
  gReleases.erase(gReleases.begin(), gReleases.begin() + long(n));
  for (const PendingRelease& r : due)
    if (gReleaseHandler) gReleaseHandler(r.code, r.byPosition);
}

uint16_t noteKeyByPosition(uint16_t key) {
  // A key posted again by the program carries no position: only the one read last does.
  return gLastByPosition && key == gLastCode ? gLastByPosition : key;
}

uint16_t altLetterCode(char upperLetter) {
  // The two tables run in parallel: Z is at index 5, where the scan code is 0x15, so the result is
  // 0x1500.
  static const char kLetters[] = "QWERTZUIOPASDFGHJKLYXCVBNM";
  static const uint8_t kScans[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                                   0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25,
                                   0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
  for (int i = 0; i < 26; ++i)
    if (kLetters[i] == upperLetter) return uint16_t(kScans[i] << 8);
  return 0;
}

uint16_t altDigitCode(char digit) {
  if (digit >= '1' && digit <= '9') return uint16_t((0x78 + digit - '1') << 8);
  if (digit == '0') return 0x8100;
  return 0;
}

uint16_t biosCodeOf(NamedKey k, KeyModifiers m) {
  using namespace key;
  // Each row: plain, shift, ctrl, alt.
  struct Row {
    NamedKey k;
    uint16_t plain, shift, ctrl, alt;
  };
  static const Row kRows[] = {
      {NamedKey::enter, kEnter, kEnter, 10, kAltEnter},
      {NamedKey::escape, kEscape, kEscape, kEscape, kAltEscape},
      {NamedKey::tab, kTab, kShiftTab, kCtrlTab, kAltTab},
      {NamedKey::backspace, kBackspace, kBackspace, 127, kAltBackspace},
      {NamedKey::up, kUp, kUp, kCtrlUp, kAltUp},
      {NamedKey::down, kDown, kDown, kCtrlDown, kAltDown},
      {NamedKey::left, kLeft, kLeft, kCtrlLeft, kAltLeft},
      {NamedKey::right, kRight, kRight, kCtrlRight, kAltRight},
      {NamedKey::home, kHome, kHome, kCtrlHome, kAltHome},
      {NamedKey::end, kEnd, kEnd, kCtrlEnd, kAltEnd},
      {NamedKey::pageUp, kPgUp, kPgUp, kCtrlPgUp, kAltPgUp},
      {NamedKey::pageDown, kPgDn, kPgDn, kCtrlPgDn, kAltPgDn},
      {NamedKey::insert, kIns, kIns, kCtrlIns, kAltIns},
      {NamedKey::del, kDel, kDel, kCtrlDel, kAltDel},
      {NamedKey::f11, kF11, 0x8700, 0x8900, 0x8B00},
      {NamedKey::f12, kF12, 0x8800, 0x8A00, 0x8C00},
  };
  if (k >= NamedKey::f1 && k <= NamedKey::f10) {
    int n = int(k) - int(NamedKey::f1);
    // Alt wins over Ctrl and Ctrl over Shift, as in the table lookup below. Shift-F3 has n = 2, so
    // 0x54 + 2 gives 0x5600.
    uint16_t base = m.alt ? 0x68 : m.ctrl ? 0x5E : m.shift ? 0x54 : 0x3B;
    return uint16_t((base + n) << 8);
  }
  for (const Row& r : kRows)
    if (r.k == k) return m.alt ? r.alt : m.ctrl ? r.ctrl : m.shift ? r.shift : r.plain;
  return 0;
}

uint16_t biosCodeOfCharacter(uint32_t unicode, KeyModifiers m) {
  if (m.alt) {
    if (unicode >= 'a' && unicode <= 'z') return altLetterCode(char(unicode - 32));
    if (unicode >= 'A' && unicode <= 'Z') return altLetterCode(char(unicode));
    if (unicode >= '0' && unicode <= '9') return altDigitCode(char(unicode));
    if (unicode == '-') return key::kAltMinus;
    if (unicode == '=') return key::kAltEquals;
    if (unicode == '`' || unicode == '^') return key::kAltTab;  // Alt-Tab, which desktops take
    return 0;
  }
  if (m.ctrl) {
    if (unicode >= 'a' && unicode <= 'z') return uint16_t(unicode - 'a' + 1);
    if (unicode >= 'A' && unicode <= 'Z') return uint16_t(unicode - 'A' + 1);
    switch (unicode) {
      case '[': return 27;
      case '\\': return 28;
      case ']': return 29;
      case '6': case '^': return 30;
      case '-': case '_': return 31;
      case '2': case '@': return 0x0300;  // Ctrl-@ is scan code 3 with ASCII 0
      case ' ': return ' ';
      default: return 0;
    }
  }
  if (unicode >= 32 && unicode < 127) return uint16_t(unicode);
  // Characters past ASCII become code page 437 codes; a result below 128 counts as no key.
  int code = unicodeToCp437(unicode);
  return code >= 128 ? uint16_t(code) : 0;
}

}  // namespace platform
