#pragma once
// The keyboard queue: 16-bit key codes exactly as the BIOS keyboard ring delivered them (ASCII for
// character keys, scan code x 256 for the others). Like the ring it holds 15 keys; a front end
// stops taking keys from its own input while the queue is full, so nothing typed is lost.
#include <cstdint>

namespace platform {

inline constexpr int kKeyQueueSize = 15;

// `byPosition` is the character the key's position types on the note input string's layout, when
// note keys are read by position (key_layouts.h); 0 otherwise.
bool keyQueuePush(uint16_t code, uint8_t byPosition = 0);  // false when full
bool keyQueueFull();
bool keyQueueEmpty();
uint16_t keyQueuePop();  // 0 when empty
void keyQueueClear();
// The character a note key is read as: the position's character when `key` is the key popped
// last and came with one, `key` itself otherwise. Only the places that look keys up in the note
// input string ask; every other reader goes by the character the key typed.
uint16_t noteKeyByPosition(uint16_t key);

// Key releases, where the front end reports them (the window; a terminal that speaks the kitty
// keyboard protocol): the code the key's press queued and its position's character, as pushed.
// A release is handed on once every key queued before it has been read, so that the program has
// handled the press first: the handler runs on the main thread, inside pollInput.
using KeyReleaseHandler = void (*)(uint16_t code, uint8_t byPosition);
void setKeyReleaseHandler(KeyReleaseHandler handler);
void keyReleased(uint16_t code, uint8_t byPosition);  // the front ends
void deliverKeyReleases();                            // pollInput
// Whether releases are wanted at all: a terminal is asked to report them only then, since that
// changes how it sends every key.
void setKeyReleasesWanted(bool wanted);
bool keyReleasesWanted();

// Standard BIOS codes the front ends produce (scan code x 256).
namespace key {
inline constexpr uint16_t kEnter = 13, kEscape = 27, kTab = 9, kBackspace = 8;
inline constexpr uint16_t kShiftTab = 0x0F00;
inline constexpr uint16_t kF1 = 0x3B00, kShiftF1 = 0x5400, kCtrlF1 = 0x5E00, kAltF1 = 0x6800;
inline constexpr uint16_t kF11 = 0x8500, kF12 = 0x8600;
inline constexpr uint16_t kHome = 0x4700, kUp = 0x4800, kPgUp = 0x4900, kLeft = 0x4B00,
                          kRight = 0x4D00, kEnd = 0x4F00, kDown = 0x5000, kPgDn = 0x5100,
                          kIns = 0x5200, kDel = 0x5300;
inline constexpr uint16_t kCtrlLeft = 0x7300, kCtrlRight = 0x7400, kCtrlEnd = 0x7500,
                          kCtrlPgDn = 0x7600, kCtrlHome = 0x7700, kCtrlPgUp = 0x8400,
                          kCtrlUp = 0x8D00, kCtrlDown = 0x9100, kCtrlIns = 0x9200,
                          kCtrlDel = 0x9300, kCtrlTab = 0x9400;
inline constexpr uint16_t kAltHome = 0x9700, kAltUp = 0x9800, kAltPgUp = 0x9900,
                          kAltLeft = 0x9B00, kAltRight = 0x9D00, kAltEnd = 0x9F00,
                          kAltDown = 0xA000, kAltPgDn = 0xA100, kAltIns = 0xA200,
                          kAltDel = 0xA300, kAltTab = 0xA500;
inline constexpr uint16_t kAlt1 = 0x7800;  // Alt-1 .. Alt-9, Alt-0 are 0x78 .. 0x81
inline constexpr uint16_t kAltMinus = 0x8200, kAltEquals = 0x8300;
inline constexpr uint16_t kAltEscape = 0x0100, kAltBackspace = 0x0E00, kAltEnter = 0x1C00;
}  // namespace key

// The Alt+letter code of an upper-case letter by the program's Alt-letter table, which follows
// the German layout (Z is scan code 0x15, Y 0x2C); 0 for anything else. The front ends pick it by
// the letter the key types, so the key labelled Z gives the Alt-Z code on every layout.
uint16_t altLetterCode(char upperLetter);
// Alt+digit: '1'..'9' give 0x7800..0x8000, '0' gives 0x8100; 0 for anything else.
uint16_t altDigitCode(char digit);

// Which keys a front end reads as what, for one key with its modifiers. Used by the window and
// terminal front ends so that both give the same codes.
enum class NamedKey {
  none, enter, escape, tab, backspace, up, down, left, right, home, end, pageUp, pageDown,
  insert, del, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12
};
struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};
// BIOS code of a named key with modifiers; 0 when the combination has none.
uint16_t biosCodeOf(NamedKey key, KeyModifiers mods);
// BIOS code of a key that types `ch` (an ASCII character, or a code page 437 code) with modifiers:
// Ctrl-letter 1..26, Alt-letter and Alt-digit codes, the character itself otherwise; 0 when none.
uint16_t biosCodeOfCharacter(uint32_t unicode, KeyModifiers mods);

}  // namespace platform
