// Note keys read by position in the track editor: the key arrives as the window front end queues
// it (the character it typed and the one its position types on the note string's layout).
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "editors/editor_keys.h"
#include "editors/track_editor.h"
#include "platform/keyboard.h"

namespace {

class NoteKeysByPosition : public EditorTest {
 protected:
  // One key through the queue, as the editing screen reads it.
  void press(uint16_t typed, uint8_t byPosition) {
    platform::keyQueueClear();
    ASSERT_TRUE(platform::keyQueuePush(typed, byPosition));
    ASSERT_EQ(platform::keyQueuePop(), typed);
    handleTrackKey(state, typed);
  }
};

TEST_F(NoteKeysByPosition, TheKeyPositionPicksTheNoteWithTheDefaultString) {
  struct Case {
    const char* what;
    uint16_t typed;
    uint8_t byPosition;
    int note;  // with the note shift 36
  } cases[] = {
      {"US keyboard: the bottom-left letter key (Z) is C", 'z', 'y', 37},
      {"US keyboard: Shift+Z is C#", 'Z', 'Y', 38},
      {"US keyboard: the key labelled Y is A of the third octave", 'y', 'z', 70},
      {"German keyboard: Y is C as ever", 'y', 'y', 37},
      {"French keyboard: W (bottom left) is C", 'w', 'y', 37},
      {"French keyboard: A (top left) is C of the third octave", 'a', 'q', 61},
      {"the terminal: no position, the character counts", 'z', 0, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeSong(4);
    state.noteShift = 36;
    press(c.typed, c.byPosition);
    EXPECT_EQ(cell(0).note, c.note);
  }
}

TEST_F(NoteKeysByPosition, AKeyWhosePositionIsNoNoteEntersNone) {
  // On a French keyboard M sits where the German Ö does: no note there, though "m" is one.
  state.noteShift = 36;
  press('m', 0x94);
  EXPECT_EQ(cell(0).note, 0);
  EXPECT_EQ(state.row, 0);
}

}  // namespace
