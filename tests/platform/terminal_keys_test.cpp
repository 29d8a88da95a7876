/*
 * Checks that terminal byte sequences and SDL key presses end in the same 16-bit key codes: a
 * character sits in the low byte, in code page 437, while a key without a character has a zero low
 * byte and its number in the high byte. The terminal tests feed bytes to a TerminalInput and then
 * call take(), whose second argument says whether the wait for more bytes is over. The decoder
 * keeps state between calls: unfinished sequences, held mouse buttons and, with kitty keys on,
 * pressed keys. The window tests call the conversion functions directly, without opening a window.
 */
#include "platform/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl_keys.h"

namespace platform {
namespace {

// Each call has its own decoder, so no held button or half-read sequence reaches the next case.
// Flushing by default lets input that ends in an unfinished sequence, such as a lone escape byte,
// still come out as keys.
std::vector<TerminalInputItem> decode(const std::string& bytes, bool flush = true) {
  TerminalInput input("xterm");
  EXPECT_TRUE(input.ready());
  input.feed(bytes.data(), bytes.size());
  std::vector<TerminalInputItem> out;
  input.take(out, flush);
  return out;
}

// The modifier in a sequence is 1 plus a bit sum: 2 is Shift, 3 Alt, 5 Ctrl. F1 thus goes from
// 0x3B00 to 0x5400, 0x6800 and 0x5E00. Escape before a character means Alt; an escape and a
// capital O with nothing after them also begin the longer form of F1, so only the flush settles
// them as Alt+O, 0x1800.
TEST(TerminalKeys, EscapeStringsGiveBiosCodes) {
  struct Case {
    // A literal has to be split after \x1b when a hex digit follows: unsplit, the c of Alt+c would
    // be read as part of the escape number.
    const char* bytes;
    uint16_t code;
  } cases[] = {
      {"a", 'a'},           {"Z", 'Z'},            {"\r", 13},           {"\t", 9},
      {"\x7f", 8},          {"\x08", 8},           {"\x1b", 27},         {" ", ' '},
      {"\x01", 1},          {"\x1a", 26},          {"\x0a", 10},         {"\x03", 3},
      {"\x1b[A", 0x4800},   {"\x1bOB", 0x5000},    {"\x1b[D", 0x4B00},   {"\x1b[C", 0x4D00},
      {"\x1b[H", 0x4700},   {"\x1b[F", 0x4F00},    {"\x1b[5~", 0x4900},  {"\x1b[6~", 0x5100},
      {"\x1b[2~", 0x5200},  {"\x1b[3~", 0x5300},   {"\x1b[Z", 0x0F00},   {"\x1bOP", 0x3B00},
      {"\x1b[21~", 0x4400}, {"\x1b[1;2P", 0x5400}, {"\x1b[1;5P", 0x5E00}, {"\x1b[1;3P", 0x6800},
      {"\x1b[15;2~", 0x5800}, {"\x1b[1;5D", 0x7300}, {"\x1b[1;5C", 0x7400}, {"\x1b[1;5A", 0x8D00},
      {"\x1b[1;5B", 0x9100}, {"\x1b[1;5H", 0x7700}, {"\x1b[1;5F", 0x7500}, {"\x1b[5;5~", 0x8400},
      {"\x1b[6;5~", 0x7600}, {"\x1b[2;5~", 0x9200}, {"\x1b[3;5~", 0x9300}, {"\x1b" "o", 0x1800},
      {"\x1bO", 0x1800},    {"\x1b" "z", 0x1500},     {"\x1by", 0x2C00},    {"\x1b" "c", 0x2E00},
      {"\x1b" "1", 0x7800}, {"\x1b" "0", 0x8100},  {"\x1b`", 0xA500},    {"\xc3\xa4", 0x84},
      {"\xc3\x9f", 0xE1},   {"\x1b[1;3A", 0x9800},
  };
  for (const Case& c : cases) {
    auto items = decode(c.bytes);
    // Exactly one item also shows that no byte of a sequence leaked out as a key of its own;
    // stopping here keeps items[0] valid.
    ASSERT_EQ(items.size(), 1u) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(items[0].kind, TerminalInputItem::keyCode);
    EXPECT_EQ(items[0].code, c.code) << testing::PrintToString(std::string(c.bytes)) << " gave "
                                     << std::hex << items[0].code;
  }
}

// The kitty keyboard protocol: every key as an escape sequence with its event type and text.
// "r" before a code marks a release.
std::string kittyDecoded(TerminalInput& input, const std::string& bytes) {
  // The caller owns the decoder, so the modes it has set apply here.
  input.feed(bytes.data(), bytes.size());
  std::vector<TerminalInputItem> out;
  input.take(out, true);
  std::string text;
  // The longest entry, "attributes ", takes 12 bytes with its terminator.
  char code[16];
  for (const TerminalInputItem& item : out) {
    switch (item.kind) {
      case TerminalInputItem::keyCode: std::snprintf(code, sizeof code, "%04X ", item.code); break;
      case TerminalInputItem::keyRelease: std::snprintf(code, sizeof code, "r%04X ", item.code); break;
      case TerminalInputItem::kittyReply: std::snprintf(code, sizeof code, "kitty "); break;
      case TerminalInputItem::attributesReply: std::snprintf(code, sizeof code, "attributes "); break;
      // Kinds not expected here still leave a word, so a stray item fails the comparison instead
      // of vanishing.
      default: std::snprintf(code, sizeof code, "other "); break;
    }
    text += code;
  }
  return text;
}

// In 97;;97u the fields are key, modifiers and text, giving 0061; in 97;1:3u the 3 after the colon
// marks a release. When Shift is let go first, the release of a no longer mentions it, yet must
// give r0041, so the decoder has to remember what the press typed. Shift itself gives nothing, nor
// does the release of Up.
TEST(TerminalKeys, KittyKeysGiveCodesAndReleases) {
  struct Case {
    const char* what;
    const char* bytes;
    const char* items;
  } cases[] = {
      {"a pressed and let go", "\x1b[97;;97u\x1b[97;1:3u", "0061 r0061 "},
      {"Shift+a, Shift let go first", "\x1b[57441;2u\x1b[97;2;65u\x1b[57441;2:3u\x1b[97;1:3u", "0041 r0041 "},
      {"a repeat is one more press", "\x1b[121;;121u\x1b[121;1:2;121u\x1b[121;1:3u", "0079 0079 r0079 "},
      {"Alt+z and Ctrl+c by the letter", "\x1b[122;3u\x1b[99;5u", "1500 0003 "},
      {"Enter, Esc, Shift+Tab, Backspace", "\x1b[13u\x1b[27u\x1b[9;2u\x1b[127u", "000D 001B 0F00 0008 "},
      {"keypad * and / by their text", "\x1b[57411;;42u\x1b[57410;;47u", "002A 002F "},
      {"Up: press, repeat, release", "\x1b[A\x1b[1;1:2A\x1b[1;1:3A", "4800 4800 "},
      {"Ctrl+Up and F5 as they always came", "\x1b[1;5A\x1b[15~", "8D00 3F00 "},
      {"a release of a key never pressed", "\x1b[98;1:3u", ""},
      {"Space", "\x1b[32;;32u", "0020 "},
  };
  for (const Case& c : cases) {
    TerminalInput input("xterm");
    input.setKittyKeys(true);
    EXPECT_EQ(kittyDecoded(input, c.bytes), c.items) << c.what;
  }
  // The replies to the query, only while they are expected.
  TerminalInput input("xterm");
  // The first reply ends in u as a key does; its question mark tells them apart.
  input.expectReplies(true);
  EXPECT_EQ(kittyDecoded(input, "\x1b[?0u\x1b[?62;22c"), "kitty attributes ");
  // Without the protocol a plain key stays a plain key.
  TerminalInput plain("xterm");
  EXPECT_EQ(kittyDecoded(plain, "y"), "0079 ");
}

TEST(TerminalKeys, F12TogglesScrollLock) {
  // F12 has an item kind of its own, so it never arrives as a key code.
  auto items = decode("\x1b[24~");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].kind, TerminalInputItem::scrollLockToggle);
}

