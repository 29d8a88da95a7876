// The real korvan program, run as a child: its console lines and exit codes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/process.h"

namespace {

const char* const kStages[] = {
    "\nXMS_Init:\tInitializing 32bit memory management...",
    "\nDCS_Init:\tInitializing DCS sound routines...",
    "\nVideoIO_Init:\tInitializing video I/O functions...",
    "\nERR_Init:\tSetting up critical error handler...",
    "\nMenu_Init:\tCreating menu...",
    "\nINI_Init:\tLoad and execute KORVAN.INI settings",
    "\nMouse_Init:\tresetting mouse...",
    "\nVGA_Init1:\tswitching to 132-column mode...",
    "\nVGA_Init2:\tset up font and color...",
    "\nSND_Init:\tloading sound driver...",
    "\nMIDI_Init:\tloading MIDI driver...",
    "\nMisc_Init:\tset miscellaneous options...",
    "\nDesktop_Init:\tDrawing desktop...",
};

std::string stagesWith(const std::string& afterSound) {
  std::string text;
  for (const char* s : kStages) {
    text += s;
    if (std::string(s).find("SND_Init") != std::string::npos) text += afterSound;
  }
  return text;
}

class KorvanRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvan-start-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_ = platform::currentDirectory();
    // A fresh directory without KORVAN.INI: the defaults apply.
    ASSERT_EQ(platform::changeDirectory(dir_), 0);
    // No sound card in CI, and none wanted here: the default-device driver fails the same way
    // everywhere.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("KORVAN_XMS_KB");
    // Neither a window nor a terminal (standard output is collected): korvan goes through every
    // stage, says it has no screen and stops with code 4.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }
  void TearDown() override {
    platform::changeDirectory(old_);
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE();
  }
  int run(std::vector<std::string> args, std::string& out) {
    args.insert(args.begin(), std::string(KORVAN_BIN_DIR) + "/korvan");
    platform::SpawnOptions options;
    options.output = &out;
    int exitCode = -1;
    EXPECT_EQ(platform::spawnAndWait(args, exitCode, options), 0);
    return exitCode;
  }
  // KORVAN.INI in the current directory.
  static bool writeIni(const char* text) {
    std::FILE* ini = std::fopen("KORVAN.INI", "w");
    if (!ini) return false;
    const bool written = std::fputs(text, ini) >= 0;
    return std::fclose(ini) == 0 && written;
  }
  // The stage lines as expected, then the closing "no screen" line.
  static void expectStagesThenNoScreen(const std::string& out, const std::string& stages) {
    EXPECT_EQ(out.substr(0, stages.size()), stages);
    EXPECT_EQ(out.substr(stages.size(), 9), "\nkorvan: ");
  }
  std::string dir_, old_;
};

TEST_F(KorvanRun, StagesInOrderAndCleanExit) {
  std::string out;
  EXPECT_EQ(run({}, out), 4);
  expectStagesThenNoScreen(out, stagesWith("\n Sound Driver \nInitialization for speaker.drv failed with error 6!\nNo playback possible!"));
}

// KORVAN.INI in the current directory names the drivers; a failing MIDI driver is reported and
// start-up goes on.
TEST_F(KorvanRun, DriversNamedInKorvanIni) {
  ASSERT_TRUE(writeIni("[Sound]\nDriver=silent.drv\nSamplerate=44100\n[MIDI]\nDriver=mpu401.drv\n"));
  std::string out;
  EXPECT_EQ(run({}, out), 4);
  std::string expected = stagesWith("");
  std::string midi = "\nMIDI_Init:\tloading MIDI driver...";
  expected.insert(expected.find(midi) + midi.size(),
                  "\n MIDI Driver \nInitialization for mpu401.drv failed with error 1!\nMIDI disabled!");
  expectStagesThenNoScreen(out, expected);
}

// What KORVAN.INI holds that cannot be used is named once at start: a KORVAN.INI that cannot be
// read with the reason, each value out of range with the one used instead (the sample rate with
// the rate the device plays).
TEST_F(KorvanRun, WhatKorvanIniCannotGiveIsNamedAtStart) {
  ASSERT_TRUE(writeIni("[Sound]\nDriver=silent.drv\nSamplerate=999999\nBoost=300\n[MIDI]\nDriver=nomidi.drv\n"));
  std::string out;
  EXPECT_EQ(run({}, out), 4);
  std::string expected = stagesWith("\n  Samplerate=999999 is out of range, using 48000");
  const std::string iniStage = "\nINI_Init:\tLoad and execute KORVAN.INI settings";
  expected.insert(expected.find(iniStage) + iniStage.size(), "\n  Boost=300 is out of range, using 256");
  expectStagesThenNoScreen(out, expected);

  ASSERT_EQ(std::remove("KORVAN.INI"), 0);
  ASSERT_EQ(::mkdir("KORVAN.INI", 0755), 0);
  EXPECT_EQ(run({}, out = ""), 4);
  expected = stagesWith("\n Sound Driver \nInitialization for speaker.drv failed with error 6!\nNo playback possible!");
  expected.insert(expected.find(iniStage) + iniStage.size(), "\n  Can't read KORVAN.INI: Is a directory, using the defaults");
  expectStagesThenNoScreen(out, expected);
}

TEST_F(KorvanRun, TinyArenaStillStarts) {
  // The pitch table does not fit into 1 KB of extended memory and comes from conventional memory.
  setenv("KORVAN_XMS_KB", "1", 1);
  std::string out;
  EXPECT_EQ(run({}, out), 4);
  expectStagesThenNoScreen(out, stagesWith("\n Sound Driver \nInitialization for speaker.drv failed with error 6!\nNo playback possible!"));
}

TEST_F(KorvanRun, NoExtendedMemoryEndsWithCode2) {
  setenv("KORVAN_XMS_KB", "0", 1);
  std::string out;
  EXPECT_EQ(run({}, out), 2);
  EXPECT_EQ(out, "\nXMS_Init:\tInitializing 32bit memory management...\n  Sorry, need at least 1K of free XMS-memory!\n");
}


// The default-device driver probes ALSA (which finds no card here) and the program ends: with
// its exit code and, in the sanitizer build, with a clean leak check. Where the heap puts ALSA's
// thread-local block depends on everything allocated before it; each line of a section of its
// own in KORVAN.INI moves it one small slot on, so that the starts walk it across a whole page,
// and a leak checker that misreads a block at one place in a page fails at one of them.
TEST_F(KorvanRun, LeakCheckEndsCleanAfterAlsaWasProbedWhereverTheHeapPutIt) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "no leak checker in this build";
#endif
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  for (int lines = 0; lines < 128 && !HasFailure(); ++lines) {
    std::string ini = "[Sound]\nDriver=speaker.drv\n[Notes]\n";
    for (int i = 1; i <= lines; ++i) ini += "X" + std::to_string(i) + "\n";
    ASSERT_TRUE(writeIni(ini.c_str()));
    std::string out;
    EXPECT_EQ(run({}, out), 4) << lines << " lines\n" << out;
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << lines << " lines\n" << out;
  }
}
}  // namespace
