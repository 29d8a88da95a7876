/*
 * Runs the instrument settings dialog and compares what it draws with what it leaves in the song.
 * Keys are queued before the dialog call, which works through them until one closes it; a then()
 * step runs in its turn while a dialog or message box is open, so it can read the screen and queue
 * more keys. Edits stay in working copies until Ok stores them as one undo step, while a rename
 * goes to the song at once.
 */
#include "instruments/instrument_settings.h"

#include <string>
#include <vector>

#include "instrument_fixture.h"
#include "engine/model/undo_journal.h"
#include "instruments/instrument_header.h"

using namespace uitest;
namespace K = platform::key;

namespace {

class InstrumentSettingsTest : public InstrumentScreen {
 protected:
  // The slots start alike, with 1000 bytes, volume 64 and no loop, which the song stores as
  // loopStart -1 with loopEnd at the sample's length.
  void SetUp() override {
    InstrumentScreen::SetUp();
    for (int slot = 1; slot <= 3; ++slot) {
      ASSERT_EQ(allocateInstrumentSample(slot, 1000), kSongOk);
      Instrument& in = instrumentSlot(slot);
      in.volume = 64;
      in.c2Rate = 8288;
      in.loopStart = -1;
      in.loopEnd = 1000;
    }
    name(1, "Kick");
    std::snprintf(instrumentSlot(1).fileName, 13, "KICK.NTI");
    songModified = false;
  }
  // Runs the dialog with the keys given; a message box on the way is answered with Enter and
  // its text collected.
  int runWith(const std::vector<uint16_t>& keys) {
    for (uint16_t k : keys) key(k);
    return instrumentSettingsDialog();
  }
};

TEST_F(InstrumentSettingsTest, OpensOnTheListsSlotWithItsFields) {
  instrumentSlot(2).volume = 40;
  instrumentSlot(2).loopStart = 100;
  instrumentSlot(2).loopEnd = 900;
  instrumentList().selectSlot(2);
  then([] {
    EXPECT_EQ(textAt(32, 6, 21), " Instrument Settings ");
    EXPECT_EQ(textAt(59, 10, 2), "40");
    EXPECT_EQ(textAt(59, 12, 4), "8288");
    EXPECT_EQ(textAt(58, 16, 9), "      100");
    EXPECT_EQ(textAt(58, 17, 9), "      900");
    key(K::kUp);  // slot 1: no loop, its file name
  });
  then([] {
    // No loop is drawn as 0 and 0, although the slot holds -1 and 1000.
    EXPECT_EQ(textAt(58, 16, 9), "        0");
    EXPECT_EQ(textAt(58, 17, 9), "        0");
    EXPECT_EQ(textAt(59, 20, 8), "KICK.NTI");
    key(K::kEscape);
  });
  EXPECT_EQ(instrumentSettingsDialog(), rcCancel);
  EXPECT_FALSE(songModified);
}

TEST_F(InstrumentSettingsTest, TypedVolumeIsKeptAcrossSlotsUntilCancel) {
  // Volume 30 for slot 1, over to slot 2 and back: the field shows 30 again.
  key(K::kTab);
  typeText("30");
  key(K::kShiftTab);
  key(K::kDown);
  key(K::kUp);
  then([] {
    EXPECT_EQ(textAt(59, 10, 3), "30 ");
    key(K::kEscape);
  });
  EXPECT_EQ(instrumentSettingsDialog(), rcCancel);
  EXPECT_EQ(instrumentSlot(1).volume, 64);
  EXPECT_FALSE(songModified);

  // The same with Ok (Enter in the volume field accepts) stores it, and slot 2's too.
  instrumentList().selectSlot(1);
  // Shift-Tab goes back from the volume field to the list, where Down picks slot 2, so one Ok has
  // two edited slots to store.
  EXPECT_EQ(runWith({K::kTab, '3', '0', K::kShiftTab, K::kDown, K::kTab, '1', '2', K::kEnter}), rcAccept);
  EXPECT_EQ(instrumentSlot(1).volume, 30);
  EXPECT_EQ(instrumentSlot(2).volume, 12);
  EXPECT_TRUE(songModified);
  // The Ok is one step of the undo journal.
  std::string step;
  ASSERT_EQ(undoLastStep(step), 0);
  EXPECT_EQ(step, "Instrument settings");
  // One undo has to bring back both slots; a step per slot would leave one of them changed.
  EXPECT_EQ(instrumentSlot(1).volume, 64);
  EXPECT_EQ(instrumentSlot(2).volume, 64);
}

TEST_F(InstrumentSettingsTest, FieldChecks) {
  struct Case {
    const char* what;
    uint16_t field;  // Alt key of the field
    const char* text;
    const char* message;  // nullptr: accepted
  };
  // The cases share slot 1, so an accepted value stays for those after it: rate 4000 is what the
  // refused 3999, empty and 65536 must leave in place. The pairs 64/65 and 4000/3999 straddle a
  // limit.
  const std::vector<Case> cases = {
      {"volume 64", altKeyOf('V'), "64", nullptr},
      {"volume 65", altKeyOf('V'), "65", "Volume range is from 0 to 64"},
      {"volume as text", altKeyOf('V'), "loud", "Volume range is from 0 to 64"},
      {"rate 4000", platform::altDigitCode('2'), "4000", nullptr},
      {"rate 3999", platform::altDigitCode('2'), "3999", "C-2 samplerate must be greater 4000"},
      {"rate empty", platform::altDigitCode('2'), "", "C-2 samplerate must be greater 4000"},
      {"rate 65536", platform::altDigitCode('2'), "65536", "C-2 samplerate may be at most 65535"},
      {"file name", altKeyOf('N'), "BASS_1.NTI", nullptr},
      {"blank", altKeyOf('N'), "MY BASS", "Illegal character ' ' (0x20) in filename"},
      {"plus", altKeyOf('N'), "A+B.NTI", "Illegal character '+' (0x2b) in filename"},
      {"slash", altKeyOf('N'), "A/B", "Illegal character '/' (0x2f) in filename"},
      {"quote", altKeyOf('N'), "\"X\"", "Illegal character '\"' (0x22) in filename"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    InstrumentHeader before = headerOf(1);
    // Static, so the lambda can write it without a capture; it therefore outlives a case and is
    // cleared for the next one.
    static std::string message;
    message.clear();
    key(c.field);
    // Typing replaces the field's content, but an empty text types nothing, so the old rate is
    // deleted; five Backspaces are enough for the four digits of 4000.
    if (*c.text) typeText(c.text);
    else
      for (int i = 0; i < 5; ++i) key(K::kBackspace);
    key(K::kTab);  // leaving the field checks it
    if (c.message) {
      then([] {
        message = textAt(22, 7, 50);
        key(K::kEnter);  // the message box
        key(K::kEscape);  // the focus stayed: Escape cancels the dialog
      });
      EXPECT_EQ(instrumentSettingsDialog(), rcCancel);
      // The 50 columns read also hold what stands after the text, so just the beginning is
      // compared.
      EXPECT_EQ(message.substr(0, std::strlen(c.message)), c.message);
      EXPECT_EQ(headerOf(1).volume, before.volume);
      EXPECT_EQ(headerOf(1).c2Rate, before.c2Rate);
      EXPECT_STREQ(headerOf(1).fileName, before.fileName);
    } else {
      key(altKeyOf('O'));
      key(K::kEnter);
      EXPECT_EQ(instrumentSettingsDialog(), rcAccept);
    }
  }
  EXPECT_EQ(instrumentSlot(1).volume, 64);
  EXPECT_EQ(instrumentSlot(1).c2Rate, 4000);
  EXPECT_STREQ(instrumentSlot(1).fileName, "BASS_1.NTI");
}

// The first Enter tries to accept 70 and raises the message, the second closes that box, the third
// accepts. A result of 7 and not 707 shows that the refused text was replaced.
TEST_F(InstrumentSettingsTest, InvalidFieldKeepsTheFocusUntilCorrected) {
  // 70 is refused; the focus stays on the field, 7 is typed over it and Enter accepts.
  EXPECT_EQ(runWith({altKeyOf('V'), '7', '0', K::kEnter, K::kEnter, '7', K::kEnter}), rcAccept);
  EXPECT_EQ(instrumentSlot(1).volume, 7);
}

TEST_F(InstrumentSettingsTest, RenameSurvivesCancelAndUndoRevertsTheSlot) {
  key(altKeyOf('R'));
  key(K::kEnter);  // the Rename button
  then([] {
    EXPECT_EQ(textAt(51, 14, 19), " Rename Instrument ");
    EXPECT_EQ(textAt(44, 17, 4), "Kick");
    typeText("Big kick");
    key(K::kEnter);
  });
  then([] {
    EXPECT_EQ(textAt(19, 9, 11), "01 Big kick");
    // The list has the focus again: a volume typed, then undone.
    key(altKeyOf('V'));
    typeText("9");
    key(altKeyOf('U'));
    key(K::kEnter);
  });
  then([] {
    EXPECT_EQ(textAt(59, 10, 2), "64");
    key(K::kEscape);
  });
  EXPECT_EQ(instrumentSettingsDialog(), rcCancel);
  EXPECT_STREQ(instrumentSlot(1).name, "Big kick");
  EXPECT_TRUE(songModified);
  EXPECT_STREQ(instrumentList().box.lines.stringAt(0)->str(), "01 Big kick");
}

TEST_F(InstrumentSettingsTest, LoopEditResultShowsAndReachesTheSongOnOk) {
  instrumentSlot(1).loopStart = 100;
  instrumentSlot(1).loopEnd = 800;
  key(altKeyOf('L'));
  key(K::kEnter);  // LoopEdit
  then([] {
    key(altKeyOf('E'));
    typeText("0");  // End 0 removes the loop
    key(K::kEnter);
  });
  then([] {
    EXPECT_EQ(textAt(58, 16, 9), "        0");
    EXPECT_EQ(textAt(58, 17, 9), "        0");
    EXPECT_EQ(instrumentSlot(1).loopStart, 100);  // not yet in the song
    key(altKeyOf('O'));
    key(K::kEnter);
  });
  EXPECT_EQ(instrumentSettingsDialog(), rcAccept);
  // The removal is stored in the song's form for no loop, -1 and the sample length, not as the two
  // zeros shown.
  EXPECT_EQ(instrumentSlot(1).loopStart, -1);
  EXPECT_EQ(instrumentSlot(1).loopEnd, 1000u);
}

// Calls storeHeader directly. The length 5000 is ignored for the sample's 1000, the end 4000 is
// cut to 1000 and the volume 99 to 64, while the start 900 lies before the new end and stays.
TEST_F(InstrumentSettingsTest, OkNeverGivesASlotALengthOrLoopItsSampleLacks) {
  InstrumentHeader h = headerOf(2);
  h.length = 5000;
  h.loopStart = 900;
  h.loopEnd = 4000;
  h.volume = 99;
  storeHeader(2, h);
  EXPECT_EQ(instrumentSlot(2).length, 1000u);
  EXPECT_EQ(instrumentSlot(2).loopStart, 900);
  EXPECT_EQ(instrumentSlot(2).loopEnd, 1000u);
  EXPECT_EQ(instrumentSlot(2).volume, 64);
  // h still says length 5000 and end 4000, where a start of 1000 would pass; against the real 1000
  // bytes it leaves an empty loop, which becomes no loop.
  h.loopStart = 1000;
  storeHeader(2, h);
  EXPECT_EQ(instrumentSlot(2).loopStart, -1);
  EXPECT_EQ(instrumentSlot(2).loopEnd, 1000u);
}

}  // namespace
