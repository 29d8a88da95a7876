// The terminal front end: raw mode, the alternate screen, xterm SGR mouse reports, the palette in
// the terminal's colours (24-bit, the 256-colour set or the nearest of 16), code page 437
// shown as Unicode, and only the cells that changed redrawn. The terminal is put back on every
// way out: close, exit, and the signals that end or stop the program.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_font.h"
#include "platform/front_end_impl.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/terminal_colours.h"
#include "platform/terminal_glyphs.h"
#include "platform/terminal_keys.h"
#include "platform/termination.h"
#include "platform/text_screen.h"
#include "platform/wake_up.h"
#include "platform/window_requests.h"

namespace platform {

namespace {

const char kEnterSequence[] =
    "\x1b[22;0t"                              // the title kept on the terminal's stack
    "\x1b[?1049h"                             // alternate screen
    "\x1b[?7l"                                // no wrap at the right edge
    "\x1b[?25l"                               // cursor hidden until the program shows it
    "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h"  // every mouse event, SGR reports
    // xterm sends Meta and Alt as the eighth bit unless told otherwise, and Alt+letter opens
    // the menus: its own setting is saved, then Meta and Alt send Escape first. Terminals that
    // do not know these modes ignore them.
    "\x1b[?1036;1039s\x1b[?1036;1039h"
    "\x1b[0m\x1b[2J";
const char kLeaveSequence[] =
    "\x1b[?1036;1039r"  // xterm's own Meta and Alt setting back
    "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l"
    "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h"
    "\x1b[?1049l"
    "\x1b[23;0t";

// What the signal handlers need: async-signal-safe calls only (write, tcsetattr).
volatile sig_atomic_t gActive = 0;
// The kitty keyboard protocol's modes pushed on the alternate screen's stack, and popped on the
// way out (before the main screen, which has a stack of its own, comes back).
volatile sig_atomic_t gKittyPushed = 0;
volatile sig_atomic_t gResized = 0;
// 0 is idle, 2 means stopped while the terminal was ours, 1 means running again with the terminal
// still to be re-entered by pump.
volatile sig_atomic_t gContinued = 0;
int gInputFd = 0, gOutputFd = 1;
// The user's settings as start found them: raw mode is derived from them and restoreTerminal puts
// them back.
termios gSavedTermios;
bool gHandlersInstalled = false;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGPIPE};
// The earlier actions, index for index with kSignals.
struct sigaction gPrevious[sizeof kSignals / sizeof kSignals[0]];
struct sigaction gPreviousTstp, gPreviousCont, gPreviousWinch;

// Goes on after a partial write or an interrupted call. When a non-blocking terminal is full it
// waits up to 100 ms for room and tries again; on other errors the rest is dropped.
void writeAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 100);
        continue;
      }
      return;
    }
    data += n;
    length -= size_t(n);
  }
}

void restoreTerminal() {
  if (!gActive) return;
  gActive = 0;
  if (gKittyPushed) {
    gKittyPushed = 0;
    writeAll(gOutputFd, kKittyKeysOff, std::strlen(kKittyKeysOff));
  }
  writeAll(gOutputFd, kLeaveSequence, sizeof kLeaveSequence - 1);
  tcsetattr(gInputFd, TCSAFLUSH, &gSavedTermios);
}

bool enterTerminal() {
  termios raw = gSavedTermios;
  raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~tcflag_t(OPOST);
  raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CS8;
  // With both at 0, read returns at once with 0 bytes when nothing was typed; pump's loop would
  // block otherwise.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(gInputFd, TCSAFLUSH, &raw) != 0) return false;
  gActive = 1;
  writeAll(gOutputFd, kEnterSequence, sizeof kEnterSequence - 1);
  return true;
}

void onFatalSignal(int sig) {
  restoreTerminal();
  // With the default action back, the raised signal ends the process as that signal would have, so
  // the parent sees the true cause. It stays blocked until this handler returns.
  signal(sig, SIG_DFL);
  raise(sig);
}

// Puts the terminal back before the process really stops: the raised SIGTSTP takes its default
// action once this handler returns. A stop while the terminal is suspended leaves gContinued
// alone, so continuing does not seize the terminal.
void onStop(int) {
  bool was = gActive;
  restoreTerminal();
  if (was) gContinued = 2;  // re-enter on SIGCONT
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
}

