/*
 * Runs the edit settings dialog and the key strings dialog without a real screen. Each test queues
 * its keys first and then calls the dialog, which takes them from the queue and returns whether it
 * was accepted. The results are read from the global config::options, which the fixture puts back
 * to the defaults before every test.
 */
#include "config/edit_settings_dialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "config/options.h"
#include "engine/model/song.h"
#include "tests/ui/ui_test_support.h"
#include "ui/event.h"

using namespace uitest;
namespace K = platform::key;

namespace {

class EditSettingsTest : public Headless {
 protected:
  void SetUp() override {
    Headless::SetUp();
    config::options = config::defaultOptions(config::OptionsProgram::tracker);
  }
};

TEST_F(EditSettingsTest, KeysSetTheOptions) {
  struct Case {
    const char* what;
    // Each list ends with the Enter or Escape that closes the dialog.
    std::vector<uint16_t> keys;
    bool answer;
    void (*expect)(const config::Options&);
  };
  // Space toggles a box, so the expected flags build on the defaults. Toggling T and P leaves 0,
  // so those two start set; adding N and L then gives 1 + 4 + 8 + 16 = 29.
  const Case cases[] = {
      {"Escape changes nothing", {K::kDown, K::kEscape}, false,
       [](const config::Options& o) { EXPECT_EQ(o, config::defaultOptions(config::OptionsProgram::tracker)); }},
      {"a new-note effect mode", {K::kDown, altKeyOf('O'), K::kEnter}, true,
       [](const config::Options& o) { EXPECT_EQ(o.NewNoteEffectMode, 2); }},
      {"line feed off", {altKeyOf('F'), K::kDown, K::kDown, K::kDown, altKeyOf('O'), K::kEnter}, true,
       [](const config::Options& o) { EXPECT_EQ(o.AutoFeedMode, 4); }},
      {"every assist box cleared", {altKeyOf('T'), ' ', altKeyOf('P'), ' ', altKeyOf('O'), K::kEnter}, true,
       [](const config::Options& o) { EXPECT_EQ(o.InstructionAssistFlags, 0); }},
      {"note and volume boxes added", {altKeyOf('N'), ' ', altKeyOf('L'), ' ', altKeyOf('O'), K::kEnter}, true,
       [](const config::Options& o) { EXPECT_EQ(o.InstructionAssistFlags, 1 + 4 + 8 + 16); }},
      {"check boxes", {altKeyOf('Y'), ' ', altKeyOf('V'), ' ', altKeyOf('O'), K::kEnter}, true,
       [](const config::Options& o) {
         EXPECT_TRUE(o.PlayInstOnEdit);
         EXPECT_TRUE(o.RealtimeVelocity);
       }},
      {"the measure rebuilds the row highlight", {altKeyOf('M'), '8', K::kEnter}, true,
       [](const config::Options& o) {
         EXPECT_EQ(o.Measure, 8);
         // Row 8 starts a measure of 8 and gets 18; row 4 no longer does and gets 19.
         EXPECT_EQ(song.rowHighlight[8], 18);
         EXPECT_EQ(song.rowHighlight[4], 19);
       }},
      {"strings from FX & Note Keys stay when the dialog is cancelled",
       {altKeyOf('K'), K::kEnter, 'q', 'y', K::kEnter, K::kEscape}, false,
       [](const config::Options& o) { EXPECT_EQ(o.NoteInputString, "qy"); }},
  };
  for (const Case& c : cases) {
    config::options = config::defaultOptions(config::OptionsProgram::tracker);
    // Keys left over from one case would otherwise be played into the next dialog.
    platform::keyQueueClear();
    for (uint16_t k : c.keys) key(k);
    EXPECT_EQ(config::editSettingsDialog(), c.answer) << c.what;
    c.expect(config::options);
  }
}

TEST_F(EditSettingsTest, MidiChordsHasItsBox) {
  for (uint16_t k : {altKeyOf('H'), uint16_t(' '), altKeyOf('O'), K::kEnter}) key(k);
  EXPECT_TRUE(config::editSettingsDialog());
  EXPECT_TRUE(config::options.MidiChords);
  // The options are not reset here, so the same Space now clears the box that the first run set.
  for (uint16_t k : {altKeyOf('H'), uint16_t(' '), K::kEnter}) key(k);
  EXPECT_TRUE(config::editSettingsDialog());
  EXPECT_FALSE(config::options.MidiChords);
}

TEST_F(EditSettingsTest, AStringThatRepeatsACharacterIsRefused) {
  // The result is the repeated character itself, or 0 when there is none.
  EXPECT_EQ(config::repeatedCharacter("yYxXy"), 'y');
  EXPECT_EQ(config::repeatedCharacter(config::options.NoteInputString), 0);
  EXPECT_EQ(config::repeatedCharacter(config::options.EffectTagString), 0);
  EXPECT_EQ(config::repeatedCharacter(config::options.ExtendedFxString), 0);
  for (uint16_t k : {uint16_t('a'), uint16_t('b'), uint16_t('a'), K::kEnter}) key(k);
  // Set up before the dialog opens but run while it is open, since it reads the message box from
  // the screen.
  then([] {
    // The message box over the dialog names the character; Enter closes it.
    bool found = false;
    // Looks for the 17 characters at every position, so the test does not depend on where the box
    // is placed.
    for (int y = 0; y < 34 && !found; ++y)
      for (int x = 0; x < 100 && !found; ++x) found = textAt(x, y, 17) == "The character \"a\"";
    EXPECT_TRUE(found);
    key(K::kEnter);
    // Back in the note line: a string without repeats is taken.
    for (uint16_t k : {uint16_t('a'), uint16_t('b'), K::kEnter}) key(k);
  });
  // One call covers both attempts: the refused "aba" keeps the dialog open, and "ab" replaces it.
  EXPECT_TRUE(config::ioStringsDialog());
  EXPECT_EQ(config::options.NoteInputString, "ab");
}

}  // namespace
