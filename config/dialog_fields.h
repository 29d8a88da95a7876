#pragma once
// Pieces the settings dialogs share: an input line or a list box as an item of the focus loop,
// the labels that name them, and the check of a typed number against its range.
#include <functional>
#include <string>

#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/input_line.h"
#include "ui/list_box.h"

namespace config {

// An input line of `width` cells over `buffer` (maxLength bytes, terminator included).
void placeInputLine(CInputLine& line, int x, int y, int width, int maxLength, char* buffer);

// Adds the line with the hot key of its label. `check` runs after each run that did not end with
// Esc and says whether the text may stand; a text that may not keeps the focus in the line (the
// event that would have moved it is dropped). The item's result is the line's: 0 Enter, 2 Esc,
// 5 the focus moves.
int addInputLine(CFocusLoop& loop, CEventContext& context, CInputLine& line, CLabel& label,
                 std::function<bool()> check);

// Adds the list with the hot key of its label and a region over its first `regionRows` rows.
// `changed` runs for each change of the current line (the list then runs again); an empty list
// moves the focus on.
int addListBox(CFocusLoop& loop, CEventContext& context, CListBox& list, CLabel& label, int regionRows,
               std::function<void()> changed);

// Reads a number as "%d" would (leading blanks, a sign, decimal digits); false when the text holds
// none.
bool readDecimal(const char* text, long& value);
// Reads a number as "%i" would: decimal, hexadecimal after "0x", octal after a leading 0.
bool readCInteger(const char* text, long& value);

}  // namespace config
