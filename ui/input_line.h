#pragma once
// A one-line text editor over the caller's buffer: selection, insert and overwrite, horizontal
// scrolling with a marker cell at each end that shows there is more text that way. The run edits
// a private copy and writes it back unless it ends with Esc.
#include <cstdint>
#include <string>

#include "ui/control.h"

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

 private:
  struct Edit;
  void drawEdit(const Edit& e);
};
