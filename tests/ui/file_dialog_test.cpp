#include "ui/file_dialog.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ui/event.h"
#include "ui_test_support.h"

using namespace uitest;
namespace K = platform::key;
namespace fs = std::filesystem;

namespace {

class FileDialogTest : public Headless {
 protected:
  void SetUp() override {
    Headless::SetUp();
    char templ[] = "/tmp/korvan_fd_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root = templ;
    fs::create_directories(root + "/SUB/deeper");
    for (const char* name : {"/TUNE.MOD", "/other.mod", "/song.kvs", "/SUB/inner.kvs"})
      std::ofstream(root + name) << "x";
    ASSERT_EQ(dialog.setPattern((root + "/*.*").c_str()), rnPattern);
  }
  void TearDown() override {
    Headless::TearDown();
    fs::remove_all(root);
  }
  std::vector<std::string> lines(CListBox& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i) out.push_back(list.lines.stringAt(i)->str());
    return out;
  }
  std::string root;
  CFileDialog dialog;
};

TEST_F(FileDialogTest, PatternTypedInTheNameLine) {
  then([this] {
    EXPECT_EQ(lines(dialog.files), (std::vector<std::string>{"TUNE.MOD", "other.mod", "song.kvs"}));
    EXPECT_EQ(lines(dialog.directories), (std::vector<std::string>{"..", "SUB"}));
    typeText("*.MOD");
    key(K::kEnter);
  });
  then([this] {
    EXPECT_EQ(dialog.currentPattern(), root + "/*.MOD");
    EXPECT_EQ(lines(dialog.files), (std::vector<std::string>{"TUNE.MOD", "other.mod"}));
    std::string shown = root + "/*.MOD";
    EXPECT_EQ(textAt(26, 23, int(shown.size())), shown);  // the pattern line
    EXPECT_EQ(textAt(28, 11, 8), "TUNE.MOD");              // the files list is redrawn
    key(K::kEscape);
  });
  EXPECT_EQ(dialog.run(fdOpen), nullptr);
  EXPECT_EQ(dialog.runResult, rcCancel);
}

// File names are bytes: a UTF-8 name is listed in code page 437 glyphs and chosen as it is.
TEST_F(FileDialogTest, Utf8NamesShowAsGlyphsAndOpenUnderTheirBytes) {
  const std::string name = "M\xC3\xBCller \xE2\x80\x93 Intro.mod";
  std::ofstream(root + "/" + name) << "x";
  std::ofstream(root + "/\xFF\xFE.mod") << "x";  // no UTF-8 at all
  ASSERT_EQ(dialog.setPattern((root + "/*.mod").c_str()), rnPattern);
  then([this, name] {
    EXPECT_EQ(lines(dialog.files)[0], name);
    EXPECT_EQ(textAt(28, 11, 13), "M\x81ller - Intr");
    EXPECT_EQ(textAt(28, 14, 6), "??.mod");
    key(altKeyOf('F'));
    key(K::kEnter);
  });
  const char* path = dialog.run(fdOpen);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::string(path), root + "/" + name);
  // The name line offers the choice again; Enter there gives the same bytes.
  key(K::kEnter);
  path = dialog.run(fdOpen);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::string(path), root + "/" + name);
}

TEST_F(FileDialogTest, SubdirectoryAndParentByName) {
  then([] {
    typeText("SUB/");
    key(K::kEnter);
  });
  then([this] {
    EXPECT_EQ(dialog.currentPattern(), root + "/SUB/*.*");
    EXPECT_EQ(lines(dialog.files), (std::vector<std::string>{"inner.kvs"}));
    typeText("..");
    key(K::kEnter);
  });
  then([this] {
    EXPECT_EQ(dialog.currentPattern(), root + "/*.*");
    typeText("nothing.here");  // a name that resolves to nothing changes nothing
    key(K::kEnter);
  });
  then([this] {
    EXPECT_EQ(dialog.currentPattern(), root + "/*.*");
    key(K::kEscape);
  });
  EXPECT_EQ(dialog.run(fdOpen), nullptr);
}

TEST_F(FileDialogTest, NewNameInSaveModeOnly) {
  typeText("NEW.KVS");
  key(K::kEnter);
  key(K::kEscape);
  EXPECT_EQ(dialog.run(fdOpen), nullptr);  // open mode ignores the name
  typeText("NEW.KVS");
  key(K::kEnter);
  const char* path = dialog.run(fdSave);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::string(path), root + "/NEW.KVS");
  EXPECT_FALSE(fs::exists(root + "/NEW.KVS"));
  // An existing file typed in another case is accepted with its real name.
  typeText("tune.mod");
  key(K::kEnter);
  path = dialog.run(fdOpen);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::string(path), root + "/TUNE.MOD");
}

