/*
 * Runs the modal Instrument Library dialog, which edits groups of instrument entries held in a
 * profile. The [Groups] section names the groups, and each group has a section whose keys are its
 * entry lines, so one text serves as list line, profile key and parseable entry. Choosing a group
 * refills the entry list, and a changed entry has to be replaced in both profile and list. Playing
 * and settings borrow the scratch slot for as long as they run. The library is saved after the
 * window closes.
 */
#include "instruments/instrument_library.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/player.h"
#include "engine/model/song.h"
#include "instruments/instrument_header.h"
#include "instruments/instrument_list.h"
#include "instruments/instrument_settings.h"
#include "platform/keyboard.h"
#include "ui/colors.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_fields.h"
#include "ui/event.h"
#include "ui/input_line.h"
#include "ui/list_box.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/text_input_dialog.h"
#include "ui/window.h"

namespace key = platform::key;

// While this is null, play sounds the entry itself behind a message box. A hook has to return only
// when playing is over, because the scratch slot is emptied right after it.
void (*playInstrumentWindowHook)() = nullptr;

namespace {

constexpr const char* kGroups = "Groups";
// These ids lie above the controls' 10010 to 10150, so that runEntries can tell its own hot keys
// from other events.
constexpr int16_t kCutKey = 10200, kCopyKey = 10201, kPasteKey = 10202;
// Positions in the focus loop, fixed by the order in which run adds the fields: group list 0, New
// 1, Delete 2, entry list 3, eight buttons 4 to 11, Filename 12. Adding or moving a field in run
// means changing these too.
constexpr int kEntryIndex = 3, kFileIndex = 12;

// A group name becomes a section header and a line of [Groups]: what would change how the file
// reads is replaced.
std::string groupName(std::string name) {
  // "Bass[1]" becomes "Bass_1_". Different names can meet in one result: "a=b" and "a;b" both give
  // "a_b".
  for (char& c : name)
    if (c == '[' || c == ']' || c == ';' || c == '=') c = '_';
  return name;
}

// Collects the keys first, so that callers don't walk the profile while they use them. It moves
// the profile's selected section, and a section that cannot be selected gives an empty list.
std::vector<std::string> sectionLines(CProfile& profile, const char* section) {
  std::vector<std::string> lines;
  if (!profile.selectSection(section)) return lines;
  std::string line;
  while (profile.nextKey(line))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// group_ names the section whose entries are listed and is empty when there is no group.
// clipboard_ holds one entry line and outlives a change of group, so cut and paste can move an
// entry between groups.
class LibraryDialog {
 public:
  explicit LibraryDialog(const char* iniPath) : library_(iniPath) {}
  void run();

 private:
  CProfile& profile() { return library_.profile(); }
  // Null when the list is empty. Callers that open another dialog or replace the line copy the
  // text first, so as not to depend on this pointer afterwards.
  const char* selectedEntry() { return entries_.count() ? entries_.currentLine() : nullptr; }
  void fillGroups();
  void fillEntries();
  void showEntry();
  void addEntry(const std::string& line);
  void setEntryLabels(bool entryListFocused);
  int runEmpty(bool entryList);
  int runGroups();
  int runEntries();
  int runFileName();
  void newGroup();
  void deleteGroup();
  void play();
  void putIntoSong();
  void getFromSong();
  void importFile();
  void settings();
  void cut();
  void copy();
  void paste();
  void sampler();
  void withScratchSlot(const std::string& line, const std::function<void()>& use);

  InstrumentLibrary library_;
  std::string group_, clipboard_;
  CEventContext context_{CEventContext::kModal};
  // loop_ is constructed from context_, which therefore has to stay declared above it.
  CFocusLoop loop_{context_};
  CListBox groups_{10010, 11, 7, 18, 16};
  CListBox entries_{10040, 33, 7, 60, 16};
  CLabel groupsLabel_{11, 6, "G~r~oups"};
  CLabel entriesLabel_{33, 6, "~I~nstruments"};
  CLabel fileLabel_{33, 24, "~F~ilename:"};
  CInputLine file_{10130};
  char fileText_[81] = {};
  CButton new_{10020, 11, 24, "New", 8};
  CButton delete_{10030, 21, 24, "Delete", 8};
  CButton play_{10050, 97, 7, "Play", 20};
  CButton put_{10060, 97, 9, "~P~ut into Song", 20};
  CButton get_{10070, 97, 11, "~G~et from Song", 20};
  CButton import_{10080, 97, 13, "I~m~port File", 20};
  CButton settings_{10090, 97, 15, "~S~ettings", 20};
  CButton cut_{10100, 97, 17, "Cut", 20};
  CButton copy_{10110, 97, 19, "Copy", 20};
  CButton paste_{10120, 97, 21, "Paste", 20};
  CButton sampler_{10140, 97, 24, "S~a~mpler", 20};
  CButton ok_{10150, 105, 27, "~O~k", 8};
};

void LibraryDialog::fillGroups() {
  groups_.clearLines();
  for (const std::string& g : sectionLines(profile(), kGroups)) groups_.addLine(g.c_str());
  // Tries to keep the chosen group, then reads group_ back from the list, so that it names a
  // listed group or is empty.
  if (!group_.empty()) groups_.showLine(group_.c_str());
  const char* line = groups_.currentLine();
  group_ = line ? line : "";
  // The first fill comes before the lists are drawn; run draws them itself.
  if (groups_.drawn()) groups_.draw();
}

void LibraryDialog::fillEntries() {
  entries_.clearLines();
  // Without a group the list stays empty, and showEntry then clears the Filename field.
  if (!group_.empty())
    for (const std::string& e : sectionLines(profile(), group_.c_str())) entries_.addLine(e.c_str());
  if (entries_.drawn()) entries_.draw();
  showEntry();
}

// The Filename field and the line under it show the selected entry.
void LibraryDialog::showEntry() {
  const char* line = selectedEntry();
  LibraryEntry e = parseEntry(line ? line : "");
  std::snprintf(fileText_, sizeof fileText_, "%s", line ? e.file.c_str() : "");
  char info[96] = "";
  if (line)
    std::snprintf(info, sizeof info, "C-2 rate %u Hz   Volume %d   Loop %lu-%lu", unsigned(e.c2Rate), int(e.volume),
                  static_cast<unsigned long>(e.loopStart), static_cast<unsigned long>(e.loopEnd));
  mouseHide();
  file_.draw();
  writeText(33, 26, colorTable[clWindowBody], info, 60);
  mouseShow();
}

void LibraryDialog::addEntry(const std::string& line) {
  // Tested before the group, so that a source which gave no line ends without a message.
  if (line.empty()) return;
  if (group_.empty()) {
    msgBox("Make a group first (New)", " Instrument Library ", mbOk, 20, 5);
    return;
  }
  // The whole line is the key and has no value, which is why sectionLines can read entries back as
  // keys.
  profile().setString(group_.c_str(), line.c_str(), nullptr);
  entries_.addLine(line.c_str());
  entries_.goToLine(entries_.count() - 1);
  entries_.draw();
  showEntry();
}

// The keys appear on the buttons only while the entry list has the focus, as they act only then.
void LibraryDialog::setEntryLabels(bool focused) {
  play_.label = focused ? "Play  ~Enter~" : "Play";
  cut_.label = focused ? "Cut  ~^Del~" : "Cut";
  copy_.label = focused ? "Copy  ~^Ins~" : "Copy";
  paste_.label = focused ? "Paste  ~Ins~" : "Paste";
  mouseHide();
  for (CButton* b : {&play_, &cut_, &copy_, &paste_}) b->draw();
  mouseShow();
}

// A list without lines still holds the focus: it waits for what moves it on.
int LibraryDialog::runEmpty(bool entryList) {
  CEventContext context(0);
  Event e;
  context.getEvent(e);
  // An event meant for another target goes back into the queue, and leaving lets the dialog deal
  // with it.
  if (e.target != -1) {
    context.putEvent(e);
    return rcLeave;
  }
  if (e.kind != evKey) return rcRunning;
  if (e.x == key::kEscape) return rcCancel;
  // Ins has to work here too, or nothing could be pasted into an empty group from the keyboard.
  if (entryList && e.x == key::kIns) paste();
  return rcRunning;
}

int LibraryDialog::runGroups() {
  if (groups_.count() == 0) return runEmpty(false);
  groups_.run(rcChanged);
  int r = groups_.result;
  if (r == rcChanged) {
    const char* line = groups_.currentLine();
    // group_ has to be set before fillEntries, which reads the section of that name.
    group_ = line ? line : "";
    fillEntries();
    return rcRunning;
  }
  if (r == rcAccept) {
    loop_.setFocusIndex(kEntryIndex);
    return rcRunning;
  }
  return r;
}

int LibraryDialog::runEntries() {
  setEntryLabels(true);
  int r = rcRunning;
  {
    // Lives only in this block, so it is gone before play opens anything below.
    CEventContext keys(0);
    keys.addHotKey(kCutKey, key::kCtrlDel);
    keys.addHotKey(kCopyKey, key::kCtrlIns);
    keys.addHotKey(kPasteKey, key::kIns);
    if (entries_.count() == 0) {
      r = runEmpty(true);
    } else {
      entries_.run(rcChanged);
      r = entries_.result;
    }
    // A queued event may be what ended the list's run. One of the three keys is handled here, and
    // anything else is put back.
    if (keys.queued() > 0) {
      Event e;
      keys.getEvent(e);
      bool ours = e.kind == evHotKey && (e.x == kCutKey || e.x == kCopyKey || e.x == kPasteKey);
      if (!ours) keys.putEvent(e);  // passed on to the dialog
      setEntryLabels(false);
      if (e.x == kCutKey && ours) cut();
      if (e.x == kCopyKey && ours) copy();
      if (e.x == kPasteKey && ours) paste();
      // Replaces the list's own result, so that a handled key does not also move the focus or
      // close the dialog.
      if (ours) r = rcRunning;
    }
  }
  setEntryLabels(false);
  if (r == rcChanged) {
    showEntry();
    return rcRunning;
  }
  if (r == rcAccept) {
    play();
    return rcRunning;
  }
  return r == rcEmpty ? int(rcRunning) : r;
}

// The edited text becomes the selected entry's file field when the field is left.
int LibraryDialog::runFileName() {
  file_.run();
  int r = file_.result;
  const char* line = selectedEntry();
  // Escape drops the edit, and an unchanged name writes nothing.
  if (r != rcCancel && line && parseEntry(line).file != fileText_) {
    if (!fileFieldFits(fileText_)) {
      msgBox("A file name with , ; or = cannot be kept in INSTLIB.INI", " Instrument Library ", mbOk, 20, 5);
      // Puts the stored name back over the rejected one, while keepFocus leaves the user in the
      // field.
      showEntry();
      loop_.keepFocus();
      return rcRunning;
    }
    std::string old = line, replaced = withFileField(old, fileText_);
    // Profile and list change together; a list line that differed from its key could no longer be
    // found by a later cut or replacement.
    profile().replaceKey(group_.c_str(), old.c_str(), replaced.c_str());
    entries_.replaceLine(entries_.currentIndex(), replaced.c_str());
    entries_.draw();
    showEntry();
  }
  // Enter in the field only ends the edit and does not close the dialog.
  return r == rcAccept ? int(rcRunning) : r;
}

void LibraryDialog::newGroup() {
  std::string name;
  if (!textInputDialog(" New Group ", name, 16) || name.empty()) return;
  // Cleaned before the search, since the stored names are clean: a typed "a=b" has to match an
  // existing "a_b". A known name is then selected instead of added again.
  name = groupName(name);
  bool known = false;
  for (const std::string& g : sectionLines(profile(), kGroups)) known = known || g == name;
  if (!known) profile().setString(kGroups, name.c_str(), nullptr);
  group_ = name;
  fillGroups();
  fillEntries();
}

void LibraryDialog::deleteGroup() {
  if (group_.empty()) return;
  if (entries_.count() > 0 &&
      msgBox(" The group contains instruments!\n Do you really want to delete it ? ", " ! WARNING ! ", mbYes | mbNo,
             20, 5) != mbYes)
    return;
  profile().deleteKey(kGroups, group_.c_str());
  // Forgotten before the refill, so that fillGroups takes whatever line the list makes current.
  group_.clear();
  fillGroups();
  fillEntries();
}

// Loads the entry into the scratch slot, shows it on the instrument list's own line while `use`
// runs, then empties the slot and puts the list back where it was.
void LibraryDialog::withScratchSlot(const std::string& line, const std::function<void()>& use) {
  InstrumentList& list = instrumentList();
  int kept = list.selectedSlot();
  // When the entry cannot be loaded, `use` is not called and the instrument list stays as it was.
  if (!library_.loadEntry(line, kScratchSlot)) return;
  list.showScratchLine(true);
  list.selectSlot(kScratchSlot);
  use();
  // Stopped before the slot is emptied, so that the player is not left with a deleted sample.
  stopInstrument();
  deleteInstrument(kScratchSlot);
  list.showScratchLine(false);
  if (kept) list.selectSlot(kept);
}

void LibraryDialog::play() {
  const char* line = selectedEntry();
  if (!line) return;
  withScratchSlot(line, [] {
    if (playInstrumentWindowHook) {
      playInstrumentWindowHook();
      return;
    }
    playInstrument(kScratchSlot, 24);
    // Holds the scratch slot while the note sounds; without this wait, withScratchSlot would stop
    // it at once.
    msgBox("Playing at C-2", " Play ", mbOk, 20, 5);
  });
}

void LibraryDialog::putIntoSong() {
  const char* line = selectedEntry();
  if (!line) return;
  // Copied because selectInstrument runs before the text is used. A slot of 0 means that none was
  // chosen.
  std::string entry = line;
  int slot = selectInstrument(false);
  if (slot) library_.loadEntry(entry, slot);
}

void LibraryDialog::getFromSong() {
  int slot = selectInstrument(false);
  if (!slot) return;
  addEntry(library_.saveSlot(slot));
}

void LibraryDialog::importFile() { addEntry(library_.importFile()); }

void LibraryDialog::settings() {
  const char* selected = selectedEntry();
  if (!selected) return;
  std::string old = selected;
  std::string file = fileText_;
  // Using the scratch slot may mark the song as modified although it is no part of the song. The
  // headers and the flag are kept to undo that below.
  InstrumentHeaders before = songHeaders();
  bool wasModified = songModified;
  withScratchSlot(old, [&] {
    std::string name = instrumentSlot(kScratchSlot).name;
    bool ok = instrumentSettingsDialog() == rcAccept;
    const Instrument& in = instrumentSlot(kScratchSlot);
    // The name is kept apart from the header copy that the settings dialog edits, so a cancelled
    // dialog may still have renamed the instrument. Only a cancel with the name unchanged leaves
    // the entry alone.
    if (!ok && name == in.name) return;
    LibraryEntry e = entryOfSlot(in, file);
    std::string line = entryLine(e);
    if (line == old) return;
    profile().replaceKey(group_.c_str(), old.c_str(), line.c_str());
    entries_.replaceLine(entries_.currentIndex(), line.c_str());
  });
  // The song is changed only when a slot of its own was.
  InstrumentHeaders after = songHeaders();
  bool songChanged = false;
  for (int slot = 1; slot < kScratchSlot; ++slot)
    songChanged = songChanged || !(before[size_t(slot - 1)] == after[size_t(slot - 1)]);
  // The old flag is restored, not cleared, so changes made before the dialog still count.
  if (!songChanged) songModified = wasModified;
  entries_.draw();
  showEntry();
}

void LibraryDialog::cut() {
  const char* line = selectedEntry();
  if (!line) return;
  // Copied while the line still exists; removeLine comes last because `line` is also the key to
  // delete.
  clipboard_ = line;
  profile().deleteKey(group_.c_str(), line);
  entries_.removeLine(-1);
  entries_.draw();
  showEntry();
}

void LibraryDialog::copy() {
  if (const char* line = selectedEntry()) clipboard_ = line;
}

void LibraryDialog::paste() {
  if (clipboard_.empty()) {
    msgBox("Clipboard is empty", "Unable to Paste", mbOk, 20, 5);
    return;
  }
  addEntry(clipboard_);
}

void LibraryDialog::sampler() {
  if (const char* line = selectedEntry()) library_.runSampler(line);
}

void LibraryDialog::run() {
  file_.x = 45;
  file_.y = 24;
  file_.width = 48;
  // The size counts the terminator, so the field holds at most 80 characters.
  file_.maxLength = sizeof fileText_;
  file_.text = fileText_;
  for (CListBox* list : {&groups_, &entries_}) {
    bool isGroups = list == &groups_;
    // isGroups is captured by value because the lambda runs long after this loop has ended.
    addListField(loop_, *list, isGroups ? groupsLabel_ : entriesLabel_,
                 [this, isGroups] { return isGroups ? runGroups() : runEntries(); });
    if (isGroups) {
      addActionButton(loop_, new_, [this] { newGroup(); });
      addActionButton(loop_, delete_, [this] { deleteGroup(); });
    }
  }
  addActionButton(loop_, play_, [this] { play(); });
  addActionButton(loop_, put_, [this] { putIntoSong(); });
  addActionButton(loop_, get_, [this] { getFromSong(); });
  addActionButton(loop_, import_, [this] { importFile(); });
  addActionButton(loop_, settings_, [this] { settings(); });
  addActionButton(loop_, cut_, [this] { cut(); });
  addActionButton(loop_, copy_, [this] { copy(); });
  addActionButton(loop_, paste_, [this] { paste(); });
  addInputField(loop_, file_, fileLabel_, [this] { return runFileName(); });
  addActionButton(loop_, sampler_, [this] { sampler(); });
  loop_.addButton(ok_);

  CWindow window(0);
  window.setTitle(" Instrument Library ");
  window.open(8, 4, 122, 29);
  fillGroups();
  fillEntries();
  mouseHide();
  for (CLabel* l : {&groupsLabel_, &entriesLabel_, &fileLabel_}) l->draw();
  groups_.draw();
  entries_.draw();
  for (CButton* b : {&new_, &delete_, &play_, &put_, &get_, &import_, &settings_, &cut_, &copy_, &paste_, &sampler_, &ok_})
    b->draw();
  mouseShow();
  showEntry();
  // Asked after the window is drawn, so that the warning appears over it; the dialog can still be
  // used.
  if (!library_.readable())
    msgBox("INSTLIB.INI cannot be read: changes to the library will not be saved", " Instrument Library ", mbOk, 20,
           5);
  loop_.run();  // Ok and Escape both close it; the library keeps what was done
  window.close();
  library_.save();
}

}  // namespace

// The clipboard and the chosen group belong to this object and do not last from one call to the
// next.
void instrumentLibraryDialog(const char* iniPath) {
  LibraryDialog dialog(iniPath);
  dialog.run();
}
