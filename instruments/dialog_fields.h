#pragma once
// What the instrument dialogs share about their fields and buttons.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/event.h"
#include "ui/input_line.h"
#include "ui/list_box.h"

// A decimal number from the text of an input line (blanks around it allowed); false for
// anything else, an empty text included.
bool parseDecimal(const char* text, uint32_t& value);
// The " Illegal Input " message box of the instrument dialogs.
void illegalInput(const char* text);
// Adds an input line to the focus loop: its region, the hot key of its label (highlighted while
// it runs) and what one run of it does. Returns its index.
int addInputField(CFocusLoop& loop, CInputLine& line, CLabel& label, std::function<int()> run);
// The same for a list box; its region takes in the scroll bar column beside it.
int addListField(CFocusLoop& loop, CListBox& list, CLabel& label, std::function<int()> run);
// Adds a button that acts inside the dialog: pressing it runs the action and the dialog goes on.
void addActionButton(CFocusLoop& loop, CButton& button, std::function<void()> action);