TEST(TerminalKeys, LoneEscapeWaitsUntilTheWaitIsOver) {
  TerminalInput input("xterm");
  input.feed("\x1b", 1);
  std::vector<TerminalInputItem> out;
  // An escape byte may be the key or the start of a sequence, so without a flush it has to stay
  // pending.
  input.take(out, false);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(input.hasPending());
  input.take(out, true);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].code, 27);
  EXPECT_FALSE(input.hasPending());
}

TEST(TerminalKeys, SequencesSplitAcrossReadsAreJoined) {
  TerminalInput input("xterm");
  std::vector<TerminalInputItem> out;
  input.feed("x\x1b[", 3);
  // Hands out x but must keep the escape and bracket, or the mouse report continued by the next
  // feed would fall apart into keys.
  input.take(out, false);
  input.feed("<0;10;5", 7);
  input.take(out, false);
  input.feed("M\x1b[1;5", 7);
  input.take(out, false);
  input.feed("Cq", 2);
  input.take(out, false);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].code, 'x');
  EXPECT_EQ(out[1].kind, TerminalInputItem::mouseReport);
  // Reports count cells from 1 and items from 0, so 10;5 becomes column 9, row 4.
  EXPECT_EQ(out[1].mouse.column, 9);
  EXPECT_EQ(out[1].mouse.row, 4);
  EXPECT_EQ(out[2].code, 0x7400);
  EXPECT_EQ(out[3].code, 'q');
}

