#pragma once
// What the settings and instrument dialogs share about their fields and buttons: placing an input
// line, reading the number typed into one, the " Illegal Input " box, and adding fields and
// buttons to a focus loop.
#include <cstdint>
#include <functional>

#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/event.h"
#include "ui/input_line.h"
#include "ui/list_box.h"

// The ways a field's text may hold a number.
enum class NumberText {
  leadingDecimal,  // as "%d" reads it: blanks, a sign, decimal digits; what follows is ignored
  leadingInteger,  // as "%i": decimal, hexadecimal after "0x", octal after a leading 0
  wholeDecimal,    // decimal digits and blanks around them, nothing else; at most 4294967295
};
// Reads the number in `text` (nullptr holds none); false, with `value` untouched, when the text
// holds none of that form or one out of range.
bool parseNumber(const char* text, NumberText form, long& value);
// The same for an unsigned field: a number below 0 or above 4294967295 is refused.
bool parseNumber(const char* text, NumberText form, uint32_t& value);

// An input line of `width` cells over `buffer` (maxLength bytes, terminator included).
void placeInputLine(CInputLine& line, int x, int y, int width, int maxLength, char* buffer);
// The " Illegal Input " message box of the instrument dialogs.
void illegalInput(const char* text);
// Adds an input line to the focus loop: its region, the hot key of its label (highlighted while
// it runs) and what one run of it does. Returns its index.
int addInputField(CFocusLoop& loop, CInputLine& line, CLabel& label, std::function<int()> run);
// The same for a list box; its region takes in the scroll bar column beside it.
int addListField(CFocusLoop& loop, CListBox& list, CLabel& label, std::function<int()> run);
// Adds a button that acts inside the dialog: pressing it runs the action and the dialog goes on.
void addActionButton(CFocusLoop& loop, CButton& button, std::function<void()> action);