// A caller's mask stands before any file matches it (the first block saved in a folder): the
// files list is empty under that mask, not the last pattern's files. A typed mask that matches
// nothing, or a mask in a missing directory, leaves the pattern as it was.
TEST_F(FileDialogTest, ACallersMaskStandsWhenNoFileMatchesIt) {
  ASSERT_EQ(dialog.setPattern("./*.BLK"), rnPattern);
  EXPECT_EQ(dialog.currentPattern(), root + "/*.BLK");
  EXPECT_EQ(dialog.setPattern("NOSUCH/*.BLK"), rnRefused);
  EXPECT_EQ(dialog.currentPattern(), root + "/*.BLK");
  then([this] {
    EXPECT_TRUE(lines(dialog.files).empty());
    EXPECT_EQ(lines(dialog.directories), (std::vector<std::string>{"..", "SUB"}));
    std::string shown = root + "/*.BLK";
    EXPECT_EQ(textAt(26, 23, int(shown.size())), shown);
    typeText("*.XYZ");
    key(K::kEnter);
  });
  then([this] {
    EXPECT_EQ(dialog.currentPattern(), root + "/*.BLK");
    typeText("RIFF.BLK");
    key(K::kEnter);
  });
  const char* path = dialog.run(fdSave, " Save Block ");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::string(path), root + "/RIFF.BLK");
}

TEST_F(FileDialogTest, DirectoriesListKeepsTheFocus) {
  ASSERT_EQ(dialog.setPattern((root + "/SUB/deeper/").c_str()), rnPattern);
  // ".." is the first line: choosing it twice climbs two levels without leaving the list.
  key(altKeyOf('D'));
  key(K::kEnter);
  then([this] {
    EXPECT_EQ(dialog.currentPattern(), root + "/SUB/*.*");
    key(K::kEnter);
  });
  then([this] {
    EXPECT_EQ(dialog.currentPattern(), root + "/*.*");
    key(K::kEscape);
  });
  EXPECT_EQ(dialog.run(fdOpen), nullptr);
}

TEST_F(FileDialogTest, OkChoosesTheLineOfTheListThatRanLast) {
  key(altKeyOf('F'));
  key(K::kDown);
  key(altKeyOf('O'));
  key(K::kEnter);
  const char* path = dialog.run(fdOpen);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::string(path), root + "/other.mod");
  // The name line offers the last choice next time.
  key(K::kEnter);
  path = dialog.run(fdOpen);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::string(path), root + "/other.mod");
}

TEST_F(FileDialogTest, MouseChoosesAFile) {
  then([] {
    // A double click on the third line of the files list (rows start at 11).
    click(30, 13);
    click(30, 13);
  });
  const char* path = dialog.run(fdOpen, " Load Song ");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::string(path), root + "/song.kvs");
}

TEST_F(FileDialogTest, CancelButtonAndTitles) {
  then([] {
    EXPECT_EQ(textAt(41, 6, 14), " Save file as ");
    click(63, 13);  // Cancel
  });
  EXPECT_EQ(dialog.run(fdSave), nullptr);
}

TEST_F(FileDialogTest, FocusStepsWithoutDrawing) {
  auto hotKey = [](uint16_t bound) {
    Event e;
    e.target = 0;
    e.kind = evHotKey;
    e.x = bound;
    return e;
  };
  auto press = [](int16_t region) {
    Event e;
    e.target = region;
    e.kind = evMouseDown;
    return e;
  };
  Event typed;
  typed.kind = evKey;
  typed.x = 'a';
  struct Case {
    const char* what;
    int focus;
    Event event;
    int wantFocus;
    bool wantPutBack;
  };
  const Case cases[] = {
      {"Tab moves on", 1, hotKey(K::kTab), 2, false},
      {"Tab wraps from Cancel to the name", 4, hotKey(K::kTab), 0, false},
      {"Shift-Tab wraps from the name to Cancel", 0, hotKey(K::kShiftTab), 4, false},
      {"Alt+D goes to the directories", 0, hotKey(300), 2, false},
      {"a press on Ok gives it the focus and the press", 0, press(400), 3, true},
      {"a press on a region of no field is dropped", 2, press(450), 2, false},
      {"a key typed ahead waits for the field", 1, typed, 1, true},
  };
  for (const Case& c : cases) {
    CFileDialog::FocusState f;
    f.focus = c.focus;
    EXPECT_EQ(dialog.stepFocus(f, c.event), c.wantPutBack) << c.what;
    EXPECT_EQ(f.focus, c.wantFocus) << c.what;
  }
  EXPECT_EQ(textAt(0, 0, 132), std::string(132, ' '));

  // A press handed to a field that comes straight back from it is dropped the second time.
  dialog.files.addLine("TUNE.MOD");
  CFileDialog::FocusState f;
  EXPECT_TRUE(dialog.stepFocus(f, press(200)));
  EXPECT_EQ(f.focus, 1);
  EXPECT_FALSE(dialog.stepFocus(f, press(200)));
  EXPECT_TRUE(dialog.stepFocus(f, press(200)));  // but a new one is handed on again
  // A list without lines takes no press.
  dialog.files.clearLines();
  f = {};
  EXPECT_FALSE(dialog.stepFocus(f, press(200)));
  EXPECT_EQ(f.focus, 0);
}

}  // namespace

// A click on the files list when it lists nothing comes back from the list at once: it must be
// dropped, not handed to the list again and again (the dialog then never read input).
TEST_F(FileDialogTest, ClickOnAnEmptyFilesListIsDropped) {
  fs::create_directory(root + "/EMPTY");
  ASSERT_EQ(dialog.setPattern((root + "/EMPTY/*.*").c_str()), rnPattern);
  then([this] {
    EXPECT_EQ(dialog.files.count(), 0);
    click(30, 13);
  });
  then([] { key(K::kEscape); });
  EXPECT_EQ(dialog.run(fdOpen), nullptr);
}
