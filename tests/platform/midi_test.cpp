// MIDI input through the RtMidi module, in a real child program: the module is found beside the
// program (the build tree) or in the module folder seen from the program's bin folder (an
// installed tree), and without it the input gives what it gives without a sequencer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "platform/audio.h"
#include "platform/midi.h"
#include "platform/process.h"
#include "platform/rtmidi_module.h"

namespace fs = std::filesystem;

TEST(RtMidiModule, FoundBesideTheProgramOrInItsModuleFolderElseNoDevice) {
  const bool sequencer = ::access("/dev/snd/seq", R_OK | W_OK) == 0;
  const fs::path bin = KORVAN_BIN_DIR;
  const fs::path module = bin / platform::kRtMidiModuleName;
  ASSERT_TRUE(fs::exists(module));
  const fs::path work = fs::temp_directory_path() / ("korvan_midi_" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work / "alone/bin");
  const fs::path installedModules = work / "installed/bin" / KORVAN_MODULEDIR_FROM_BIN;
  fs::create_directories(installedModules);
  fs::copy_file(bin / "midi_probe", work / "alone/bin/midi_probe");
  fs::copy_file(bin / "midi_probe", work / "installed/bin/midi_probe");
  fs::copy_file(module, installedModules / platform::kRtMidiModuleName);
  // A program with no module of its own still finds one installed at the configured path.
  const fs::path configured = KORVAN_MODULEDIR;
  const bool configuredPresent = fs::exists(configured / platform::kRtMidiModuleName);

  struct Case {
    const char* name;
    fs::path program;
    fs::path moduleFolder;  // where the module must come from; empty for none
  };
  const Case cases[] = {
      {"build tree", bin / "midi_probe", bin},
      {"installed tree", work / "installed/bin/midi_probe", installedModules},
      {"no module", work / "alone/bin/midi_probe", configuredPresent ? configured : fs::path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string output;
    platform::SpawnOptions options;
    options.output = &output;
    int exitCode = -1;
    ASSERT_EQ(platform::spawnAndWait({c.program.string()}, exitCode, options), 0);
    ASSERT_EQ(exitCode, 0) << output;
    std::istringstream line(output);
    int rc = -1;
    std::string loaded;
    line >> rc >> loaded;
    if (c.moduleFolder.empty()) {
      EXPECT_EQ(loaded, "-");
      EXPECT_EQ(rc, platform::kBackEndNoDevice);
    } else {
      ASSERT_NE(loaded, "-") << output;
      EXPECT_TRUE(fs::equivalent(fs::path(loaded).parent_path(), c.moduleFolder)) << loaded;
      EXPECT_EQ(rc, sequencer ? 0 : platform::kBackEndNoDevice);
    }
  }
  fs::remove_all(work);
}

namespace {

// A saved port is found again when the sequencer numbers the device differently after it was
// plugged in again; an empty choice is every port.
TEST(MidiPortChoice, MatchesByNameWhateverTheNumbers) {
  struct Case {
    const char* saved;
    const char* now;
    bool match;
  };
  const Case cases[] = {
      {"", "Keys:Keys MIDI 1 24:0", true},
      {"Keys:Keys MIDI 1 24:0", "Keys:Keys MIDI 1 24:0", true},
      {"Keys:Keys MIDI 1 24:0", "Keys:Keys MIDI 1 28:0", true},
      {"Keys:Keys MIDI 1 24:0", "Keys:Keys MIDI 2 24:1", false},
      {"Keys:Keys MIDI 1 24:0", "Midi Through:Midi Through Port-0 14:0", false},
      {"Odd name", "Odd name", true},
      {"Odd name 1:", "Odd name 2:", false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::midiPortMatches(c.saved, c.now), c.match) << c.saved << " / " << c.now;
}

// Without a sequencer there are no ports to list, and the list says so by its code.
TEST(MidiPortChoice, NoSequencerNoPorts) {
  if (::access("/dev/snd/seq", R_OK | W_OK) == 0) GTEST_SKIP() << "a sequencer is there";
  std::vector<std::string> ports{"stale"};
  EXPECT_EQ(platform::listMidiInputPorts(ports), platform::kBackEndNoDevice);
  EXPECT_TRUE(ports.empty());
}

}  // namespace
