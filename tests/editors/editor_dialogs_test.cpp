// The editors' small dialogs driven by keys: Song Init Settings, value lists and the decimal
// input box.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "editor_fixture.h"
#include "editors/song_init_settings.h"
#include "editors/value_list.h"
#include "ui/event.h"
#include "ui/screen.h"

using namespace uitest;
namespace K = platform::key;

namespace {

// The text of the message box that the next wait finds on the screen; Enter closes it.
// Message boxes put their text two cells into the box: (x + 2, y + 2).
std::string gMessage;
void answerMessage(int x = 20, int y = 5) {
  // The lambda runs later, inside the dialog that is still to be opened, so it holds x and y by
  // value and leaves the text in gMessage to be checked after the dialog returns.
  then([x, y] {
    gMessage = textAt(x + 2, y + 2, 34);
    key(K::kEnter);
  });
}

// Both the keys and the callbacks are queued first; the modal dialog then consumes them in order,
// so each test body reads as the script of one session.
class InitSettingsTest : public EditorTest {};

TEST_F(InitSettingsTest, OkTakesSpeedTempoAndEditedPanning) {
  // The left and right levels differ, so a mix-up of the two fields would show; only the right one
  // is edited below.
  song.panning[3] = {64, 32};
  key(altKeyOf('S'));
  typeText("12");
  key(K::kTab);
  typeText("140");
  key(K::kTab);  // the list
  // Three steps down from channel 0 select channel 3. Channel 0 is listed on screen row 12, so its
  // line is read from row 12 + 3 = 15.
  for (int i = 0; i < 3; ++i) key(K::kDown);
  key(altKeyOf('R'));
  typeText("10");
  // Leaving the Right field moves the typed 10 into the list line, which the callback reads next.
  key(K::kTab);
  then([] {
    EXPECT_EQ(textAt(19, 15, 12), "Chn03: 64-10");
    EXPECT_EQ(textAt(36, 12, 2), "64") << "the Left field shows channel 3's level";
    key(altKeyOf('O'));
    key(K::kEnter);
  });
  EXPECT_EQ(songInitSettingsDialog(), rcAccept);
  EXPECT_EQ(song.initialSpeed, 12);
  EXPECT_EQ(song.initialTempo, 140);
  EXPECT_EQ(song.panning[3].left, 64);
  EXPECT_EQ(song.panning[3].right, 10);
  // Channel 2 was only passed on the way down and must keep its level.
  EXPECT_EQ(song.panning[2].right, 32);
  EXPECT_TRUE(songModified);
}

TEST_F(InitSettingsTest, OutOfRangeValuesAreRefusedWithTheirMessage) {
  struct Case {
    uint16_t field;
    const char* text;
    const char* message;
  } cases[] = {
      {altKeyOf('S'), "0", "Speed may be 1..255"},    {altKeyOf('S'), "256", "Speed may be 1..255"},
      {altKeyOf('T'), "34", "Tempo may be 35..800"},   {altKeyOf('T'), "801", "Tempo may be 35..800"},
      {altKeyOf('L'), "65", "Volume may be 0..64"},    {altKeyOf('L'), "-1", "Volume may be 0..64"},
      {altKeyOf('R'), "x", "Volume may be 0..64"},
  };
  // The song is not reset between cases, so the checks after the loop cover all of the refusals
  // together.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    key(c.field);
    typeText(c.text);
    key(K::kEnter);
    answerMessage();
    then([] { key(K::kEscape); });  // the focus stayed on the field: Escape cancels
    EXPECT_EQ(songInitSettingsDialog(), rcCancel);
    // The captured text is a fixed 34 cells wide, so only as many characters as the expected
    // message has are compared.
    EXPECT_EQ(gMessage.substr(0, std::strlen(c.message)), c.message);
  }
  EXPECT_EQ(song.initialSpeed, 6);
  EXPECT_EQ(song.initialTempo, 125);
  EXPECT_FALSE(songModified);
}

