// The menu commands that change the song outside the editing screen are undo steps; the editing
// screen's own command is not (its keys are steps of their own).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/model/song.h"
#include "engine/model/undo_journal.h"
#include "shell/main_loop.h"
#include "shell/main_menu.h"
#include "tests/engine/engine_fixture.h"

namespace {

using UndoCommandsTest = EngineTest;

TEST_F(UndoCommandsTest, InstrumentAndSongDialogsAreOneStepEach) {
  ASSERT_EQ(newSong(4), kSongOk);
  songModified = false;
  struct Case {
    int command;
    const char* name;
  };
  const Case cases[] = {{cmInstrumentSettings, "Instrument settings"},
                        {cmInitSettings, "Song init settings"},
                        {cmRename, "Rename song"}};
  for (const Case& c : cases) {
    setCommandHandler(c.command, [](int) {
      std::strcpy(instrumentSlot(2).name, "changed");
      song.initialSpeed = 3;
      std::strcpy(song.songName, "renamed");
    });
    dispatchCommand(c.command);
    EXPECT_EQ(undoStepCount(), 1u) << c.name;
    EXPECT_TRUE(songModified);
    std::string what;
    ASSERT_EQ(undoLastStep(what), kUndoDone);
    EXPECT_EQ(what, c.name);
    EXPECT_STREQ(instrumentSlot(2).name, "");
    EXPECT_EQ(song.initialSpeed, 6);
    EXPECT_STREQ(song.songName, "");
    undoClear();
    setCommandHandler(c.command, nullptr);
  }
  // The editing screen's keys make their own steps; the command around them makes none.
  setCommandHandler(cmEdit, [](int) {
    for (int k = 0; k < 2; ++k) {
      UndoStep key("Key");
      setCell(0, k, 10 + k, -1, -1, -1, -1);
    }
  });
  dispatchCommand(cmEdit);
  EXPECT_EQ(undoStepCount(), 2u);
  setCommandHandler(cmEdit, nullptr);
}

}  // namespace
