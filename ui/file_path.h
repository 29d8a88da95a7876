#pragma once
// How the file chooser turns what the user typed into a pattern or a path. The chooser keeps one
// pattern, a directory with a closing "/" followed by a file pattern ("/home/me/songs/*.kvs").
// Patterns compare without regard to case, as the DOS chooser did; names keep their case.
#include <string>
#include <string_view>
#include <vector>

bool hasWildcards(const std::string& text);

// The directory part of a pattern (up to and including its last "/") and the rest.
std::string patternDirectory(const std::string& pattern);
std::string patternFile(const std::string& pattern);

// Removes "." components and each ".." with the component before it ("/" stays "/"), and
// collapses doubled slashes. A closing "/" is kept.
std::string normalisePath(const std::string& path);

enum FileDialogMode { fdOpen = 1, fdSave = 2 };

// Answers of resolveName.
enum {
  rnRefused = 0,   // nothing there; the pattern is unchanged
  rnExisting = 1,  // the text named one existing file; the pattern is now its full path
  rnPattern = 2,   // a directory or a wildcard pattern; the pattern changed
  rnNewFile = 3,   // save mode: a new name that can be created; `result` is its full path
};

// Resolves `text` against `pattern` (see above). On rnExisting and rnPattern `pattern` holds the
// new pattern; on rnNewFile `result` holds the new file's path and the pattern is kept.
// A wildcard pattern that matches nothing is refused like a missing name, unless `emptyMaskStands`
// (a caller's own mask, such as *.BLK before the first block is saved): then it stands as long as
// its directory exists.
int resolveName(const std::string& text, std::string& pattern, int mode, std::string& result,
                bool emptyMaskStands = false);

// The lines of the chooser's two lists for `pattern`: the files matching it (no directories, no
// hidden files) and the directories beside them ("." and hidden ones left out, ".." listed except
// at the root). Both in byte order.
void listForPattern(const std::string& pattern, std::vector<std::string>& files,
                    std::vector<std::string>& directories);

// How a file name (bytes, normally UTF-8) is shown on the code page 437 screen: each character
// as its own glyph where the code page has it, else as the nearest one (a letter without its
// accent, "-" for a dash, quotes for curly quotes), else as "?"; bytes that are no UTF-8 show
// as "?" one by one. The name itself is never changed: opening and saving use the bytes.
std::string fileNameGlyphs(std::string_view name);

// What the user typed into a name line, as file name bytes: the screen's keys are code page 437,
// so a typed "\x81" is the UTF-8 "ü"; UTF-8 already there (a name chosen before) stays as it is.
std::string typedFileName(std::string_view typed);

// A file name as a name line holds it: in code page 437 glyphs when typedFileName gives the same
// bytes back (every character has its own glyph), else the bytes themselves, which stay exact.
std::string nameLineText(const std::string& bytes);
