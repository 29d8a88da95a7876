/*
 * Writes the editing screen's status lines at fixed positions. drawStatusFrames lays down the two
 * empty panels, and drawStatusPanel then fills them from the editing state, the options and the
 * song, none of which it changes. The small helpers build strings in which "~" switches between
 * the two panel attributes; a mark left open highlights the rest of the text.
 */
#include "editors/status_panel.h"

#include <cstdio>
#include <string>

#include "config/options.h"
#include "editors/editor_play.h"
#include "editors/track_display.h"
#include "ui/screen.h"

namespace {

// Texts with "~" switching the highlight; a width pads them so that a shorter text clears the
// rest of a longer one.
void label(int x, int y, const std::string& text, int width = -1) {
  writeLabel(x, y, kPanelAttr, kPanelHotAttr, text, width);
}
// Mode names and "not set", wholly highlighted (their own "~" marks are dropped).
void highlighted(int x, int y, const char* text, int width) { writeLabel(x, y, kPanelHotAttr, kPanelHotAttr, text, width); }

// Passes three ints whatever the pattern uses: surplus arguments are ignored, so callers fill up
// with 0. A pattern may not ask for more than three or for another type. The result is cut at 95
// characters.
std::string format(const char* pattern, int a, int b, int c) {
  char text[96];
  std::snprintf(text, sizeof text, pattern, a, b, c);
  return text;
}

// Bit 0 of the mask belongs to the first name and bit 4 to the last, so the order of kNames has to
// match the mask bits.
std::string assistMaskText() {
  static const char* const kNames[] = {"Note", "Inst", "Volume", "Effect", "Param"};
  std::string text = "Assist mask: ~";
  std::string fields;
  for (int bit = 0; bit < 5; ++bit)
    if (assistMask() & (1 << bit)) fields += std::string(kNames[bit]) + "~, ~";
  // Takes off the four characters "~, ~" behind the last name: bits 0 and 1 give "Note~, ~Inst".
  if (!fields.empty()) fields.resize(fields.size() - 4);
  return text + fields;
}

std::string assistDataText(const EditorState& s) {
  const std::string dots2(2, char(kEmptyFieldDot));
  // Three characters leave no room for a terminator, which is why the string below is built with
  // an explicit length.
  char note[3];
  formatNoteName(uint8_t(s.assistNote), note);
  std::string text = "Assist data: ~" + std::string(note, 3);
  text += s.assistInstrument > 0 ? format("~ ~%02d", s.assistInstrument, 0, 0) : "~ ~" + dots2;
  text += s.assistVolume >= 0 ? format("~[~%02d", s.assistVolume, 0, 0) : "~[~" + dots2;
  text += "~]~";
  // Effects count from 1, so effect 3 uses tags[2]. Effect 0, or one beyond the tags, shows a dot
  // and four blanks, as wide as a tag with its four hex digits.
  const std::string& tags = config::options.EffectTagString;
  if (s.assistEffect > 0 && size_t(s.assistEffect) <= tags.size())
    text += format("%c%04X", tags[size_t(s.assistEffect - 1)], int(s.assistParam & 0xFFFF), 0);
  else
    text += std::string(1, char(kEmptyFieldDot)) + "    ";
  return text;
}

std::string instrumentText(const EditorState& s) {
  if (s.activeInstrument < 1 || s.activeInstrument > kInstrumentCount)
    return "Instrument: ~" + std::string(2, char(kEmptyFieldDot)) + "~ no instrument";
  return "Instrument: " + format("~%02d~ ", s.activeInstrument, 0, 0) + instrumentSlot(s.activeInstrument).name;
}

// The name of an edit setting's mode; the modes are numbered from 1 (config/options.h).
const char* modeName(int mode, std::initializer_list<const char*> names) {
  // A mode outside the list gives an empty text, which still clears the old one by its padding.
  // The returned pointer outlives the list because the callers pass string literals.
  return mode >= 1 && size_t(mode) <= names.size() ? names.begin()[mode - 1] : "";
}

// Windows are stored from 0 and shown from 1, while rows are shown as stored.
void blockLine(int y, const char* name, bool set, int window, int row) {
  label(87, y, name);
  if (set) label(102, y, format("Window ~%02d~, Row:    ~%d~", window + 1, row, 0), 25);
  else highlighted(102, y, "not set", 25);
}

}  // namespace

void drawStatusFrames() {
  // What the play screen left there (its windows reach between the panels) goes first.
  fillArea(30, 22, 131, 31, kDesktopAttr, ' ');
  for (int x : {32, 85}) {
    const int x2 = x == 32 ? 81 : 128;
    drawFrame(x, 22, x2, 31, kTrackFrameAttr, 0);
    fillArea(x + 1, 23, x2 - 1, 30, kPanelAttr, ' ');
  }
}

void drawStatusPanel(const EditorState& s) {
  const config::Options& o = config::options;
  // The channel and, below, the column are stored from 0 and shown from 1; the other numbers
  // appear as they are stored.
  label(34, 23, format("Sequence: ~%03d~   Channel: ~%3d~   Row:   ~%02d~", s.sequencePos, s.channel + 1, s.row));
  label(34, 24, format("Pattern:  ~%03d~   Track:  ~%04d~   Column: ~%d~", s.pattern, s.track, s.column + 1));
  label(34, 26, assistMaskText(), 46);
  label(34, 27, assistDataText(s));
  label(34, 29, instrumentText(s), 32);
  label(34, 30, format("Note shift: ~%2d~        Row distance: ~%d", s.noteShift, s.rowDistance, 0));
  label(87, 23, "New note instrument:");
  highlighted(108, 23, modeName(o.NewNoteInstMode, {"set ~a~lways", "set if ~z~ero", "~k~eep as it is"}), 19);
  label(87, 24, "New note effect:");
  highlighted(104, 24,
              modeName(o.NewNoteEffectMode, {"~k~eep as it is", "~c~lear effect", "from ~p~rev note", "from ~a~ssist data"}),
              22);
  label(87, 26, format("Sequence length: ~%3d~", song.sequenceLength, 0, 0));
  label(87, 27, format("Number of patterns: ~%3d~,  tracks: ~%4d~", song.patternCount, song.trackCount, 0));
  label(87, 28, editorPlayText(s), 41);
  // The start row alone tells whether a block is set, so both lines change to "not set" together.
  const bool marked = s.blockStartRow != kNoBlock;
  blockLine(29, "Block start", marked, s.blockStartWindow, s.blockStartRow);
  blockLine(30, "Block end", marked, s.blockEndWindow, s.blockEndRow);
}
