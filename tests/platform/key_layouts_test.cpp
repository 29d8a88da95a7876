/*
 * Checks the mapping between key positions and characters on three keyboard layouts, and the
 * reading of the system's layout name. layoutCharacter goes from key to character, layoutPosition
 * goes back, and translateForLayout rewrites a string so that it stays on the same keys.
 * xkbNameInText takes the name out of a tool's or file's text, and layoutOfXkbName turns that name
 * into a layout.
 */
#include "platform/key_layouts.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

using L = KeyboardLayout;

// SDL names scancodes after the US keyboard, so SDL_SCANCODE_Z is a place, the one where a QWERTZ
// keyboard types y. Characters beyond ASCII are expected in the DOS code page, such as 0x94 for ö,
// and 0 means that the key gives no character here.
TEST(KeyLayouts, PositionsTypeTheLayoutsCharacters) {
  struct Case {
    L layout;
    int scancode;
    bool shift;
    uint8_t c;
  } cases[] = {
      {L::qwertz, SDL_SCANCODE_Z, false, 'y'}, {L::qwerty, SDL_SCANCODE_Z, false, 'z'},
      {L::azerty, SDL_SCANCODE_Z, false, 'w'}, {L::qwertz, SDL_SCANCODE_Z, true, 'Y'},
      {L::qwertz, SDL_SCANCODE_Y, false, 'z'}, {L::azerty, SDL_SCANCODE_Q, false, 'a'},
      {L::azerty, SDL_SCANCODE_A, true, 'Q'},  {L::azerty, SDL_SCANCODE_W, false, 'z'},
      {L::azerty, SDL_SCANCODE_M, false, ','}, {L::azerty, SDL_SCANCODE_SEMICOLON, false, 'm'},
      {L::qwertz, SDL_SCANCODE_SEMICOLON, false, 0x94},  // ö
      {L::qwertz, SDL_SCANCODE_APOSTROPHE, true, 0x8E},  // Ä
      {L::qwertz, SDL_SCANCODE_MINUS, false, 0xE1},      // ß
      {L::qwertz, SDL_SCANCODE_EQUALS, false, 0},        // a dead key
      {L::qwertz, SDL_SCANCODE_2, true, '"'},  {L::qwerty, SDL_SCANCODE_2, true, '@'},
      {L::azerty, SDL_SCANCODE_2, false, 0x82},          // é
      {L::azerty, SDL_SCANCODE_2, true, '2'},  {L::qwertz, SDL_SCANCODE_NONUSBACKSLASH, false, '<'},
      {L::qwerty, SDL_SCANCODE_SLASH, true, '?'}, {L::qwertz, SDL_SCANCODE_SLASH, false, '-'},
      {L::qwerty, SDL_SCANCODE_F1, false, 0},  {L::qwerty, SDL_SCANCODE_KP_1, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(layoutCharacter(c.layout, c.scancode, c.shift), c.c)
        << int(c.layout) << " scan 0x" << std::hex << c.scancode << (c.shift ? " shifted" : "");
}

TEST(KeyLayouts, EveryLetterHasOnePlaceOnEachLayout) {
  for (L layout : {L::qwertz, L::qwerty, L::azerty})
    for (char c = 'a'; c <= 'z'; ++c) {
      int scancode = 0, upper = 0;
      // Both flags start with the opposite of the expected value, so the checks fail if
      // layoutPosition leaves them unwritten.
      bool shift = true, upperShift = false;
      ASSERT_TRUE(layoutPosition(layout, uint8_t(c), scancode, shift)) << c;
      EXPECT_FALSE(shift);
      ASSERT_TRUE(layoutPosition(layout, uint8_t(c - 'a' + 'A'), upper, upperShift));
      EXPECT_EQ(upper, scancode);
      EXPECT_TRUE(upperShift);
    }
  int scancode = 0;
  bool shift = false;
  // 0 stands for no character in layoutCharacter, so it must not match a key that types nothing.
  EXPECT_FALSE(layoutPosition(L::qwerty, 0, scancode, shift));
  EXPECT_FALSE(layoutPosition(L::qwerty, 0x94, scancode, shift));  // no ö on a US keyboard
}

TEST(KeyLayouts, AStringKeepsItsKeysWhenTranslated) {
  const std::string german = "yYxXcvVbBnNmaAsSdfFgGhHjqQwWerRtTzZu";
  // The German y lies on SDL_SCANCODE_Z, where the US layout has z.
  EXPECT_EQ(translateForLayout(german, L::qwertz, L::qwerty), "zZxXcvVbBnNmaAsSdfFgGhHjqQwWerRtTyYu");
  EXPECT_EQ(translateForLayout(german, L::qwertz, L::azerty), "wWxXcvVbBnN,qQsSdfFgGhHjaAzZerRtTyYu");
  EXPECT_EQ(translateForLayout(translateForLayout(german, L::qwertz, L::azerty), L::azerty, L::qwertz), german);
  // Digits and punctuation move with their keys; what has no key stays.
  EXPECT_EQ(translateForLayout("2@\x01", L::qwerty, L::qwertz), "2\"\x01");
  EXPECT_EQ(translateForLayout("2", L::qwerty, L::azerty), "\x82");
}

// A commented-out line does not count, and an empty value or n/a gives an empty name. The list
// fr,us is returned whole.
TEST(KeyLayouts, SystemLayoutNamesAreReadFromEachSource) {
  struct Case {
    const char* text;
    const char* name;
  } cases[] = {
      {"   System Locale: LANG=de_DE.UTF-8\n       VC Keymap: de-latin1\n      X11 Layout: de\n"
       "       X11 Model: pc105\n",
       "de"},
      {"rules:      evdev\nmodel:      pc105\nlayout:     fr,us\nvariant:    ,\n", "fr,us"},
      {"# KEYBOARD CONFIGURATION FILE\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"us\"\nXKBVARIANT=\"\"\n", "us"},
      {"# XKBLAYOUT=\"de\"\nXKBLAYOUT=\"\"\n", ""},
      {"   System Locale: n/a\n      X11 Layout: n/a\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(xkbNameInText(c.text), c.name) << c.text;
}

// The first name of a list decides, so us,de is QWERTY, and CZ shows that capitals are accepted. A
// blank first name gives no layout instead of falling through to de.
TEST(KeyLayouts, LayoutNamesGiveTheThreeLayouts) {
  struct Case {
    const char* name;
    std::optional<L> layout;
  } cases[] = {{"de", L::qwertz}, {"ch", L::qwertz}, {"CZ", L::qwertz}, {"fr", L::azerty},
               {"be,us", L::azerty}, {"us", L::qwerty}, {"gb", L::qwerty}, {"us,de", L::qwerty},
               {"", std::nullopt}, {" ,de", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(layoutOfXkbName(c.name), c.layout) << c.name;
}

}  // namespace
}  // namespace platform