// Each report names one button, so the held set is built up across reports: left is 1, right is 2,
// and both give 3. Adding 32 marks motion, a final M is down and a final m is up.
TEST(TerminalKeys, SgrMouseReportsTrackTheButtons) {
  auto items = decode(
      "\x1b[<35;3;2M"   // move, no button
      "\x1b[<0;3;2M"    // left down
      "\x1b[<32;4;2M"   // drag with left
      "\x1b[<2;4;2M"    // right down as well
      "\x1b[<0;4;2m"    // left up
      "\x1b[<2;4;2m"    // right up
      "\x1b[<64;4;2M"   // wheel: ignored
      "k");
  // Eight inputs give seven items, because the wheel report leaves none.
  ASSERT_EQ(items.size(), 7u);
  unsigned expected[] = {0, 1, 1, 3, 2, 0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(items[i].kind, TerminalInputItem::mouseReport) << i;
    EXPECT_EQ(items[i].mouse.buttons, expected[i]) << i;
  }
  EXPECT_EQ(items[0].mouse.column, 2);
  EXPECT_EQ(items[0].mouse.row, 1);
  EXPECT_EQ(items[2].mouse.column, 3);
  EXPECT_EQ(items[6].code, 'k');
}

TEST(TerminalKeys, WheelReportsOnceAskedFor) {
  TerminalInput input("xterm");
  ASSERT_TRUE(input.ready());
  input.reportWheel(true);
  const std::string bytes =
      "\x1b[<0;3;2M"    // left down
      "\x1b[<64;5;7M"   // up, with the left button still held
      "\x1b[<65;6;8M"   // down
      "\x1b[<68;6;8M"   // up with Shift
      "\x1b[<66;6;8M"   // sideways: nothing
      "\x1b[<65;6;8m";  // a wheel release: nothing
  input.feed(bytes.data(), bytes.size());
  std::vector<TerminalInputItem> items;
  input.take(items, true);
  struct Expected {
    int wheel;
    bool shift;
    int column, row;
  } expected[] = {{0, false, 2, 1}, {-1, false, 4, 6}, {1, false, 5, 7}, {-1, true, 5, 7}};
  ASSERT_EQ(items.size(), std::size(expected));
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].kind, TerminalInputItem::mouseReport) << i;
    EXPECT_EQ(items[i].mouse.wheel, expected[i].wheel) << i;
    EXPECT_EQ(items[i].mouse.shift, expected[i].shift) << i;
    EXPECT_EQ(items[i].mouse.column, expected[i].column) << i;
    EXPECT_EQ(items[i].mouse.row, expected[i].row) << i;
    EXPECT_EQ(items[i].mouse.buttons, 1u) << "a notch leaves the buttons as they are: " << i;
  }
}