void onContinue(int) {
  if (gContinued == 2) gContinued = 1;
  signal(SIGTSTP, onStop);
  wakeMainThread();
}

void onResize(int) {
  gResized = 1;
  wakeMainThread();
}

void installHandlers() {
  if (gHandlersInstalled) return;
  gHandlersInstalled = true;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = onFatalSignal;
  // Hang-up and termination stay with the program when it handles them itself (it saves the
  // song first); the terminal is put back on its way out all the same.
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    bool own = terminationWatched() && (kSignals[i] == SIGHUP || kSignals[i] == SIGTERM);
    // A null new action changes nothing and merely records the current one.
    sigaction(kSignals[i], own ? nullptr : &sa, &gPrevious[i]);
  }
  sa.sa_handler = onStop;
  sigaction(SIGTSTP, &sa, &gPreviousTstp);
  sa.sa_handler = onContinue;
  sigaction(SIGCONT, &sa, &gPreviousCont);
  sa.sa_handler = onResize;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, &gPreviousWinch);
  // Covers an exit with the front end still open; after a normal close gActive is 0 and the call
  // does nothing.
  std::atexit(restoreTerminal);
}

void removeHandlers() {
  if (!gHandlersInstalled) return;
  gHandlersInstalled = false;
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    bool own = terminationWatched() && (kSignals[i] == SIGHUP || kSignals[i] == SIGTERM);
    if (!own) sigaction(kSignals[i], &gPrevious[i], nullptr);
  }
  sigaction(SIGTSTP, &gPreviousTstp, nullptr);
  sigaction(SIGCONT, &gPreviousCont, nullptr);
  sigaction(SIGWINCH, &gPreviousWinch, nullptr);
}

// Encodes one code point in one to four bytes. U+2588 takes the three-byte branch: 0xE0 | 2, 0x80
// | 0x16 and 0x80 | 0x08 give E2 96 88.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | cp >> 6);
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | cp >> 12);
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | cp >> 18);
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

class TerminalFrontEnd : public FrontEndDriver {
 public:
  TerminalFrontEnd() = default;
  ~TerminalFrontEnd() override {
    restoreTerminal();
    removeHandlers();
  }

