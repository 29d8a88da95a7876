#pragma once
// Keyboard layouts by key position. A note input string is written for one layout (the default
// for a German keyboard, where the key left of X types "y"); with note keys by position the window
// front end reads a typing key by where it sits and gives the character that position types on
// the string's layout, so that the same keys play the same notes on every layout.
//
// Positions are USB HID usage codes, which are also SDL's scan codes: they name a key by its place
// on a US keyboard (0x1D is the bottom-left letter key, labelled Z there, Y in Germany, W in
// France). Characters are code page 437 codes, as the key queue holds them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class KeyboardLayout { qwertz, qwerty, azerty };

// The character the key at `scancode` types on `layout`, with Shift or without; 0 when the key is
// none of the typing keys, or types no character there (a dead key).
uint8_t layoutCharacter(KeyboardLayout layout, int scancode, bool shift);
// Where `c` is typed on `layout`; false when no typing key types it.
bool layoutPosition(KeyboardLayout layout, uint8_t c, int& scancode, bool& shift);
// `text` written for `from` as written for `to`: each character becomes the one its key position
// types on `to`. Characters `from` has no key for, or `to` has no character at, stay as they are.
std::string translateForLayout(std::string_view text, KeyboardLayout from, KeyboardLayout to);

// The layout an X keyboard layout name stands for ("de", "fr", "us", "de,us": the first counts);
// nothing for an empty name.
std::optional<KeyboardLayout> layoutOfXkbName(std::string_view name);
// The layout name in the output of `localectl status` ("X11 Layout: de"), of `setxkbmap -query`
// ("layout:     de") or in /etc/default/keyboard (XKBLAYOUT="de"); empty when none is named.
std::string xkbNameInText(std::string_view text);
// What the system says the keyboard is: asks localectl, then /etc/default/keyboard, then
// setxkbmap; nothing when none of them tells.
std::optional<KeyboardLayout> systemKeyboardLayout();

// Note keys by position: while on, the window front end queues each key with the character its
// position types on `layout`. The terminal sees characters only and queues none.
void setNoteKeysByPosition(bool on, KeyboardLayout layout);
bool noteKeysByPosition(KeyboardLayout& layout);

}  // namespace platform
