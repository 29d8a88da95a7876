/*
 * Derives the note input string of each known keyboard layout from the default one, recognises a
 * string by comparing it with these, and tells the platform layer how to read note keys.
 */
#include "config/note_keys.h"

#include <strings.h>

#include "platform/keyboard.h"

namespace config {

namespace {

constexpr platform::KeyboardLayout kLayouts[] = {platform::KeyboardLayout::qwertz,
                                                 platform::KeyboardLayout::qwerty,
                                                 platform::KeyboardLayout::azerty};

}  // namespace

// A fresh Options supplies the default string, whatever the user has set.
std::string noteInputStringFor(platform::KeyboardLayout layout) {
  return platform::translateForLayout(Options().NoteInputString, platform::KeyboardLayout::qwertz, layout);
}

std::optional<platform::KeyboardLayout> noteInputLayout(const std::string& text) {
  for (platform::KeyboardLayout layout : kLayouts)
    if (text == noteInputStringFor(layout)) return layout;
  return std::nullopt;
}

// Case does not matter, and an empty value counts as position.
bool noteKeysByPositionSetting(const Options& o) { return strcasecmp(o.NoteKeysBy.c_str(), "character") != 0; }

void applyNoteKeys(const Options& o) {
  const auto layout = noteInputLayout(o.NoteInputString);
  // Without a known layout the flag is false, and qwertz only fills the argument.
  platform::setNoteKeysByPosition(noteKeysByPositionSetting(o) && layout.has_value(),
                                  layout.value_or(platform::KeyboardLayout::qwertz));
  platform::setKeyReleasesWanted(o.KeyReleaseEndsNote);
}

bool chooseNoteInputString(Options& o, std::optional<platform::KeyboardLayout> layout) {
  if (!layout || o.NoteInputString != Options().NoteInputString) return false;
  const std::string chosen = noteInputStringFor(*layout);
  // For a layout whose string equals the default, nothing changes and false is returned.
  if (chosen == o.NoteInputString) return false;
  o.NoteInputString = chosen;
  return true;
}

}  // namespace config