  bool start(std::string& error) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
      error = "no terminal to draw in (standard input and output must be a terminal)";
      return false;
    }
    const char* term = std::getenv("TERM");
    if (!term || !*term || std::strcmp(term, "dumb") == 0) {
      error = "the terminal type (TERM) does not support a full-screen program";
      return false;
    }
    // The key decoder is loaded only here, once the front end is known to have a terminal.
    if (!TerminalInput::decoderAvailable()) {
      error = "cannot load the terminal key decoder (libtermkey.so.1)";
      return false;
    }
    input_.emplace(term);
    if (!input_->ready()) {
      error = "cannot decode keys for this terminal type";
      return false;
    }
    input_->reportWheel(true);
    gInputFd = STDIN_FILENO;
    gOutputFd = STDOUT_FILENO;
    // Made before the handlers that write to it are installed.
    if (wakeUpDescriptor() < 0) {
      error = std::string("cannot make the wake-up descriptor (") + std::strerror(errno) + ")";
      return false;
    }
    if (tcgetattr(gInputFd, &gSavedTermios) != 0) {
      error = std::string("cannot read the terminal settings (") + std::strerror(errno) + ")";
      return false;
    }
    installHandlers();
    if (!enterTerminal()) {
      removeHandlers();
      error = std::string("cannot switch the terminal to raw mode (") + std::strerror(errno) + ")";
      return false;
    }
    colours_ = terminalColoursFor(term, std::getenv("COLORTERM"));
    refreshColours();
    setMouseButtonCount(3);
    invalidate();
    present();
    return true;
  }

  void pump() override {
    // The shell may have drawn and changed modes while the program was stopped, so the terminal is
    // entered afresh and redrawn in full.
    if (gContinued == 1) {
      gContinued = 0;
      enterTerminal();
      invalidate();
    }
    char bytes[512];
    for (;;) {
      ssize_t n = read(gInputFd, bytes, sizeof bytes);
      if (n > 0) {
        input_->feed(bytes, size_t(n));
        lastInput_ = nowMs();
        // A short read means the input is drained; a full buffer of 512 bytes may have more behind
        // it.
        if (size_t(n) < sizeof bytes) break;
        continue;
      }
      // In raw mode 0 bytes usually just means no input, so isatty tells a lost terminal apart.
      if (n == 0 && !isatty(gInputFd)) requestQuit();  // the terminal went away
      break;
    }
    // An unfinished sequence, such as a lone Esc that could begin a function key, is held until
    // pendingWait has passed since the last bytes; then the decoder is told to give it out as it
    // stands.
    bool flush = input_->hasPending() && nowMs() - lastInput_ >= uint64_t(input_->pendingWait());
    std::vector<TerminalInputItem> items;
    input_->take(items, flush);
    waiting_.insert(waiting_.end(), items.begin(), items.end());
    // Keys wait here while the key queue is full (a paste), and what came after them waits too,
    // so that nothing is lost and the order stays.
    while (!waiting_.empty() &&
           !(waiting_.front().kind == TerminalInputItem::keyCode && keyQueueFull())) {
      deliver(waiting_.front());
      waiting_.pop_front();
    }
  }

  void wait(int milliseconds) override {
    if (!waiting_.empty() && !keyQueueFull()) return;
    if (input_->hasPending())
      milliseconds = milliseconds < 0 ? input_->pendingWait() : std::min(milliseconds, input_->pendingWait());
    // A terminal that hung up stays readable for ever; watching it then would spin.
    pollfd p[2] = {{hungUp_ ? -1 : gInputFd, POLLIN, 0}, {wakeUpDescriptor(), POLLIN, 0}};
    if (poll(p, 2, milliseconds) <= 0) return;
    if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) hungUp_ = true;
    if (p[1].revents & POLLIN) clearWakeUp();
  }

  void present() override {
    followReleasesWanted();
    if (gResized) {
      gResized = 0;
      invalidate();
    }
    int cols = screenColumns(), rows = screenRows();
    winsize ws;
    int termCols = cols, termRows = rows;
    if (ioctl(gOutputFd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) {
      termCols = ws.ws_col;
      termRows = ws.ws_row;
    }
    std::string out;
    if (termCols < cols || termRows < rows) {
      if (!tooSmall_ || termCols != shownCols_ || termRows != shownRows_) {
        tooSmall_ = true;
        shownCols_ = termCols;
        shownRows_ = termRows;
        tellTooSmall(out, cols, rows, termCols, termRows);
        writeAll(gOutputFd, out.data(), out.size());
      }
      return;
    }
    if (tooSmall_) {
      tooSmall_ = false;
      invalidate();
    }
    if (int(shadow_.size()) != cols * rows) invalidate();
    if (paletteGeneration() != paletteGeneration_) {
      paletteGeneration_ = paletteGeneration();
      refreshColours();
      invalidate();
    }
    if (fontGeneration() != fontGeneration_) {
      fontGeneration_ = fontGeneration();
      refreshGlyphs();
    }
    if (full_) {
      out += "\x1b[0m\x1b[2J";
      currentAttr_ = -1;
    }
    if (titleDue_) {
      out += "\x1b]2;" + title_ + "\x07";
      titleDue_ = false;
    }
    const uint16_t* cells = screenCells();
    int cursorX = -1, cursorY = -1;
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < cols; ++x) {
        int i = y * cols + x;
        uint16_t cell = cells[i];
        int glyph = glyphIndex(cell);
        if (!full_ && shadow_[i] == cell && !glyphChanged_[glyph]) continue;
        if (cursorX != x || cursorY != y) {
          out += "\x1b[" + std::to_string(y + 1) + ";" + std::to_string(x + 1) + "H";
        }
        setAttr(out, uint8_t(cell >> 8));
        appendUtf8(out, shown_[glyph]);
        shadow_[i] = cell;
        cursorX = x + 1;
        cursorY = y;
      }
    }
    full_ = false;
    std::fill(glyphChanged_.begin(), glyphChanged_.end(), false);
    const TextCursor& c = cursorState();
    bool on = c.on && c.startLine <= c.endLine && c.x >= 0 && c.y >= 0 && c.x < cols && c.y < rows;
    if (on) {
      // The shape: an underline when it covers the lower part of the cell only, else a block.
      int shape = c.startLine >= 7 ? 3 : 1;
      if (!cursorShown_ || c.x != cursorShownX_ || c.y != cursorShownY_ || shape != cursorShape_ || !out.empty()) {
        out += "\x1b[" + std::to_string(c.y + 1) + ";" + std::to_string(c.x + 1) + "H";
        if (shape != cursorShape_) out += "\x1b[" + std::to_string(shape) + " q";
        if (!cursorShown_) out += "\x1b[?25h";
      }
      cursorShape_ = shape;
      cursorShownX_ = c.x;
      cursorShownY_ = c.y;
    } else if (cursorShown_) {
      out += "\x1b[?25l";
    }
    cursorShown_ = on;
    if (!out.empty()) writeAll(gOutputFd, out.data(), out.size());
  }

  void suspend() override { restoreTerminal(); }
  // Sent with the next frame, and again whenever the terminal is entered anew (the title from
  // before is put back each time it is left).
  void setTitle(const std::string& title) override {
    title_.clear();
    for (char c : title)
      if (uint8_t(c) >= 0x20 && c != 0x7F) title_ += c;  // nothing that could end the sequence
    titleDue_ = true;
  }
  void resume() override {
    if (!gActive) enterTerminal();
    invalidate();
  }

 private:
  static uint64_t nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
  }
  // Bit 11 of the cell, the foreground's intensity bit, picks the second set of 256 glyphs: 0x0741
  // gives 65 and 0x0F41 gives 321.
  static int glyphIndex(uint16_t cell) { return ((cell >> 11) & 1) * 256 + (cell & 0xFF); }

  void invalidate() {
    full_ = true;
    titleDue_ = !title_.empty();
    shadow_.assign(size_t(screenColumns()) * screenRows(), 0);
    cursorShown_ = false;
    cursorShape_ = -1;
    if (shown_.empty()) {
      shown_.resize(512);
      glyphChanged_.assign(512, false);
      cached_.assign(512 * 14, 0);
      fontGeneration_ = fontGeneration();
      for (int g = 0; g < 512; ++g) {
        std::memcpy(&cached_[size_t(g) * 14], fontGlyph(g / 256, g % 256), 14);
        shown_[g] = characterOf(g);
      }
    }
  }

  // A glyph the program has not redefined shows its code page 437 character, with a space for code
  // point 0; a redefined one shows the character whose shape comes nearest.
  uint32_t characterOf(int g) {
    int set = g / 256, code = g % 256;
    if (fontGlyphIsOriginal(set, code)) {
      uint32_t cp = cp437ToUnicode(uint8_t(code));
      return cp == 0 ? ' ' : cp;
    }
    return nearestCharacterOf(fontGlyph(set, code));
  }

  void refreshGlyphs() {
    for (int g = 0; g < 512; ++g) {
      const uint8_t* now = fontGlyph(g / 256, g % 256);
      if (std::memcmp(&cached_[size_t(g) * 14], now, 14) == 0) continue;
      std::memcpy(&cached_[size_t(g) * 14], now, 14);
      uint32_t cp = characterOf(g);
      // A new shape that still maps to the same character looks no different here, so its cells
      // are not sent again.
      if (cp != shown_[g]) {
        shown_[g] = cp;
        glyphChanged_[g] = true;
      }
    }
  }

  // The SGR parameters of each palette entry as foreground and as background.
  void refreshColours() {
    for (int i = 0; i < 16; ++i) {
      uint8_t r, g, b;
      paletteGet(i, r, g, b);
      foreground_[i] = colourParameters(colours_, r, g, b, false);
      background_[i] = colourParameters(colours_, r, g, b, true);
    }
  }

  // The low four bits are the foreground and the high four the background: 0x1F is colour 15 on
  // colour 1. currentAttr_ is an int so that -1 can match no attribute.
  void setAttr(std::string& out, uint8_t attr) {
    if (attr == currentAttr_) return;
    currentAttr_ = attr;
    out += "\x1b[0;" + foreground_[attr & 15] + ";" + background_[attr >> 4] + "m";
  }

  void tellTooSmall(std::string& out, int cols, int rows, int termCols, int termRows) {
    std::string line1 = "korvan needs a terminal of at least " + std::to_string(cols) + " x " +
                        std::to_string(rows) + " characters;";
    std::string line2 = "this one has " + std::to_string(termCols) + " x " + std::to_string(termRows) +
                        ". Please enlarge it.";
    out += "\x1b[0m\x1b[2J\x1b[?25l";
    int y = std::max(1, termRows / 2);
    auto centred = [&](const std::string& s, int row) {
      // Columns count from 1: 50 characters in 60 columns start at 6. Text wider than the terminal
      // starts at 1 and is cut at the right edge.
      int x = std::max(1, (termCols - int(s.size())) / 2 + 1);
      out += "\x1b[" + std::to_string(row) + ";" + std::to_string(x) + "H" + s;
    };
    centred(line1, y);
    centred(line2, y + 1);
    currentAttr_ = -1;
    cursorShown_ = false;
  }

  void deliver(const TerminalInputItem& item) {
    switch (item.kind) {
      case TerminalInputItem::keyCode:
        keyQueuePush(item.code);
        break;
      case TerminalInputItem::scrollLockToggle:
        setScrollLock(!scrollLockOn());
        break;
      case TerminalInputItem::keyRelease:
        keyReleased(item.code, 0);
        break;
      case TerminalInputItem::kittyReply:
        kitty_ = Kitty::speaks;
        followReleasesWanted();
        break;
      case TerminalInputItem::attributesReply:
        // Every terminal answers this; one that said nothing before it speaks no kitty.
        input_->expectReplies(false);
        if (kitty_ == Kitty::asked) kitty_ = Kitty::not_;
        break;
      case TerminalInputItem::mouseReport:
        if (item.mouse.wheel != 0)
          mouseWheel(std::clamp(item.mouse.column, 0, screenColumns() - 1),
                     std::clamp(item.mouse.row, 0, screenRows() - 1), item.mouse.wheel, item.mouse.shift);
        else
          mouseInput(std::clamp(item.mouse.column, 0, screenColumns() - 1),
                     std::clamp(item.mouse.row, 0, screenRows() - 1), item.mouse.buttons);
        break;
    }
  }

  // Asks for key releases while they are wanted, gives the keys back as they were when not.
  void followReleasesWanted() {
    if (!gActive) return;
    const bool wanted = keyReleasesWanted();
    if (wanted && kitty_ == Kitty::unknown) {
      kitty_ = Kitty::asked;
      input_->expectReplies(true);
      writeAll(gOutputFd, kKittyQuery, std::strlen(kKittyQuery));
    }
    const bool on = wanted && kitty_ == Kitty::speaks;
    if (on == bool(gKittyPushed)) return;
    writeAll(gOutputFd, on ? kKittyKeysOn : kKittyKeysOff, std::strlen(on ? kKittyKeysOn : kKittyKeysOff));
    gKittyPushed = on;
    input_->setKittyKeys(on);
  }

  enum class Kitty { unknown, asked, speaks, not_ };
  Kitty kitty_ = Kitty::unknown;
  std::optional<TerminalInput> input_;  // made by start()
  std::deque<TerminalInputItem> waiting_;
  uint64_t lastInput_ = 0;
  bool hungUp_ = false;
  TerminalColours colours_ = TerminalColours::sixteen;
  std::string foreground_[16], background_[16];
  bool full_ = true;
  std::string title_;
  bool titleDue_ = false;
  bool tooSmall_ = false;
  int shownCols_ = 0, shownRows_ = 0;
  std::vector<uint16_t> shadow_;
  std::vector<uint32_t> shown_;
  std::vector<uint8_t> cached_;
  std::vector<bool> glyphChanged_;
  int currentAttr_ = -1;
  uint32_t paletteGeneration_ = 0, fontGeneration_ = 0;
  bool cursorShown_ = false;
  int cursorShape_ = -1, cursorShownX_ = -1, cursorShownY_ = -1;
};

}  // namespace

std::unique_ptr<FrontEndDriver> openTerminalFrontEnd(std::string& error) {
  auto frontEnd = std::make_unique<TerminalFrontEnd>();
  // On failure the destructor runs here, and restoreTerminal and removeHandlers skip whatever
  // start had not reached.
  if (!frontEnd->start(error)) return nullptr;
  return frontEnd;
}

}  // namespace platform
