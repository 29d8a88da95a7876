#pragma once
// A one-line text editor over the caller's buffer: selection, insert and overwrite, horizontal
// scrolling with a marker cell at each end that shows there is more text that way. The run edits
// a private copy and writes it back unless it ends with Esc.
#include <cstdint>
#include <string>

#include "ui/control.h"
#include "ui/event.h"

class CInputLine : public CControl {
 public:
  explicit CInputLine(int id);
  void draw() override;
  // Returns the text; the result is rcAccept (Enter), rcCancel (Esc) or rcLeave (focus moves).
  const char* run();

  int id;
  int x = 0, y = 0;
  int width = 12;      // the field, one marker cell at each end included
  int maxLength = 10;  // buffer size in bytes, terminator included
  char* text = nullptr;
  int result = 0;
  uint8_t normalAttr, selectionAttr;

  // The text being edited in one run, and where the cursor, the view and the selection are.
  struct Edit {
    std::string buffer;
    int cursor = 0;
    int view = 0;  // index of the first character shown
    int selStart = 0;
    int selEnd = 0;  // selection is [selStart, selEnd)
    int anchor = 0;  // where a mouse selection began
    bool insert = true;
  };
  // What a key asks of the run besides the edit: a key to post for itself, the run's result.
  struct EditStep {
    uint16_t post = 0;
    int result = rcRunning;
  };
  // The edit a run starts with: the caller's text, all of it selected, the cursor at its end.
  Edit startEdit() const;
  // One key's change of the edit, without drawing.
  EditStep editKey(Edit& e, int key) const;

 private:
  enum class Input;
  int capacity() const;    // characters the buffer holds
  int innerWidth() const;  // text cells between the markers
  void keepCursorVisible(Edit& e) const;
  Input decode(CEventContext& context, const Event& ev, bool held) const;
  void editMouse(Edit& e, const Event& ev, bool& held) const;
  void drawEdit(const Edit& e);
  // Clears the markers, puts the caller's cursor back, writes the text back unless the run was
  // cancelled, and draws the field.
  void endEdit(const Edit& e, int cursorStart, int cursorEnd);
};
