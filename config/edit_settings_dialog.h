#pragma once
// The Edit Settings dialog (Options menu and F9 in the track editor) and its "FX & Note Keys"
// dialog for the three typing strings. Both work on config::options, which the configuration
// file saves and loads.
#include <string>

namespace config {

// Runs the dialog; on "~O~k" the settings take effect at once (the row highlight is rebuilt for
// the measure). Returns true for "~O~k".
bool editSettingsDialog();
// The "Effect- and Note-I/O Strings" dialog; true when it was closed with "~O~k". A string with a
// character used twice is refused with a message and the dialog stays open.
bool ioStringsDialog();

// The first character that appears twice in `text`, or 0.
char repeatedCharacter(const std::string& text);
// The message for a typing string that repeats a character, or "" when it does not.
std::string typingStringProblem(const char* what, const std::string& text);

}  // namespace config
