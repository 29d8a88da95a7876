/*
 * Checks that options survive the way between the record and the INI file, and what happens to a
 * file that is missing, incomplete, edited by hand or full of garbage. Tests put text at a path in
 * their own temporary directory, load it, and compare the record or the text of the next save. Two
 * programs share the file, with different defaults and two keys that only the tracker handles.
 * Saving edits the existing text in place, so many checks concern the order and survival of lines
 * and not just values.
 */
#include "config/options.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../ui/classlib/temp_dir.h"
#include "config/driver_files.h"

namespace {

using config::defaultOptions;
using config::loadOptions;
using config::Options;
using config::OptionsProgram;
using config::saveOptions;

constexpr auto kTracker = OptionsProgram::tracker;
constexpr auto kSetup = OptionsProgram::setup;

// The file does not exist until ini() or a save creates it, so a test that calls neither works on
// a missing file.
class OptionsFile : public testing::Test {
 protected:
  std::string ini(const std::string& text) {
    writeFile(path, text);
    return path;
  }
  // The return code is dropped on purpose of use: a missing file also yields a complete record
  // here. Tests that care about the code call loadOptions themselves.
  Options load(OptionsProgram program = kTracker) {
    Options o;
    o.AX = -1;  // proves that loading overwrites every field
    loadOptions(o, program, path.c_str());
    return o;
  }
  // Must stay declared before path, whose initializer calls it; members are initialized in the
  // order of declaration.
  TempDir dir;
  std::string path = dir.file("KORVAN.INI");
};

// Every key a save writes into an empty file, in the order it appends them.
const char* const kAllTrackerDefaults =
    "[Video]\nAX=127\nBX=49\nCX=51\nDX=50\nUseMouse=true\nMouseButtonSwap=false\n"
    "[Sound]\nDriver=speaker.drv\nSamplerate=22050\nBoost=64\nForceMono=false\nBufferFrames=1024\n"
    "[MIDI]\nDriver=nomidi.drv\nInputPort=\n"
    "[Directories]\nSong=.\nInstrument=.\n"
    "[Edit]\nNewNoteInstMode=2\nPlayInstOnEdit=false\nNewNoteEffectMode=1\nAutoFeedMode=1\n"
    "RealtimeRecordMode=1\nRealtimeVelocity=false\nInstructionAssistFlags=24\nMeasure=4\n"
    "NoteInputString=yYxXcvVbBnNmaAsSdfFgGhHjqQwWerRtTzZu\n"
    "EffectTagString=AUDTMtmR8OvJVBESsPpoLXr\nExtendedFxString=aUDGMFLR8X<>CWwI\n"
    "[Playback]\nshow Volume=true\nshow Scope=true\nshow Tempo=true\n"
    "[Misc]\nSaveOptionsOnExit=true\n";

TEST_F(OptionsFile, MissingFileGivesEachProgramsDefaults) {
  Options tracker;
  // A missing file is reported as 2, yet the record is filled with the program's defaults all the
  // same.
  EXPECT_EQ(loadOptions(tracker, kTracker, path.c_str()), 2);
  EXPECT_EQ(tracker, defaultOptions(kTracker));
  EXPECT_EQ(tracker.EffectTagString.size(), 23u);
  EXPECT_FALSE(tracker.ForceMono);
  EXPECT_EQ(tracker.InstructionAssistFlags, 24);
  EXPECT_EQ(tracker.NoteInputString, "yYxXcvVbBnNmaAsSdfFgGhHjqQwWerRtTzZu");

  Options setup = load(kSetup);
  // The setup program's defaults are the tracker's with three differences, so the expected record
  // is built from those and then compared as a whole.
  Options expected = defaultOptions(kTracker);
  expected.ForceMono = true;
  expected.InstructionAssistFlags = 12;
  expected.NoteInputString = "zZxXcvVbBnNmaAsSdfFgGhHjqQwWerRtTyYu";
  EXPECT_EQ(setup, expected);
  EXPECT_EQ(setup, defaultOptions(kSetup));
}

// The driver lists a save writes into a file without them: the driver files korvan keeps.
std::string installedDriverLists() {
  std::string text;
  for (const char* section : {"SoundDrivers", "MidiDrivers"}) {
    text += "[" + std::string(section) + "]\n";
    for (const std::string& name : config::installedDriverFiles(section)) text += name + "\n";
  }
  return text;
}

// The comparison covers the full text, so it fixes the order of sections and keys as well as the
// values. Optional keys such as MidiChords do not appear, since they are at their defaults.
TEST_F(OptionsFile, FirstSaveWritesEveryKey) {
  ASSERT_EQ(saveOptions(defaultOptions(kTracker), kTracker, path.c_str()), 0);
  EXPECT_EQ(readFile(path), std::string(kAllTrackerDefaults) + installedDriverLists());
}

// A file cut short before its driver lists gets them back with the next save; one that has
// them keeps its own, also an empty one.
TEST_F(OptionsFile, ASaveWritesLostDriverListsBack) {
  // With no installed drivers the checks below would hold without any driver name having been
  // written.
  ASSERT_NE(config::installedDriverFiles("SoundDrivers"), std::vector<std::string>{});
  ini("[Sound]\nDriver=silent.drv\n[MidiDrivers]\n");
  Options o = load();
  ASSERT_EQ(saveOptions(o, kTracker, path.c_str()), 0);
  std::string text = readFile(path);
  // The bracket right after the heading shows that the next section follows at once: the empty
  // list stayed empty.
  EXPECT_NE(text.find("[MidiDrivers]\n["), std::string::npos) << text;
  const std::string lists = installedDriverLists();
  // Everything before the second heading, that is the sound section with its names.
  const std::string sound = lists.substr(0, lists.find("[MidiDrivers]"));
  EXPECT_NE(text.find(sound), std::string::npos) << text;
  EXPECT_EQ(config::driverList("SoundDrivers", path.c_str()), config::installedDriverFiles("SoundDrivers"));
  EXPECT_TRUE(config::driverList("MidiDrivers", path.c_str()).empty());
}

TEST_F(OptionsFile, HexValueIsReadAndWrittenBackInDecimal) {
  ini("[Video]\nAX=0x24\n");
  Options o = load();
  EXPECT_EQ(o.AX, 36);
  Options expected = defaultOptions(kTracker);
  expected.AX = 36;
  EXPECT_EQ(o, expected);
  ASSERT_EQ(saveOptions(o, kTracker, path.c_str()), 0);
  std::string all = std::string(kAllTrackerDefaults) + installedDriverLists();
  // AX is the first key of the first section, so the keys added after it fall into the same order
  // as in a new file. Only this value differs: the six characters of AX=127 give way to AX=36,
  // 0x24 being 2*16+4.
  all.replace(all.find("AX=127"), 6, "AX=36");
  EXPECT_EQ(readFile(path), all);
}

TEST_F(OptionsFile, CommentsAndUnknownKeysStayInPlace) {
  ini("; my settings\n[Sound]\n; the card\nDriver=wave.drv\t; recording\nVendorKey=7\nBoost=32\n"
      "[Other]\nX=1\n");
  Options o = load();
  EXPECT_EQ(o.SoundDriver, "wave.drv");
  EXPECT_EQ(o.Boost, 32);
  o.Boost = 100;
  ASSERT_EQ(saveOptions(o, kTracker, path.c_str()), 0);
  std::string text = readFile(path);
  // Boost changes on its own line, while the comment behind the driver name and the unknown key
  // stay. The three keys the section lacked are added at its end, in the default order, ahead of
  // [Other].
  EXPECT_EQ(text.substr(0, text.find("[Other]")),
            "; my settings\n[Sound]\n; the card\nDriver=wave.drv\t; recording\nVendorKey=7\nBoost=100\n"
            "Samplerate=22050\nForceMono=false\nBufferFrames=1024\n");
  // Sections the file lacked go behind the last one it had.
  EXPECT_NE(text.find("[Other]\nX=1\n[Video]\n"), std::string::npos);
}

// The values lie within the accepted ranges, some right at a limit such as Boost 256 or DX 0xFFFF,
// because loading would replace others and the records would differ.
TEST_F(OptionsFile, EveryChangedValueSurvivesARoundTrip) {
  for (OptionsProgram program : {kTracker, kSetup}) {
    Options o = defaultOptions(program);
    o.AX = 0x24; o.BX = 0; o.CX = 1; o.DX = 0xFFFF;
    o.UseMouse = false; o.MouseButtonSwap = true;
    // ForceMono is flipped and not set, as its default differs between the two programs.
    o.SoundDriver = "wave.drv"; o.Samplerate = 44100; o.Boost = 256; o.ForceMono = !o.ForceMono;
    o.MidiDriver = "rtmidi.drv";
    o.MidiPort = "Keys:Keys MIDI 1 24:0";
    o.BufferFrames = 256;
    o.SongDirectory = "/home/me/songs with blanks"; o.InstrumentDirectory = "../samples";
    o.NewNoteInstMode = 3; o.PlayInstOnEdit = true; o.NewNoteEffectMode = 4; o.AutoFeedMode = 4;
    o.RealtimeRecordMode = 2; o.InstructionAssistFlags = 0; o.Measure = 0;
    o.NoteInputString = "zsxdcvgbhnjmq2w3er5t6y7uZSXDCVGBHNJM";
    o.EffectTagString = "0123456789ABCDEFabcde";
    o.ExtendedFxString = "0123456789ABCDEF";
    o.ShowVolume = false; o.ShowScope = false;
    o.SaveOptionsOnExit = false;
    // The setup program neither reads nor writes these two, so a change to them would not come
    // back. Its round runs on the file the tracker's round left, where both keys hold changed
    // values, and must still load them as defaults.
    if (program == kTracker) {
      o.RealtimeVelocity = true;
      o.ShowTempo = false;
    }
    ASSERT_EQ(saveOptions(o, program, path.c_str()), 0);
    EXPECT_EQ(load(program), o);
  }
}

// An optional key gets into the file when its value leaves the default. From then on the key's
// presence is enough for it to be written, so false replaces true instead of the line going away.
TEST_F(OptionsFile, MidiChordsIsWrittenOnceSetAndKeptThen) {
  ASSERT_EQ(saveOptions(defaultOptions(kTracker), kTracker, path.c_str()), 0);
  EXPECT_EQ(readFile(path).find("MidiChords"), std::string::npos) << "a file of the classic keys stays so";
  Options o = defaultOptions(kTracker);
  o.MidiChords = true;
  ASSERT_EQ(saveOptions(o, kTracker, path.c_str()), 0);
  EXPECT_NE(readFile(path).find("ExtendedFxString=aUDGMFLR8X<>CWwI\nMidiChords=true\n"), std::string::npos);
  EXPECT_TRUE(load().MidiChords);
  o.MidiChords = false;  // standing in the file, it is written back as it now is
  ASSERT_EQ(saveOptions(o, kTracker, path.c_str()), 0);
  EXPECT_NE(readFile(path).find("MidiChords=false\n"), std::string::npos);
  EXPECT_FALSE(load().MidiChords);
}

TEST_F(OptionsFile, SetupProgramLeavesTrackerOnlyKeysAlone) {
  ini("[Edit]\nRealtimeVelocity=true\n[Playback]\nshow Tempo=false\n");
  Options setup = load(kSetup);
  EXPECT_FALSE(setup.RealtimeVelocity);  // not read: stays at its default
  EXPECT_TRUE(setup.ShowTempo);
  // A changed value that must turn up in the file, which shows that the save did write while it
  // left the tracker's keys alone.
  setup.EffectTagString = "0123456789ABCDEFabcde";
  ASSERT_EQ(saveOptions(setup, kSetup, path.c_str()), 0);
  std::string text = readFile(path);
  EXPECT_NE(text.find("[Edit]\nRealtimeVelocity=true\n"), std::string::npos);
  EXPECT_NE(text.find("[Playback]\nshow Tempo=false\n"), std::string::npos);
  EXPECT_NE(text.find("EffectTagString=0123456789ABCDEFabcde\n"), std::string::npos);

  // A file written by the setup program alone lacks both keys; the tracker reads their
  // defaults and its next save appends them.
  std::remove(path.c_str());
  ASSERT_EQ(saveOptions(defaultOptions(kSetup), kSetup, path.c_str()), 0);
  text = readFile(path);
  EXPECT_EQ(text.find("RealtimeVelocity"), std::string::npos);
  EXPECT_EQ(text.find("show Tempo"), std::string::npos);
  Options tracker = load(kTracker);
  EXPECT_FALSE(tracker.RealtimeVelocity);
  EXPECT_TRUE(tracker.ShowTempo);
  ASSERT_EQ(saveOptions(tracker, kTracker, path.c_str()), 0);
  text = readFile(path);
  // The tracker has read the setup program's note string from the file, so its save keeps that one
  // and does not return to its own default.
  EXPECT_NE(text.find("Measure=4\nNoteInputString=zZxX"), std::string::npos);
  // Added at the end of [Edit], whereas a new file has this key after RealtimeRecordMode: a save
  // appends what is missing and does not sort.
  EXPECT_NE(text.find("ExtendedFxString=aUDGMFLR8X<>CWwI\nRealtimeVelocity=false\n"), std::string::npos);
  EXPECT_NE(text.find("show Scope=true\nshow Tempo=true\n[Misc]"), std::string::npos);
}

// Numbers out of range are handled in two ways. The [Sound] values go to the nearest bound, so
// Boost=257 gives 256; those of [Video] and [Edit] fall back to the default, so AX=0x10000 gives
// 127 and not 65535. Both leave a note for the console. Text that is no number, an empty value or
// a line without "=" gives the default without a note.
TEST_F(OptionsFile, InvalidValuesGiveDefaultsOrTheNearestBound) {
  struct Case {
    const char* line;  // "[section]\nkey=value"
    // A pointer to the member under test, so that one loop can check different fields of the
    // record.
    int Options::*field;
    int expected;
    // Null means that loading must leave no note at all.
    const char* note = nullptr;  // what the console is told at start, for a value out of range
  };
  // The notes quote the value as the file spells it, in hex or with more digits than an int can
  // hold. BufferFrames=300 is a case of its own: it lies between the bounds but is not an accepted
  // length, so it becomes 256 silently.
  const std::vector<Case> cases = {
      {"[Sound]\nBoost=3", &Options::Boost, 4, "Boost=3 is out of range, using 4"},
      {"[Sound]\nBoost=4", &Options::Boost, 4},
      {"[Sound]\nBoost=256", &Options::Boost, 256},
      {"[Sound]\nBoost=257", &Options::Boost, 256, "Boost=257 is out of range, using 256"},
      {"[Sound]\nBoost=-1", &Options::Boost, 4, "Boost=-1 is out of range, using 4"},
      {"[Sound]\nBoost=loud", &Options::Boost, 64},
      {"[Sound]\nSamplerate=7999", &Options::Samplerate, 8000, "Samplerate=7999 is out of range, using 8000"},
      {"[Sound]\nSamplerate=8000", &Options::Samplerate, 8000},
      {"[Sound]\nSamplerate=100000", &Options::Samplerate, 65535,
       "Samplerate=100000 is out of range, using 65535"},
      {"[Sound]\nSamplerate=99999999999", &Options::Samplerate, 65535,
       "Samplerate=99999999999 is out of range, using 65535"},
      {"[Video]\nAX=0x10000", &Options::AX, 127, "AX=0x10000 is out of range, using 127"},
      {"[Video]\nBX=-1", &Options::BX, 49, "BX=-1 is out of range, using 49"},
      {"[Video]\nCX=0xFFFF", &Options::CX, 0xFFFF},
      {"[Edit]\nNewNoteInstMode=0", &Options::NewNoteInstMode, 2, "NewNoteInstMode=0 is out of range, using 2"},
      {"[Edit]\nNewNoteInstMode=4", &Options::NewNoteInstMode, 2, "NewNoteInstMode=4 is out of range, using 2"},
      {"[Edit]\nNewNoteEffectMode=5", &Options::NewNoteEffectMode, 1, "NewNoteEffectMode=5 is out of range, using 1"},
      {"[Edit]\nNewNoteEffectMode=4", &Options::NewNoteEffectMode, 4},
      {"[Edit]\nAutoFeedMode=0", &Options::AutoFeedMode, 1, "AutoFeedMode=0 is out of range, using 1"},
      {"[Edit]\nRealtimeRecordMode=3", &Options::RealtimeRecordMode, 1, "RealtimeRecordMode=3 is out of range, using 1"},
      {"[Edit]\nInstructionAssistFlags=32", &Options::InstructionAssistFlags, 24, "InstructionAssistFlags=32 is out of range, using 24"},
      {"[Edit]\nInstructionAssistFlags=0", &Options::InstructionAssistFlags, 0},
      {"[Edit]\nMeasure=0", &Options::Measure, 0},
      {"[Edit]\nMeasure=200", &Options::Measure, 200},
      {"[Edit]\nMeasure=-3", &Options::Measure, 4, "Measure=-3 is out of range, using 4"},
      {"[Edit]\nMeasure=", &Options::Measure, 4},
      {"[Edit]\nMeasure", &Options::Measure, 4},
      {"[Sound]\nBufferFrames=256", &Options::BufferFrames, 256},
      {"[Sound]\nBufferFrames=64", &Options::BufferFrames, 128, "BufferFrames=64 is out of range, using 128"},
      {"[Sound]\nBufferFrames=300", &Options::BufferFrames, 256},
      {"[Sound]\nBufferFrames=4096", &Options::BufferFrames, 1024, "BufferFrames=4096 is out of range, using 1024"},
  };
  for (const Case& c : cases) {
    ini(std::string(c.line) + "\n");
    EXPECT_EQ(load().*c.field, c.expected) << c.line;
    std::vector<std::string> notes;
    // The notes belong to the latest load, so they are read after it. The exact comparison also
    // shows that they do not pile up: Boost=3 leaves one, and the Boost=4 that follows leaves
    // none.
    for (const config::OptionsNote& n : config::optionsRangeNotes()) notes.push_back(n.text());
    EXPECT_EQ(notes, c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{}) << c.line;
  }
}

TEST_F(OptionsFile, BooleansAndTexts) {
  ini("[Video]\nUseMouse=TRUE\nMouseButtonSwap=yes\n[Sound]\nForceMono=true\n"
      "[Edit]\nNoteInputString=" + std::string(70, 'n') + "\nEffectTagString=" +
      std::string(40, 'e') + "\nExtendedFxString=" + std::string(20, 'x') + "\n"
      "[Directories]\nSong=\n[Playback]\nshow volume=false\nshow Scope=false\n");
  Options o = load();
  EXPECT_TRUE(o.UseMouse);          // neither "true" nor "false": default
  EXPECT_FALSE(o.MouseButtonSwap);  // likewise
  EXPECT_TRUE(o.ForceMono);
  // Each text has its own limit and loses what goes beyond it: 70 characters become 60 here, 40
  // become 32 and 20 become 16.
  EXPECT_EQ(o.NoteInputString, std::string(60, 'n'));
  EXPECT_EQ(o.EffectTagString, std::string(32, 'e'));
  EXPECT_EQ(o.ExtendedFxString, std::string(16, 'x'));
  // An empty directory is treated like a missing one and gives the default.
  EXPECT_EQ(o.SongDirectory, ".");
  EXPECT_TRUE(o.ShowVolume);  // keys are case-sensitive, blank included
  EXPECT_FALSE(o.ShowScope);
}

TEST_F(OptionsFile, HostileFilesGiveDefaults) {
  // The fixed seed makes the same bytes in every run, so a failing round can be repeated.
  std::mt19937 random(99);
  for (int round = 0; round < 20; ++round) {
    std::string garbage;
    for (int i = 0; i < 5000; ++i) garbage += static_cast<char>(random() & 0xFF);
    ini(garbage);
    EXPECT_EQ(load(), defaultOptions(kTracker)) << "round " << round;
  }
  // A huge line, lines without "=", and a second [Sound]: the first section counts.
  ini("[Sound]\n" + std::string(100000, 'B') + "\nBoost\nBoost=10\n[Sound]\nBoost=20\nForceMono=true\n");
  Options o = load();
  // The bare "Boost" line holds no value and is passed over, so the 10 below it counts. ForceMono
  // stands only in the second [Sound], which is not looked at, and keeps its default.
  EXPECT_EQ(o.Boost, 10);
  EXPECT_FALSE(o.ForceMono);
  o.Boost = 11;
  ASSERT_EQ(saveOptions(o, kTracker, path.c_str()), 0);
  std::string text = readFile(path);
  // The save changes the very line that was read; the bare line above it and the whole second
  // section stay as they were.
  EXPECT_NE(text.find("Boost\nBoost=11\n"), std::string::npos);
  EXPECT_NE(text.find("[Sound]\nBoost=20\nForceMono=true\n"), std::string::npos);
}

TEST_F(OptionsFile, TooLongTextIsCutToFitOneLine) {
  Options o = defaultOptions(kTracker);
  o.SongDirectory = std::string(300, 'd');
  ASSERT_EQ(saveOptions(o, kTracker, path.c_str()), 0);
  // A line holds at most 255 characters with its key. "Song=" takes 5 of them, so 250 of the 300
  // remain.
  EXPECT_EQ(load().SongDirectory, std::string(255 - 5, 'd'));
}

TEST_F(OptionsFile, SaveFailureIsReported) {
  // The directory in this path does not exist and saving does not create it, so the file cannot be
  // opened.
  std::string bad = dir.file("missing/KORVAN.INI");
  EXPECT_NE(saveOptions(defaultOptions(kTracker), kTracker, bad.c_str()), 0);
}

// The overloads without a record work on the global config::options, which is why the test puts
// the defaults back at its end.
TEST_F(OptionsFile, GlobalRecordAndDriverLists) {
  ini("[Sound]\nBoost=99\n[SoundDrivers]\nspeaker.drv\n; other cards\nwave.drv\n[MidiDrivers]\n");
  ASSERT_EQ(config::loadOptions(kTracker, path.c_str()), 0);
  EXPECT_EQ(config::options.Boost, 99);
  config::options.Boost = 5;
  ASSERT_EQ(config::saveOptions(kTracker, path.c_str()), 0);
  EXPECT_NE(readFile(path).find("[Sound]\nBoost=5\n"), std::string::npos);
  // The names come in the order of the file, without the comment line between them, and the save
  // before has not disturbed them.
  EXPECT_EQ(config::driverList("SoundDrivers", path.c_str()),
            (std::vector<std::string>{"speaker.drv", "wave.drv"}));
  // A section that is there but empty gives an empty list and not the installed drivers; so does
  // an unknown section name.
  EXPECT_TRUE(config::driverList("MidiDrivers", path.c_str()).empty());
  EXPECT_TRUE(config::driverList("Nothing", path.c_str()).empty());
  config::options = defaultOptions(kTracker);
}

// The shipped KORVAN.INI holds exactly the tracker's defaults and lists the default drivers.
TEST(DefaultIni, HoldsTheTrackersDefaults) {
  std::string shipped = std::string(KORVAN_SOURCE_DIR) + "/data/korvan.ini";
  Options o;
  // The code matters here: a missing file would also produce the defaults, and the comparison
  // below would pass without having read anything.
  ASSERT_EQ(loadOptions(o, kTracker, shipped.c_str()), 0);
  EXPECT_EQ(o, defaultOptions(kTracker));
  // The default driver has to be the first of its list, not merely one of the names.
  EXPECT_EQ(config::driverList("SoundDrivers", shipped.c_str()).front(), o.SoundDriver);
  EXPECT_EQ(config::driverList("MidiDrivers", shipped.c_str()).front(), o.MidiDriver);
}

}  // namespace
