#pragma once
// Terminal input as BIOS key codes and mouse reports. The terminal front end feeds every byte it
// reads to a TerminalInput; the tests feed escape strings to one and read the codes back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct TerminalMouseReport {
  int column = 0;  // cells from 0
  int row = 0;
  unsigned buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle: the state after the report
  int wheel = 0;         // a wheel notch: -1 up, 1 down (the buttons are unchanged); 0 none
  bool shift = false;    // Shift was held (reported by the terminal with the wheel)
};

// What one piece of input became: a key code, a mouse report, or the Scroll Lock toggle.
// With the kitty keyboard protocol a key's release comes as well (`keyRelease`, with the code its
// press gave), and the reply to the protocol's query says the terminal speaks it.
struct TerminalInputItem {
  enum Kind { keyCode, mouseReport, scrollLockToggle, keyRelease, kittyReply, attributesReply } kind = keyCode;
  uint16_t code = 0;
  TerminalMouseReport mouse;
};

class TerminalInput {
 public:
  // `term` names the terminal type for the key tables (TERM); nullptr means "xterm".
  explicit TerminalInput(const char* term);
  ~TerminalInput();
  TerminalInput(const TerminalInput&) = delete;
  TerminalInput& operator=(const TerminalInput&) = delete;
  bool ready() const { return termkey_ != nullptr; }
  // Whether the key decoder library (libtermkey, loaded on first use) is there at all; without
  // it no TerminalInput is ever ready.
  static bool decoderAvailable();

  // Takes bytes read from the terminal. SGR mouse reports are taken out here; the rest goes to
  // the key decoder.
  void feed(const char* bytes, size_t length);
  // Wheel notches (SGR buttons 64 and 65) become mouse reports with `wheel` set once asked for;
  // until then they are dropped, as for a reader that knows nothing of a wheel.
  void reportWheel(bool on) { reportWheel_ = on; }
  // Appends what is complete. A lone Esc stays pending until `flushPending` says the wait for
  // the rest of a sequence is over.
  void take(std::vector<TerminalInputItem>& out, bool flushPending = false);
  // How long to wait for the rest of a sequence, in milliseconds.
  int pendingWait() const;
  bool hasPending() const { return pending_ || !buffer_.empty(); }

  // The kitty keyboard protocol, asked for with kKittyKeysOn: every key comes as an escape
  // sequence with its event type (press, repeat, release) and the text it types. The replies to
  // kKittyQuery are taken out of the input and reported while `expectReplies` is on.
  void setKittyKeys(bool on) { kitty_ = on; }
  void expectReplies(bool on) { expectReplies_ = on; }

 private:
  // One CSI sequence of the kitty protocol or a reply, at buffer_[i] (ESC [), complete up to and
  // with buffer_[end]; false when it is none of those and goes to the key decoder as it is.
  bool takeKitty(size_t i, size_t end, std::vector<TerminalInputItem>& out, std::string& rest);
  void kittyKey(const std::string& parameters, std::vector<TerminalInputItem>& out);
  void drainKeys(std::vector<TerminalInputItem>& out, bool flushPending);
  void decodeMouse(const std::string& parameters, char final, std::vector<TerminalInputItem>& out);
  void* termkey_;
  std::string buffer_;  // bytes not yet split into mouse reports and the rest
  unsigned buttons_ = 0;
  bool pending_ = false;
  bool reportWheel_ = false;
  bool kitty_ = false, expectReplies_ = false;
  // The code each key's press gave, by the key's number, for its release.
  std::vector<std::pair<uint32_t, uint16_t>> pressed_;
};

// Asks whether the terminal speaks the kitty keyboard protocol (a terminal that does answers the
// first before the device attributes every terminal answers).
inline constexpr const char* kKittyQuery = "\x1b[?u\x1b[c";
// Report event types (2), all keys as escape codes (8) and the text they type (16), pushed on the
// terminal's stack of modes, and popped again.
inline constexpr const char* kKittyKeysOn = "\x1b[>26u";
inline constexpr const char* kKittyKeysOff = "\x1b[<u";

// The key the terminal front end uses to toggle Scroll Lock, which terminals never report.
inline constexpr const char* kScrollLockKeyName = "F12";

}  // namespace platform
