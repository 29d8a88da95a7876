// The editing screen in the real korvan --terminal: a new 4-channel song, Song -> Edit, a short
// melody with instruments, volumes and effects typed into the track editor, the sequence and a
// pattern edited with F2 and F3, F4, Save as KVS and Open again. The cells are read back from
// the screen after the reload and from the saved file itself.
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/model/flat_heap.h"
#include "engine/model/song.h"
#include "formats/recognize.h"
#include "tests/shell/tmux_session.h"

namespace {

class EditingSession : public TerminalSession {
 protected:
  void SetUp() override {
    TerminalSession::SetUp();
    if (IsSkipped()) return;
    // "After instruction": note, instrument, volume, effect and parameter of a row in one go,
    // then the note of the next row.
    std::ofstream(dir_ + "/KORVAN.INI") << "[Sound]\nDriver=silent.drv\n[Edit]\nAutoFeedMode=3\n";
  }
  void menu(const char* title, const char* item, const char* shows) {
    keys({title});
    ASSERT_TRUE(waitFor(shows)) << screen();
    keys({item});
  }
  void typeEach(const std::string& text) {
    for (char c : text) keys({"-l", std::string(1, c)});
  }
};

TEST_F(EditingSession, MelodyTypedSavedAndOpenedAgain) {
  start();
  ASSERT_TRUE(waitFor("Beta Warning")) << screen();
  keys({"Enter"});
  menu("M-f", "n", "Dos shell");
  ASSERT_TRUE(waitFor("How many channels")) << screen();
  keys({"-l", "4"});
  keys({"Enter"});
  menu("M-s", "e", "Init settings");
  ASSERT_TRUE(waitFor("Assist mask: Effect, Param")) << screen();

  // Each channel its own track, then three rows on channel 1.
  keys({"C-n"});
  ASSERT_TRUE(waitFor("Create a whole pattern")) << screen();
  keys({"p"});
  ASSERT_TRUE(waitFor("tracks:    5")) << screen();
  typeEach("y0140a0372");
  typeEach("c0264d0010");
  typeEach("b0132m0300");
  ASSERT_TRUE(waitFor("G-3 01[32]M0300")) << screen();
  // The sequence: a second entry, pattern 1. Pattern 1: channel 2 plays channel 1's track.
  keys({"F2"});
  keys({"C-n"});
  typeEach("001");
  ASSERT_TRUE(waitFor("Sequence length:   2")) << screen();
  keys({"F3"});
  keys({"Down"});
  typeEach("0001");
  ASSERT_TRUE(waitFor("Ch02 0001")) << screen();
  keys({"F4"});
  ASSERT_TRUE(waitFor("Assist mask:", false)) << screen();

  menu("M-f", "a", "Dos shell");
  ASSERT_TRUE(waitFor("Save file as")) << screen();
  keys({"-l", "melody.kvs"});
  keys({"Enter"});
  ASSERT_TRUE(waitFor("Save file as", false)) << screen();
  menu("M-f", "o", "Dos shell");
  ASSERT_TRUE(waitFor("Open a file")) << screen();
  keys({"-l", "melody.kvs"});
  keys({"Enter"});
  ASSERT_TRUE(waitFor("Open a file", false)) << screen();
  menu("M-s", "e", "Init settings");
  ASSERT_TRUE(waitFor("Sequence length:   2")) << screen();
  const std::string shown = screen();
  EXPECT_NE(shown.find("C-3 01[40]A0372\xe2\x95\x91" "C-3 01[40]A0372"), std::string::npos) << shown;
  EXPECT_NE(shown.find("E=3 02[64]D0010"), std::string::npos) << shown;
  keys({"F4"});
  menu("M-f", "q", "Dos shell");
  ASSERT_TRUE(waitFor("Do you really want to quit?")) << screen();
  keys({"y"});
  ASSERT_TRUE(waitForExit()) << screen();
  EXPECT_EQ(exitStatus(), "0");

  // The file itself.
  setenv("KORVAN_XMS_KB", "16384", 1);
  ASSERT_EQ(heapInit(), kHeapOk);
  ASSERT_EQ(loadModuleFile(dir_ + "/melody.kvs"), 0);
  EXPECT_EQ(song.channelCount, 4);
  ASSERT_EQ(song.sequenceLength, 2);
  EXPECT_EQ(song.sequence[0], 1);
  EXPECT_EQ(song.sequence[1], 1);
  EXPECT_EQ(patternTrack(1, 1), patternTrack(1, 0));
  struct Row {
    int note, instrument, volume, effect, parameter;
  } rows[] = {{37, 1, 41, 1, 0x0372}, {41, 2, 65, 3, 0x0010}, {44, 1, 33, 5, 0x0300}};
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    const TrackCell c = getCell(patternTrack(1, 0), r);
    EXPECT_EQ(c.note, rows[r].note);
    EXPECT_EQ(c.instrument, rows[r].instrument);
    EXPECT_EQ(c.volume, rows[r].volume);
    EXPECT_EQ(c.effect, rows[r].effect);
    EXPECT_EQ(c.parameter(), rows[r].parameter);
  }
  EXPECT_TRUE(getCell(patternTrack(1, 2), 0).empty());
  clearSong();
  heapShutdown();
}

}  // namespace
