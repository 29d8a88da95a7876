// Every key the editors bind can be typed in both front ends: the window (SDL key presses and
// text) and the terminal (the bytes an xterm-compatible terminal sends).
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "editors/editor_keys.h"
#include "editors/editor_play.h"
#include "editors/pattern_editor.h"
#include "editors/sequence_editor.h"
#include "editors/track_editor.h"
#include "platform/sdl_keys.h"
#include "platform/terminal_keys.h"

using namespace editkey;

namespace {

// Collects the keys into a set, so a key bound by several editors is checked once. New table
// entries are picked up by themselves, but a key handled outside the tables is covered only if it
// is added to the lists below.
std::set<uint16_t> boundEditorKeys() {
  std::set<uint16_t> keys;
  std::vector<std::vector<uint16_t>> tables = trackEditorKeyTables();
  tables.push_back(sequenceEditorKeys());
  tables.push_back(patternEditorKeys());
  for (const auto& t : tables) keys.insert(t.begin(), t.end());
  // The dispatcher's, the window keys and the keys the columns take besides characters.
  for (uint16_t k : {fKey(1), kF2, kF3, kF4, kAltTab, kTab, kShiftTab, kShiftF10, kAltL, kCtrlA, kBackspace, kLeft, kRight})
    keys.insert(k);
  for (int n = 1; n <= 8; ++n) keys.insert(shiftF(n));
  return keys;
}

// Finds what the window can type by running each key symbol, plain and with Shift, Ctrl or Alt
// alone, through the SDL translation, then adding printable text. Combined modifiers are not
// tried.
std::set<uint16_t> windowKeys() {
  std::set<uint16_t> codes;
  std::vector<SDL_Keycode> syms = {SDLK_RETURN, SDLK_ESCAPE, SDLK_TAB, SDLK_BACKSPACE, SDLK_UP, SDLK_DOWN,
                                   SDLK_LEFT, SDLK_RIGHT, SDLK_HOME, SDLK_END, SDLK_PAGEUP, SDLK_PAGEDOWN,
                                   SDLK_INSERT, SDLK_DELETE};
  for (int f = 0; f < 12; ++f) syms.push_back(SDL_Keycode(SDLK_F1 + f));
  // SDL names a printable key by its unshifted character, so capitals are not listed here; they
  // come from the text loop below.
  for (char c : std::string("abcdefghijklmnopqrstuvwxyz0123456789`-=[]\\;',./")) syms.push_back(SDL_Keycode(c));
  for (SDL_Keycode sym : syms)
    for (int mod : {0, int(KMOD_LSHIFT), int(KMOD_LCTRL), int(KMOD_LALT)}) {
      SDL_Keysym k{};
      k.sym = sym;
      k.mod = uint16_t(mod);
      bool swallow = false;
      // A zero code means the press gives no key, so it must not enter the set.
      if (uint16_t code = platform::biosCodeOfSdlKey(k, swallow)) codes.insert(code);
    }
  for (uint32_t c = 32; c < 127; ++c) codes.insert(platform::biosCodeOfText(c));
  return codes;
}

// Builds the byte sequences first and then decodes each one, so the result is what the decoder
// really yields.
std::set<uint16_t> terminalKeys() {
  std::vector<std::string> sequences;
  for (int c = 1; c < 128; ++c) sequences.push_back(std::string(1, char(c)));
  for (int c = 32; c < 127; ++c) sequences.push_back(std::string("\x1b") + char(c));  // Alt
  // The xterm modifier parameter is 1 plus Shift 1, Alt 2 and Ctrl 4: mod 5 with final A gives ESC
  // [1;5A, Ctrl-Up. An unmodified key carries no parameter, hence the separate form for 1.
  for (int mod = 1; mod <= 8; ++mod) {
    char s[16];
    for (char final : std::string("ABCDHFPQRS")) {
      if (mod == 1) std::snprintf(s, sizeof s, "\x1b[%c", final);
      else std::snprintf(s, sizeof s, "\x1b[1;%d%c", mod, final);
      sequences.push_back(s);
    }
    for (int n : {2, 3, 5, 6, 15, 17, 18, 19, 20, 21, 23, 24}) {
      if (mod == 1) std::snprintf(s, sizeof s, "\x1b[%d~", n);
      else std::snprintf(s, sizeof s, "\x1b[%d;%d~", n, mod);
      sequences.push_back(s);
    }
  }
  for (const char* s : {"\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1b[Z"}) sequences.push_back(s);
  std::set<uint16_t> codes;
  for (const std::string& s : sequences) {
    // A fresh decoder for each sequence keeps an incomplete one, such as a lone ESC, from joining
    // the next.
    platform::TerminalInput input("xterm");
    input.feed(s.data(), s.size());
    std::vector<platform::TerminalInputItem> items;
    input.take(items, true);
    for (const auto& item : items)
      if (item.kind == platform::TerminalInputItem::keyCode && item.code) codes.insert(item.code);
  }
  return codes;
}

TEST(EditorKeys, EveryBoundKeyReachesTheEditorsInBothFrontEnds) {
  // Skips the window checks too, as both sets are compared in the same loop.
  if (!platform::TerminalInput::decoderAvailable()) GTEST_SKIP() << "libtermkey is not installed";
  const std::set<uint16_t> window = windowKeys(), terminal = terminalKeys();
  for (uint16_t k : boundEditorKeys()) {
    EXPECT_TRUE(window.count(k)) << "the window cannot type 0x" << std::hex << k;
    EXPECT_TRUE(terminal.count(k)) << "the terminal cannot type 0x" << std::hex << k;
  }
}

// Keys in the hand-written list of boundEditorKeys count as bound too, so a play key must not be
// added there.
TEST(EditorKeys, ThePlayKeysAreFreeAndTypeableInBothFrontEnds) {
  if (!platform::TerminalInput::decoderAvailable()) GTEST_SKIP() << "libtermkey is not installed";
  const std::set<uint16_t> bound = boundEditorKeys(), window = windowKeys(), terminal = terminalKeys();
  for (uint16_t k : {kPlayPatternKey, kPlaySongKey, kPlayRowKey}) {
    EXPECT_FALSE(bound.count(k)) << "an editor binds 0x" << std::hex << k;
    EXPECT_TRUE(window.count(k)) << "the window cannot type 0x" << std::hex << k;
    EXPECT_TRUE(terminal.count(k)) << "the terminal cannot type 0x" << std::hex << k;
  }
}

}  // namespace
