#pragma once
// How note keys are read: by character, or by the key's position (the window front end), and the
// note input strings for the three keyboard layouts the tracker knows.
#include <optional>
#include <string>

#include "config/options.h"
#include "platform/key_layouts.h"

namespace config {

// The note input string that puts the notes on the keys where the default string (written for a
// German keyboard) puts them, written for `layout`.
std::string noteInputStringFor(platform::KeyboardLayout layout);
// The layout `text` is written for: the one whose string it is. A string of the user's own is
// taken as written for the keyboard it was typed on, and has none.
std::optional<platform::KeyboardLayout> noteInputLayout(const std::string& text);

// NoteKeysBy=position (anything but "character") reads note keys by position.
bool noteKeysByPositionSetting(const Options& o);
// Tells the front ends what the settings say: by position only for a string of a known layout;
// key releases only when they end notes.
void applyNoteKeys(const Options& o);

// The first start: a note input string that is still the default is replaced by the one for
// `layout`. True when the string changed.
bool chooseNoteInputString(Options& o, std::optional<platform::KeyboardLayout> layout);

}  // namespace config
