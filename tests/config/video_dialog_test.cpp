/*
 * Runs the video settings and directories dialogs on scripted input and checks what ends up in
 * config::options. A test queues its first keys and its then() steps before it calls the dialog;
 * the steps run in order inside that call, reading the screen or queueing further keys. Both
 * dialogs return 0 after an accept and after a cancel, so the options have to show which happened.
 * Those options are global, so each test starts from the tracker defaults and puts them back.
 */
#include "config/video_dialog.h"

#include <string>
#include <vector>

#include "config/options.h"
#include "tests/ui/ui_test_support.h"

using namespace uitest;

namespace {

constexpr uint16_t kEnter = 13, kEsc = 27, kTab = 9;

class VideoDialog : public Headless {
 protected:
  void SetUp() override {
    Headless::SetUp();
    config::options = config::defaultOptions(config::OptionsProgram::tracker);
  }
  void TearDown() override {
    config::options = config::defaultOptions(config::OptionsProgram::tracker);
    Headless::TearDown();
  }
};

TEST_F(VideoDialog, RegistersAreReadAsCIntegersAndShownInHex) {
  struct Case {
    std::string typed;
    int value;
    const char* shown;
  };
  // A leading 0 means octal, so 010 is 8; 0x12345 keeps its low 16 bits, 0x2345; text that is no
  // number leaves the old value. The shown strings are padded to the six cells that textAt reads.
  const std::vector<Case> cases = {{"36", 36, "0x24  "}, {"0x7f", 0x7F, "0x7F  "}, {"010", 8, "0x8   "},
                                   {"0x12345", 0x2345, "0x2345"}, {"none", 0x7F, "0x7F  "}};
  for (const Case& c : cases) {
    // An accepted value stays in the options, so each case starts from 0x7F again, which the last
    // one expects to keep.
    config::options.AX = 0x7F;
    typeText(c.typed);
    key(kTab);
    then([c] {
      EXPECT_EQ(textAt(19, 7, 6), c.shown) << c.typed;
      key(kEnter);  // Enter in the next field accepts
    });
    EXPECT_EQ(config::videoSettingsDialog(0), 0);
    EXPECT_EQ(config::options.AX, c.value) << c.typed;
  }
}

TEST_F(VideoDialog, ThePickerFillsTheFieldsAndMovesTheFocusToOk) {
  key(altKeyOf('L'));  // presses the button at once
  then([] {
    EXPECT_EQ(textAt(29, 12, 35), "Standard VGA with VGAFIX.COM driver");
    EXPECT_EQ(textAt(29, 13, 17), "Tseng Labs ET4000");
    key(0x5000);
    key(kEnter);
  });
  then([] {
    EXPECT_EQ(textAt(19, 7, 4), "0x24");
    EXPECT_EQ(textAt(29, 7, 4), "0x0 ");
    EXPECT_EQ(textAt(39, 7, 4), "0x0 ");
    EXPECT_EQ(textAt(49, 7, 4), "0x0 ");
    key(kEnter);  // Ok has the focus
  });
  EXPECT_EQ(config::videoSettingsDialog(0), 0);
  EXPECT_EQ(config::options.AX, 0x24);
  EXPECT_EQ(config::options.BX, 0);
  EXPECT_EQ(config::options.CX, 0);
  EXPECT_EQ(config::options.DX, 0);
  EXPECT_EQ(platform::screenColumns(), 132);  // the screen is never touched in the setup program
}

TEST_F(VideoDialog, EscInThePickerLeavesTheFieldsAndFocusesCancel) {
  key(altKeyOf('L'));
  then([] { key(kEsc); });
  then([] {
    EXPECT_EQ(textAt(19, 7, 4), "0x7F");
    key(kEnter);  // Cancel has the focus
  });
  // Setting AX after queueing the steps is early enough, because they run inside the dialog call
  // below.
  config::options.AX = 0x7F;
  EXPECT_EQ(config::videoSettingsDialog(0), 0);
  EXPECT_EQ(config::options.AX, 0x7F);
}

// In the tracker the swap follows at once; the setup program changes the setting only.
TEST_F(VideoDialog, MouseOptionsTakeEffectAtOnceInTheTracker) {
  for (int apply : {1, 0}) {
    config::options.MouseButtonSwap = true;
    mouseSwapButtons = true;
    key(altKeyOf('S'));  // toggles the box off
    key(altKeyOf('O'));
    key(kEnter);
    EXPECT_EQ(config::videoSettingsDialog(apply), 0);
    EXPECT_FALSE(config::options.MouseButtonSwap);
    // The flag starts as true in both rounds: with apply 1 it has become false, with apply 0 it is
    // still true.
    EXPECT_EQ(mouseSwapButtons, apply == 0);
  }
}

TEST_F(VideoDialog, AcceptingInTheTrackerSetsTheModeAndKeepsTheScreen) {
  setTextMode(25);
  writeText(0, 24, 0x1E, "kept", -1);
  static int loads = 0;
  config::setFontLoader([] { ++loads; });
  key(kEnter);
  EXPECT_EQ(config::videoSettingsDialog(1), 0);
  EXPECT_EQ(platform::screenColumns(), 132);
  EXPECT_EQ(platform::screenRows(), 34);
  EXPECT_EQ(textAt(0, 24, 4), "kept");
  EXPECT_EQ(loads, 1);
  config::setFontLoader(nullptr);
}

TEST_F(VideoDialog, DirectoriesAreTakenOnlyOnAccept) {
  config::options.SongDirectory = "/music";
  config::options.InstrumentDirectory = ".";
  // The keyboard holds 15 keys, as the BIOS ring did: the rest is typed when the first are read.
  typeText("/home/me/songs");
  key(kTab);
  then([] { typeText("samples\r"); });
  EXPECT_EQ(config::directoriesDialog(), 0);
  EXPECT_EQ(config::options.SongDirectory, "/home/me/songs");
  EXPECT_EQ(config::options.InstrumentDirectory, "samples");

  // Tab leaves the field with the new text in it, so Esc has to drop an entry that was already
  // finished, not just one being typed.
  then([] {
    typeText("elsewhere");
    key(kTab);
    key(kEsc);
  });
  EXPECT_EQ(config::directoriesDialog(), 0);
  EXPECT_EQ(config::options.SongDirectory, "/home/me/songs");
}

}  // namespace