TEST_F(InitSettingsTest, CancelAfterEditingSeveralChannelsChangesNothing) {
  key(K::kTab);
  key(K::kTab);
  key(altKeyOf('L'));
  typeText("1");
  key(K::kTab);  // stored in the working copy
  // Alt-P goes back to the channel list, where one step down selects channel 1 for the second
  // edit.
  key(altKeyOf('P'));
  key(K::kDown);
  key(altKeyOf('L'));
  typeText("2");
  key(K::kTab);
  // Both edits must be visible before Cancel; otherwise the test would also pass if they had never
  // been taken.
  then([] {
    EXPECT_EQ(textAt(19, 12, 12), "Chn00: 01-32");
    EXPECT_EQ(textAt(19, 13, 12), "Chn01: 02-32");
    key(altKeyOf('C'));
    key(K::kEnter);
  });
  EXPECT_EQ(songInitSettingsDialog(), rcCancel);
  EXPECT_EQ(song.panning[0].left, 32);
  EXPECT_EQ(song.panning[1].left, 32);
  EXPECT_FALSE(songModified);
}

// Each test gets its own help file with a topic of three choices, one of them after a remark line,
// and a topic with none.
class ValueListTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/korvan-hlp-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is handed over.
    std::ofstream(dir_ + "/korvan.hlp") << "[Effects]\nA  Arpeggio\nU  Slide up\n; a remark\nD  Slide down = lower\n"
                                           "\n[Note]\n";
    setHelpFilePath((dir_ + "/korvan.hlp").c_str());
  }
  void TearDown() override {
    setHelpFilePath(nullptr);
    std::system(("rm -rf '" + dir_ + "'").c_str());
    EditorTest::TearDown();
  }
  std::string dir_;
};

TEST_F(ValueListTest, EnterGivesTheLineAndEscapeNone) {
  key(K::kDown);
  key(K::kDown);
  // Entries start on screen row 6. The remark takes neither a row nor a number, so the third entry
  // is on row 8 and gives the value 2.
  then([] {
    EXPECT_EQ(textAt(5, 6, 11), "A  Arpeggio");
    EXPECT_EQ(textAt(5, 8, 21), "D  Slide down = lower") << "the whole line, value and all";
    key(K::kEnter);
  });
  EXPECT_EQ(valueList("Effects"), 2);
  key(K::kEscape);
  EXPECT_EQ(valueList("Effects"), kNoValue);
}

TEST_F(ValueListTest, AMissingTopicSaysSo) {
  // Only one answer is queued: the missing topic shows a box at (10, 10), while the empty topic
  // further down has to return without waiting for a key.
  answerMessage(10, 10);
  EXPECT_EQ(valueList("Volume"), kNoValue);
  // The capture is 34 cells wide, which cuts the message off just before the last letter of the
  // file name.
  EXPECT_EQ(gMessage.substr(0, 34), "Unable to find Volume in KORVAN.HL");
  // An empty section is there but offers nothing to choose.
  EXPECT_EQ(valueList("Note"), kNoValue);
}

TEST_F(ValueListTest, DecimalInputBox) {
  struct Case {
    int32_t start;
    // The keys typed into the box. 32768 gives kNoValue just as Escape does, and only the
    // cancelled flag tells the two apart.
    std::vector<uint16_t> keys;
    int32_t result;
    bool cancelled;
  } cases[] = {
      {0, {'4', '2', K::kEnter}, 42, false},
      {0, {K::kEnter}, 0, false},           // an empty line
      {77, {K::kEnter}, 77, false},         // the start value is shown
      {5, {'x', '1', K::kEnter}, 0, false}, // not a number
      {5, {'3', '2', '7', '6', '8', K::kEnter}, kNoValue, false},
      {5, {K::kEscape}, kNoValue, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    for (uint16_t k : c.keys) key(k);
    // The flag starts as the opposite of what is expected, so a call that never writes it fails.
    bool cancelled = !c.cancelled;
    EXPECT_EQ(decimalInputBox(" Enter decimal value ", c.start, &cancelled), c.result);
    EXPECT_EQ(cancelled, c.cancelled);
  }
}

}  // namespace