TEST(TerminalKeys, MalformedMouseReportsAreNotMouseEvents) {
  // Too few numbers, too many, and a button number out of range. What else comes out of them is
  // left open.
  for (const char* bytes : {"\x1b[<0;1M", "\x1b[<0;1;2;3M", "\x1b[<99999999;1;1M"}) {
    auto items = decode(bytes);
    for (auto& item : items) EXPECT_NE(item.kind, TerminalInputItem::mouseReport) << bytes;
  }
}

// The scancode stays zero, so the conversion has only the key symbol and modifiers to go by.
SDL_Keysym keysym(SDL_Keycode sym, uint16_t mod) {
  SDL_Keysym k{};
  k.sym = sym;
  k.mod = mod;
  return k;
}

// A swallowed key has given its code, and the text SDL sends for it must be dropped or the key
// would count twice. Code 0 without swallowing leaves the key to its text event. Function keys
// count up from F1: Shift+F10 is 0x54 + 9 = 0x5D in the high byte, and Ctrl+F4 is 0x5E + 3 = 0x61.
TEST(WindowKeys, KeyPressesGiveBiosCodes) {
  struct Case {
    SDL_Keycode sym;
    uint16_t mod;
    uint16_t code;
    bool swallow;
  } cases[] = {
      {SDLK_a, 0, 0, false},                       // comes as text
      {SDLK_RETURN, 0, 13, true},
      {SDLK_RETURN, KMOD_LCTRL, 10, true},
      {SDLK_ESCAPE, 0, 27, true},
      {SDLK_TAB, KMOD_LSHIFT, 0x0F00, true},
      {SDLK_TAB, KMOD_LCTRL, 0x9400, true},
      {SDLK_UP, 0, 0x4800, true},
      {SDLK_LEFT, KMOD_RCTRL, 0x7300, true},
      {SDLK_PAGEUP, KMOD_LCTRL, 0x8400, true},
      {SDLK_DELETE, KMOD_LCTRL, 0x9300, true},
      {SDLK_F1, 0, 0x3B00, true},
      {SDLK_F10, KMOD_LSHIFT, 0x5D00, true},
      {SDLK_F4, KMOD_LCTRL, 0x6100, true},
      {SDLK_F2, KMOD_LALT, 0x6900, true},
      {SDLK_z, KMOD_LALT, 0x1500, true},           // the letter the key types decides
      {SDLK_y, KMOD_LALT, 0x2C00, true},
      {SDLK_o, KMOD_LALT | KMOD_LSHIFT, 0x1800, true},
      {SDLK_3, KMOD_LALT, 0x7A00, true},
      {SDLK_BACKQUOTE, KMOD_LALT, 0xA500, true},   // Alt-Tab for desktops that take it
      {SDLK_q, KMOD_RALT, 0, false},               // AltGr: the text decides (@ on German keys)
      {SDLK_c, KMOD_LCTRL, 3, true},
      {SDLK_KP_8, 0, 0x4800, true},                // keypad without Num Lock
      {SDLK_KP_8, KMOD_NUM, 0, false},             // with Num Lock: the digit as text
      {SDLK_KP_PERIOD, 0, 0x5300, true},
  };
  for (const Case& c : cases) {
    // Starting from true, the rows that expect false show that the function writes the flag
    // itself.
    bool swallow = true;
    EXPECT_EQ(biosCodeOfSdlKey(keysym(c.sym, c.mod), swallow), c.code) << SDL_GetKeyName(c.sym) << " " << c.mod;
    EXPECT_EQ(swallow, c.swallow) << SDL_GetKeyName(c.sym);
  }
}

// Takes a Unicode code point, not UTF-8 bytes; 0 says that the code page has no such character.
TEST(WindowKeys, TextGivesCodePage437) {
  EXPECT_EQ(biosCodeOfText('a'), 'a');
  EXPECT_EQ(biosCodeOfText('@'), '@');
  EXPECT_EQ(biosCodeOfText(0xE4), 0x84);   // ä
  EXPECT_EQ(biosCodeOfText(0xFC), 0x81);   // ü
  EXPECT_EQ(biosCodeOfText(0x20AC), 0);    // € is not in the code page
}

}  // namespace
}  // namespace platform
