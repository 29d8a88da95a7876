#pragma once
// A scrolling view of a sorted string list with a vertical scroll bar in the column to its right.
// The cursor is top + row; it survives between runs, so a dialog that runs the list again finds
// it where the user left it.
#include <cstdint>

#include "ui/classlib/text_string.h"
#include "ui/control.h"
#include "ui/event.h"
#include "ui/scroll_bar.h"

class CListBox : public CControl, public CScrollBar {
 public:
  CListBox(int id, int x, int y, int width, int height);
  CListBox(const CListBox&) = delete;
  CListBox& operator=(const CListBox&) = delete;

  void draw() override;
  void drawBar() override;
  // The list, its scroll bar and its highlight bar are all off the screen.
  void drawAgain() override;
  // Runs the list; returns the current line's text (nullptr with result rcEmpty when it is
  // empty). With reportChanges rcChanged the run also ends (result rcChanged) as soon as the
  // cursor line changes.
  const char* run(int reportChanges = rcRunning);

  void addLine(const char* text);
  void insertLine(const char* text);
  const char* currentLine();
  int showLine(const char* text);
  int goToLine(int i);
  void removeLine(int i);
  void removeText(const char* text);
  int replaceLine(int i, const char* text);
  void clearLines();

  // One navigation key's change of the view (top and row) or of the result, without drawing;
  // true when a letter search moved the cursor, which redraws the lines even if top stayed.
  bool moveByKey(int key);

  int count() const { return lines.count(); }
  int currentIndex() const { return top + row; }

  CHighlightBar bar;
  int top = 0;
  int row = 0;
  // The lines are file names: shown through fileNameGlyphs, returned as they are.
  bool fileNames = false;
  CStringList lines{1};
  int id;
  uint8_t normalAttr, runningAttr, idleAttr;
  int x, y, width, height;
  int result = 0;

 private:
  enum class Input;
  // What one run keeps between events: the button held on the lines or on the thumb, and the
  // keys the run posted itself (let through while the mouse is held).
  struct RunState {
    CEventContext& context;
    bool held = false;
    bool dragging = false;
    int ownKeys = 0;
    void post(uint16_t k) {
      context.postKey(k);
      ++ownKeys;
    }
  };
  Input decode(CEventContext& context, Event& ev, RunState& s);
  void scrollBarMouse(const Event& ev, RunState& s);
  void linesMouse(const Event& ev, RunState& s);
  void showRunning();
  void showPosition();
  void showScrolled();
  void showIdle();
  void drawLines();
  void redrawLines();  // keeps the highlight bar right when the view scrolls under it
  void place(int index);
  void colourRow(uint8_t attr);
  bool letterSearch(int key);
};
