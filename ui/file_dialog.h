#pragma once
// The one file chooser: a name line, the files and the directories of the current pattern, Ok
// and Cancel. One instance lives for the whole program and keeps its directory and pattern
// between uses; callers set the pattern they need with setPattern before run.
#include <string>
#include <vector>

#include "ui/event.h"
#include "ui/file_path.h"
#include "ui/input_line.h"
#include "ui/list_box.h"

class CWindow;

class CFileDialog {
 public:
  CFileDialog();
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  // Resolves text (a directory and/or a file pattern, relative or absolute, for example
  // "./*.blk") against the current pattern and takes the result when it is valid: a wildcard
  // pattern stands in an existing directory even when no file matches it yet. Returns the
  // answer of resolveName (0 when refused).
  int setPattern(const char* text);
  // mode fdOpen or fdSave; title nullptr gives the mode's own. Returns the chosen full path, or
  // nullptr when cancelled.
  const char* run(int mode, const char* title = nullptr);
  // Puts a path into the name line for the next run (which otherwise offers the last choice).
  void offerName(const std::string& path);

  const std::string& currentPattern() const { return pattern; }

  // Which of the five fields (0 name, 1 files, 2 directories, 3 Ok, 4 Cancel) has the focus, the
  // one that ran last (Ok acts in it), and the event last handed to a field (-1: none).
  struct FocusState {
    int focus = 0;
    int lastField = 0;
    Event handed;
    int handedTo = -1;
  };
  // Moves the focus for an event that ended a field's run (Tab, Shift-Tab, an Alt+letter, a
  // click on another field), without drawing. True when the event goes back into the queue for
  // the field that runs next.
  bool stepFocus(FocusState& f, const Event& ev) const;

  CListBox files{200, 0, 0, 14, 11};
  CListBox directories{300, 0, 0, 14, 11};
  CInputLine name{100};
  std::string pattern;  // directory with a closing "/", then the file pattern
  std::string result;   // the chosen full path
  int mode = fdOpen;
  int x = 25, y = 6;
  int runResult = 0;

 private:
  struct Parts;
  void layOut(CEventContext& context);
  void drawAll(Parts& p, CWindow& window);
  // Runs the field with the focus once; false when Ok handed an Enter to the field that ran last,
  // which runs at once.
  bool runField(Parts& p, FocusState& f);
  void runName(Parts& p);
  void runList(Parts& p, CListBox& list);
  void fillLists();
  void drawPatternLine();
  std::vector<char> nameBuffer_;
};

// The program's one file chooser, made on first use.
CFileDialog& fileDialog();
