// MIDI messages through the program's handler: which become events, and how realtime recording
// spreads a chord over the windows and ends notes on their release, through a real (silent)
// driver back end on a clock the test moves.
#include "editors/midi_notes.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/async_events.h"
#include "sound_fixture.h"
#include "ui/event.h"

namespace {

struct Message {
  uint8_t status, note, velocity;
};

std::vector<platform::AsyncEvent> feed(std::initializer_list<Message> messages) {
  for (const Message& m : messages) {
    const uint8_t bytes[3] = {m.status, m.note, m.velocity};
    midiNoteHandler(bytes);
  }
  std::vector<platform::AsyncEvent> out;
  platform::AsyncEvent e;
  while (platform::takeAsyncEvent(e)) out.push_back(e);
  return out;
}

TEST(MidiNoteHandler, NoteOffsBecomeEventsOnlyWhileAskedFor) {
  auto events = feed({{0x90, 60, 100}, {0x80, 60, 64}, {0x90, 60, 0}});
  ASSERT_EQ(events.size(), 1u) << "no screen sees a note-off unless recording asks for them";
  EXPECT_EQ(events[0].kind, evMidiNote);
  setMidiNoteOffEvents(true);
  events = feed({{0x93, 72, 90}, {0x83, 72, 64}, {0x90, 24, 0}, {0x80, 11, 0}, {0x80, 121, 0}, {0xB0, 64, 0}});
  setMidiNoteOffEvents(false);
  struct Expected {
    uint16_t kind, x;
    uint32_t buttons;
  } expected[] = {{evMidiNote, 60, 0x93}, {evMidiNoteOff, 60, 0x83}, {evMidiNoteOff, 12, 0x80}};
  ASSERT_EQ(events.size(), std::size(expected)) << "notes outside 12..108 and controllers give nothing";
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, expected[i].kind) << i;
    EXPECT_EQ(events[i].x, expected[i].x) << i;
    EXPECT_EQ(events[i].buttons, expected[i].buttons) << i;
  }
}

class MidiRecordTest : public SoundEditorTest {
 protected:
  void SetUp() override {
    SoundEditorTest::SetUp();
    makeSong(4);
    for (int c = 1; c < 4; ++c) {  // a track of its own for each channel
      ASSERT_EQ(createTrack(), kSongOk);
      setPatternTrack(0, c, uint16_t(c));
    }
    refreshVoiceTracks();
    restartSong();
    ASSERT_EQ(setPlayback(true), 0);
    state.realtime = true;
  }
  // The MIDI note n as the play screen gives it: the note shift from its octave, its note key.
  void on(int n) {
    state.noteShift = n / 12 * 12;
    recorder.noteOn(state, n, uint8_t(config::options.NoteInputString[size_t(n % 12)]));
  }
  // Rows of the channel's track in pattern 0 that hold `note` (1..96, or kNoteKeyOff).
  std::vector<int> rowsWith(int channel, int note) const {
    std::vector<int> rows;
    for (int r = 0; r < kRowsPerTrack; ++r)
      if (getCell(patternTrack(0, channel), r).note == note) rows.push_back(r);
    return rows;
  }
  MidiRecorder recorder;
};

TEST_F(MidiRecordTest, AChordGoesIntoTheWindowsFromTheCursorsOn) {
  config::options.MidiChords = true;
  windowChannelMap[2] = 3;
  windowChannelMap[3] = 2;
  state.window = 1;
  refreshCursor(state);
  playRows(2);
  on(36);  // C: window 1
  on(40);  // E: window 2 (channel 3)
  on(43);  // G: window 3 (channel 2)
  on(47);  // a fourth note has no window left
  EXPECT_EQ(state.window, 1) << "the cursor stays";
  EXPECT_EQ(rowsWith(1, 37).size(), 1u);
  EXPECT_EQ(rowsWith(3, 41).size(), 1u);
  EXPECT_EQ(rowsWith(2, 44).size(), 1u);
  EXPECT_TRUE(rowsWith(0, 48).empty() && rowsWith(1, 48).empty() && rowsWith(2, 48).empty() && rowsWith(3, 48).empty());
  EXPECT_EQ(recorder.heldOffset(47), -1);
  // Releasing E frees its window for the next note.
  recorder.noteOff(state, 40);
  playRows(1);
  on(45);
  EXPECT_EQ(recorder.heldOffset(45), 1);
  EXPECT_EQ(rowsWith(3, 46).size(), 1u);
  EXPECT_TRUE(rowsWith(3, kNoteKeyOff).empty()) << "releases end notes only with their own setting";
}

TEST_F(MidiRecordTest, AReleaseEndsTheNoteItStarted) {
  config::options.MidiNoteOffEndsNote = true;
  playRows(2);
  on(36);
  playRows(3);
  recorder.noteOff(state, 36);
  const std::vector<int> note = rowsWith(0, 37), off = rowsWith(0, kNoteKeyOff);
  ASSERT_EQ(note.size(), 1u);
  ASSERT_EQ(off.size(), 1u);
  EXPECT_GE(off[0] - note[0], 2);
  EXPECT_LE(off[0] - note[0], 4);
  // A release in the row of its own note writes nothing: the note would be lost.
  playRows(2);
  on(38);
  recorder.noteOff(state, 38);
  EXPECT_EQ(rowsWith(0, 39).size(), 1u);
  EXPECT_EQ(rowsWith(0, kNoteKeyOff).size(), 1u);
  // Without chords a newer note took the channel: the older one's release leaves it playing.
  playRows(2);
  on(40);
  playRows(1);
  on(41);
  playRows(2);
  recorder.noteOff(state, 40);
  EXPECT_EQ(rowsWith(0, kNoteKeyOff).size(), 1u);
  recorder.noteOff(state, 41);
  EXPECT_EQ(rowsWith(0, kNoteKeyOff).size(), 2u);
  recorder.noteOff(state, 41);  // a second release of the same key does nothing
  EXPECT_EQ(rowsWith(0, kNoteKeyOff).size(), 2u);
  // The key-off goes where the note went, though the cursor went on to another window.
  playRows(2);
  on(43);
  state.window = 2;
  refreshCursor(state);
  playRows(2);
  recorder.noteOff(state, 43);
  EXPECT_EQ(rowsWith(0, kNoteKeyOff).size(), 3u);
  EXPECT_TRUE(rowsWith(2, kNoteKeyOff).empty());
}

TEST_F(MidiRecordTest, NeitherSettingLeavesNotesToTheKeys) {
  EXPECT_FALSE(MidiRecorder::wanted());
  config::options.MidiChords = true;
  EXPECT_TRUE(MidiRecorder::wanted());
  config::options.MidiChords = false;
  config::options.MidiNoteOffEndsNote = true;
  EXPECT_TRUE(MidiRecorder::wanted());
}

}  // namespace
