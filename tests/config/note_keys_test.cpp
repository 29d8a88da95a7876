/*
 * Checks how the note input string, the keyboard layout and the NoteKeysBy setting depend on each
 * other, from the plain lookup functions up to the dialog that edits them. A layout gives a string
 * and a string gives back its layout; applyNoteKeys passes that result to the platform, whose
 * state outlives a test and is therefore put back afterwards. The settings also make the trip
 * through an options file, and the dialog tests drive the same record with keys queued in advance.
 */
#include "config/note_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "config/edit_settings_dialog.h"
#include "tests/ui/ui_test_support.h"

namespace {

using L = platform::KeyboardLayout;
namespace K = platform::key;

// Three groups of twelve characters. In each group a letter is followed by its capital, except the
// third, fifth-from-last-letter run aside, and the last, which stand alone: c and m in the first
// group.
const std::string kQwertz = "yYxXcvVbBnNmaAsSdfFgGhHjqQwWerRtTzZu";

TEST(NoteKeys, EachLayoutHasItsStringAndEachStringItsLayout) {
  EXPECT_EQ(config::noteInputStringFor(L::qwertz), kQwertz);
  EXPECT_EQ(config::noteInputStringFor(L::qwerty), "zZxXcvVbBnNmaAsSdfFgGhHjqQwWerRtTyYu");
  // The way back to the layout works only while the three strings differ from each other; a result
  // of 0 from repeatedCharacter means that no character stands twice.
  for (L layout : {L::qwertz, L::qwerty, L::azerty}) {
    const std::string s = config::noteInputStringFor(layout);
    EXPECT_EQ(config::repeatedCharacter(s), 0);
    EXPECT_EQ(config::noteInputLayout(s), layout);
  }
  // The setup program's default is the US string; a string of the user's own has no layout.
  EXPECT_EQ(config::noteInputLayout(config::defaultOptions(config::OptionsProgram::setup).NoteInputString), L::qwerty);
  EXPECT_EQ(config::noteInputLayout("zsxdcvgbhnjmq2w3er5t6y7uZSXDCVGBHNJM"), std::nullopt);
}

// Only "character", in either case, turns positions off by itself; other words count as
// "position". A string without a layout turns them off even under "position".
TEST(NoteKeys, PositionsGoToTheWindowOnlyForAStringOfAKnownLayout) {
  struct Case {
    const char* by;
    std::string notes;
    bool on;
    L layout;
  } cases[] = {
      {"position", kQwertz, true, L::qwertz},
      {"Position", config::noteInputStringFor(L::azerty), true, L::azerty},
      {"anything else", kQwertz, true, L::qwertz},
      {"character", kQwertz, false, L::qwertz},
      {"CHARACTER", kQwertz, false, L::qwertz},
      {"position", "zsxdcvgbhnjmq2w3er5t6y7u", false, L::qwertz},
  };
  for (const Case& c : cases) {
    config::Options o;
    o.NoteKeysBy = c.by;
    o.NoteInputString = c.notes;
    config::applyNoteKeys(o);
    // Starts as qwerty, which no case expects, so a match proves that the call has filled it in.
    L layout = L::qwerty;
    EXPECT_EQ(platform::noteKeysByPosition(layout), c.on) << c.by << " " << c.notes;
    if (c.on) {
      EXPECT_EQ(layout, c.layout) << c.by;
    }
  }
  // The platform keeps this setting for the whole process, so later tests would inherit it.
  platform::setNoteKeysByPosition(false, L::qwertz);
}

TEST(NoteKeys, TheFirstStartTakesTheStringForTheKeyboard) {
  config::Options o;
  EXPECT_TRUE(config::chooseNoteInputString(o, L::azerty));
  EXPECT_EQ(o.NoteInputString, config::noteInputStringFor(L::azerty));
  // Once it is not the default, it is the user's.
  EXPECT_FALSE(config::chooseNoteInputString(o, L::qwerty));
  EXPECT_EQ(o.NoteInputString, config::noteInputStringFor(L::azerty));
  config::Options german;
  // False means that nothing was changed: the default already is the QWERTZ string. An unknown
  // layout leaves it alone too.
  EXPECT_FALSE(config::chooseNoteInputString(german, L::qwertz));
  EXPECT_FALSE(config::chooseNoteInputString(german, std::nullopt));
  EXPECT_EQ(german.NoteInputString, kQwertz);
}

TEST(NoteKeys, TheSettingIsReadAndWrittenOnlyWhenSet) {
  // The process's own file: another run of the tests may be at the same place at the same time.
  const std::string path = ::testing::TempDir() + "note_keys_by." + std::to_string(::getpid()) + ".ini";
  std::remove(path.c_str());
  config::Options o = config::defaultOptions(config::OptionsProgram::tracker);
  o.NoteKeysBy = "character";
  ASSERT_EQ(config::saveOptions(o, config::OptionsProgram::tracker, path.c_str()), 0);
  o.KeyReleaseEndsNote = true;
  ASSERT_EQ(config::saveOptions(o, config::OptionsProgram::tracker, path.c_str()), 0);
  config::Options back;
  config::loadOptions(back, config::OptionsProgram::tracker, path.c_str());
  EXPECT_EQ(back.NoteKeysBy, "character");
  // A MIDI keyboard's note-off follows the key release setting.
  EXPECT_TRUE(back.KeyReleaseEndsNote);
  EXPECT_TRUE(back.MidiNoteOffEndsNote);
  // Back to the default: the key that stands in the file is kept up to date.
  back.NoteKeysBy = "position";
  ASSERT_EQ(config::saveOptions(back, config::OptionsProgram::tracker, path.c_str()), 0);
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  EXPECT_NE(text.str().find("NoteKeysBy=position\n"), std::string::npos) << text.str();
  std::remove(path.c_str());
}

class NoteKeysDialog : public uitest::Headless {
 protected:
  void SetUp() override {
    Headless::SetUp();
    config::options = config::defaultOptions(config::OptionsProgram::tracker);
  }
  void TearDown() override {
    platform::setNoteKeysByPosition(false, L::qwertz);
    Headless::TearDown();
  }
};

// Each key list ends in Enter or Escape, so the dialog finds its whole input waiting and returns.
// In the second case Alt+A and blank fill in the AZERTY string, then Alt+Z and blank replace it;
// Escape in the fourth drops both changes.
TEST_F(NoteKeysDialog, LayoutButtonsFillInTheStringAndTheBoxSetsTheSetting) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    std::string notes;
    const char* by;
  } cases[] = {
      {"QWERTY", {altKeyOf('Y'), ' ', K::kEnter}, config::noteInputStringFor(L::qwerty), "position"},
      {"AZERTY, then QWERTZ", {altKeyOf('A'), ' ', altKeyOf('Z'), ' ', K::kEnter}, kQwertz, "position"},
      {"by character", {altKeyOf('P'), ' ', altKeyOf('O'), K::kEnter}, kQwertz, "character"},
      {"cancelled", {altKeyOf('A'), ' ', altKeyOf('P'), ' ', K::kEscape}, kQwertz, "position"},
      {"key release", {altKeyOf('R'), ' ', altKeyOf('O'), K::kEnter}, kQwertz, "position"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config::options = config::defaultOptions(config::OptionsProgram::tracker);
    // Keys left over from one case must not reach the next dialog.
    platform::keyQueueClear();
    for (uint16_t k : c.keys) uitest::key(k);
    config::ioStringsDialog();
    EXPECT_EQ(config::options.NoteInputString, c.notes);
    EXPECT_EQ(config::options.NoteKeysBy, c.by);
    // Picked by the case's label, so renaming that case changes what is expected. The one box sets
    // both release settings.
    const bool release = std::string(c.what) == "key release";
    EXPECT_EQ(config::options.KeyReleaseEndsNote, release);
    EXPECT_EQ(config::options.MidiNoteOffEndsNote, release);
  }
}

}  // namespace
