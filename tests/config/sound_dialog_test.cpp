#include "config/sound_dialog.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../ui/classlib/temp_dir.h"
#include "config/driver_files.h"
#include "config/options.h"
#include "engine/driver_file.h"
#include "engine/model/flat_heap.h"
#include "engine/player.h"
#include "engine/sound_driver.h"
#include "platform/audio.h"
#include "platform/midi.h"
#include "tests/ui/ui_test_support.h"

using namespace uitest;
namespace fs = std::filesystem;

namespace {

constexpr uint16_t kEnter = 13, kEsc = 27, kTab = 9;

bool screenShows(const std::string& text) {
  for (int y = 0; y < platform::screenRows(); ++y)
    if (textAt(0, y, platform::screenColumns()).find(text) != std::string::npos) return true;
  return false;
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  writeFile(path, std::string(bytes.begin(), bytes.end()));
}

// A current directory with a KORVAN.INI listing the drivers below, the flat heap, the pitch
// table and a clock that never moves (the silent device plays nothing).
class SoundDialog : public Headless {
 protected:
  void SetUp() override {
    Headless::SetUp();
    old = fs::current_path();
    fs::current_path(dir.path());
    setenv("KORVAN_XMS_KB", "1024", 1);
    ASSERT_EQ(heapInit(), kHeapOk);
    ASSERT_EQ(pitchTableInit(22050), 0);
    platform::setAudioClock(&clock);
    writeBytes("quiet.drv", driverfile::soundDriverImage(3, "silent", "Quiet test device"));
    writeBytes("other.drv", driverfile::soundDriverImage(1, "silent", "Other quiet device"));
    std::vector<uint8_t> cut = driverfile::soundDriverImage(3, "silent", "Cut");
    cut.resize(12);
    writeBytes("cut.drv", cut);
    writeBytes("nomidi.drv", driverfile::midiDriverImage("none", "No MIDI at all"));
    writeBytes("seq.drv", driverfile::midiDriverImage("rtmidi", "Sequencer input"));
    ini("[Sound]\nDriver=quiet.drv\nSamplerate=22050\n[SoundDrivers]\nquiet.drv\nother.drv\ncut.drv\n"
        "gone.drv\n[MidiDrivers]\nnomidi.drv\nseq.drv\n");
  }
  void TearDown() override {
    unloadSoundDriver();
    unloadMidiDriver();
    platform::setAudioClock(nullptr);
    pitchTableFree();
    heapShutdown();
    fs::current_path(old);
    config::options = config::defaultOptions(config::OptionsProgram::tracker);
    Headless::TearDown();
  }
  void ini(const std::string& text) {
    writeFile("KORVAN.INI", text);
    ASSERT_EQ(config::loadOptions(config::OptionsProgram::tracker), 0);
  }
  TempDir dir;
  fs::path old;
  platform::ManualAudioClock clock;
};

TEST_F(SoundDialog, ShowsTheDriversAndTheDeviceNameOfTheCurrentOne) {
  then([] {
    EXPECT_TRUE(screenShows(" Sound Settings "));
    EXPECT_EQ(textAt(19, 9, 9), "quiet.drv");
    EXPECT_EQ(textAt(19, 10, 9), "other.drv");
    EXPECT_EQ(textAt(18, 17, 17), "Quiet test device");
    EXPECT_EQ(attrAt(18, 17), 0x1F);
    EXPECT_EQ(textAt(44, 9, 5), "22050");
    EXPECT_EQ(textAt(52, 11, 2), "64");
    key(0x5000);  // down: the name follows the list
  });
  then([] {
    EXPECT_EQ(textAt(18, 17, 20), "Other quiet device  ");
    key(kEsc);
  });
  EXPECT_EQ(config::soundSettingsDialog(1), 0);
  EXPECT_EQ(config::options.SoundDriver, "quiet.drv");  // cancelled: nothing changes
}

// The rate's range: 8000 up to the loaded driver's highest rate in the tracker, 44100 in the
// setup program.
TEST_F(SoundDialog, SampleRateLimits) {
  ASSERT_EQ(loadSoundDriver("quiet.drv"), 0);
  const uint32_t highest = maxSampleRate();
  struct Case {
    int apply;
    long rate;
    bool refused;
  };
  const std::vector<Case> cases = {
      {1, 7999, true}, {1, 8000, false}, {1, long(highest), false}, {1, long(highest) + 1, true},
      {0, 44100, false}, {0, 44101, true}, {0, 7999, true}};
  for (const Case& c : cases) {
    config::options.Samplerate = 22050;
    key(altKeyOf('R'));
    typeText(std::to_string(c.rate));
    key(kEnter);
    if (c.refused) {
      uint32_t top = c.apply ? highest : 44100;
      then([top] {
        EXPECT_TRUE(screenShows("Illegal value entered!"));
        EXPECT_TRUE(screenShows("Range is from 8000 to " + std::to_string(top) + "!"));
        EXPECT_TRUE(screenShows(" Illegal Input "));
        key(kEnter);  // the box
      });
      then([] { key(kEsc); });  // the field still has the focus: Esc cancels the dialog
    }
    EXPECT_EQ(config::soundSettingsDialog(c.apply), 0);
    EXPECT_EQ(config::options.Samplerate, c.refused ? 22050 : c.rate) << c.rate;
    if (c.apply && !c.refused) {
      EXPECT_EQ(soundSampleRate(), uint32_t(c.rate));
    }
  }
}

TEST_F(SoundDialog, BoostLimits) {
  for (int boost : {3, 4, 256, 257}) {
    bool refused = boost < 4 || boost > 256;
    config::options.Boost = 64;
    key(altKeyOf('V'));
    typeText(std::to_string(boost));
    key(kEnter);
    if (refused) {
      then([] {
        EXPECT_TRUE(screenShows("Volume boost must be in range from 4 to 256 !"));
        EXPECT_TRUE(screenShows(" Boost Volume"));
        key(kEnter);
      });
      then([] { typeText("100\r"); });  // the field runs again
    }
    EXPECT_EQ(config::soundSettingsDialog(0), 0);
    EXPECT_EQ(config::options.Boost, refused ? 100 : boost);
  }
}

// Keys typed before a refusal shows its box are not lost: the first closes the box, the rest go
// to the field that keeps the focus.
TEST_F(SoundDialog, KeysTypedAheadOfARefusalReachTheBoxAndTheField) {
  config::options.Boost = 64;
  key(altKeyOf('V'));
  typeText("3\r\r100\r");
  EXPECT_EQ(config::soundSettingsDialog(0), 0);
  EXPECT_EQ(config::options.Boost, 100);
}

TEST_F(SoundDialog, WithoutDriverListTheFocusStartsAtTheRate) {
  ini("[Sound]\nDriver=quiet.drv\n[SoundDrivers]\n");
  typeText("11025\r");
  EXPECT_EQ(config::soundSettingsDialog(0), 0);
  EXPECT_EQ(config::options.Samplerate, 11025);
}

TEST_F(SoundDialog, TheSameDriverInOtherCaseLoadsNothingAnotherIsLoadedAtOnce) {
  config::options.SoundDriver = "QUIET.DRV";
  key(kTab);
  key(kEnter);  // the rate as it is
  EXPECT_EQ(config::soundSettingsDialog(1), 0);
  EXPECT_EQ(config::options.SoundDriver, "QUIET.DRV");
  EXPECT_EQ(soundDeviceName(), nullptr);  // nothing was loaded

  key(0x5000);
  key(kEnter);
  EXPECT_EQ(config::soundSettingsDialog(1), 0);
  EXPECT_EQ(config::options.SoundDriver, "other.drv");
  ASSERT_NE(soundDeviceName(), nullptr);
  EXPECT_STREQ(soundDeviceName(), "Other quiet device");
  EXPECT_EQ(soundDriverFlags(), 1);
}

// A driver file that is short or missing loses its name line with a message; loading it fails
// with its code, and the setting keeps the new name for the next start.
TEST_F(SoundDialog, ABadDriverIsReportedWithItsCode) {
  struct Case {
    std::vector<uint16_t> keys;
    const char* nameMessage;
    const char* driver;
    int code;
  };
  const std::vector<Case> cases = {{{0x5000, 0x5000}, "Not a valid driver file (error 4)!", "cut.drv", 4},
                                   {{0x4F00}, "Unable to open driver!", "gone.drv", 1}};
  for (const Case& c : cases) {
    config::options.SoundDriver = "quiet.drv";
    config::options.Boost = 64;
    for (uint16_t k : c.keys) key(k);
    then([c] {
      EXPECT_TRUE(screenShows(c.nameMessage));
      EXPECT_TRUE(screenShows(" File I/O Error "));
      key(kEnter);
    });
    then([] {
      key(altKeyOf('V'));
      typeText("99");
      key(altKeyOf('O'));
    });
    then([c] {
      EXPECT_TRUE(screenShows("Initialization for " + std::string(c.driver) + " failed with error " +
                              std::to_string(c.code) + "!"));
      EXPECT_TRUE(screenShows("No playback possible!"));
      key(kEnter);
    });
    EXPECT_EQ(config::soundSettingsDialog(1), c.code);
    EXPECT_EQ(config::options.SoundDriver, c.driver);
    EXPECT_EQ(config::options.Boost, 64);  // the other settings stay
  }
}

TEST_F(SoundDialog, MonoHotKeyTogglesAndBufferLengthIsChecked) {
  config::options.ForceMono = false;
  key(altKeyOf('M'));  // moves there and toggles
  key(altKeyOf('B'));
  typeText("300\r");
  then([] {
    EXPECT_TRUE(screenShows("Buffer length must be 128, 256, 512 or 1024 frames !"));
    key(kEnter);
  });
  then([] { typeText("256\r"); });
  EXPECT_EQ(config::soundSettingsDialog(0), 0);
  EXPECT_TRUE(config::options.ForceMono);
  EXPECT_EQ(config::options.BufferFrames, 256);
}

TEST_F(SoundDialog, TheLatencyOfTheBufferAndRateStandsBesideTheBufferField) {
  config::options.BufferFrames = 1024;
  config::options.Samplerate = 44100;
  then([] {
    EXPECT_EQ(textAt(62, 12, 8), "52.2 ms ");
    key(altKeyOf('B'));
    typeText("256\t");
  });
  then([] {
    EXPECT_EQ(textAt(62, 12, 8), "14.5 ms ");
    key(altKeyOf('R'));
    typeText("22050\t");
  });
  then([] {
    EXPECT_EQ(textAt(62, 12, 8), "29.0 ms ");
    key(kEsc);
  });
  EXPECT_EQ(config::soundSettingsDialog(0), 0);
}

TEST_F(SoundDialog, DeviceNamesOfBadFilesAreCodesNeverCrashes) {
  std::string name;
  EXPECT_EQ(config::readDriverDeviceName("quiet.drv", false, name), 0);
  EXPECT_EQ(name, "Quiet test device");
  EXPECT_EQ(config::readDriverDeviceName("nomidi.drv", true, name), 0);
  EXPECT_EQ(name, "No MIDI at all");
  EXPECT_EQ(config::readDriverDeviceName("nomidi.drv", false, name), 3);  // wrong signature
  EXPECT_EQ(config::readDriverDeviceName("cut.drv", false, name), 4);
  EXPECT_EQ(config::readDriverDeviceName("gone.drv", false, name), 1);
  std::vector<uint8_t> far = driverfile::soundDriverImage(3, "silent", "x");
  driverfile::put16(&far[driverfile::kSoundName], 0xFFFF);
  writeBytes("far.drv", far);
  EXPECT_EQ(config::readDriverDeviceName("far.drv", false, name), 4);
  std::vector<uint8_t> open = driverfile::soundDriverImage(3, "silent", std::string(200, 'n'));
  open.pop_back();  // the name runs to the end of the file unterminated
  writeBytes("open.drv", open);
  EXPECT_EQ(config::readDriverDeviceName("open.drv", false, name), 0);
  EXPECT_EQ(name, std::string(80, 'n'));
  std::string garbage;
  for (int i = 0; i < 3000; ++i) garbage += char((i * 7919) >> 3);
  writeFile("garbage.drv", garbage);
  EXPECT_EQ(config::readDriverDeviceName("garbage.drv", false, name), 3);
  writeFile("huge.drv", std::string(0x10001, 'S'));
  EXPECT_EQ(config::readDriverDeviceName("huge.drv", false, name), 4);
}

// A KORVAN.INI that lost its driver lists: each dialog offers the driver files of its kind that
// korvan keeps with its data (here those built beside the test), the current one chosen, so
// that silent.drv can still be picked.
TEST_F(SoundDialog, WithoutDriverListsTheDriverFilesKorvanKeepsAreOffered) {
  ini("[Sound]\nDriver=speaker.drv\n[MIDI]\nDriver=alsamidi.drv\n");
  const std::vector<std::string> sound = config::installedDriverFiles("SoundDrivers");
  const std::vector<std::string> midi = config::installedDriverFiles("MidiDrivers");
  EXPECT_EQ(config::driverList("SoundDrivers"), sound);
  EXPECT_EQ(config::driverList("MidiDrivers"), midi);
  const auto speaker = std::find(sound.begin(), sound.end(), "speaker.drv");
  ASSERT_TRUE(speaker != sound.begin() && speaker != sound.end());
  ASSERT_EQ(*(speaker - 1), "silent.drv");
  EXPECT_EQ(std::find(sound.begin(), sound.end(), "nomidi.drv"), sound.end());
  ASSERT_NE(std::find(midi.begin(), midi.end(), "nomidi.drv"), midi.end());
  EXPECT_EQ(std::find(midi.begin(), midi.end(), "silent.drv"), midi.end());
  then([] {
    EXPECT_TRUE(screenShows("speaker.drv"));
    key(0x4800);  // up from speaker.drv
  });
  then([] {
    EXPECT_TRUE(screenShows("silent.drv"));
    key(kEnter);
  });
  EXPECT_EQ(config::soundSettingsDialog(0), 0);
  EXPECT_EQ(config::options.SoundDriver, "silent.drv");
  then([] {
    EXPECT_TRUE(screenShows("alsamidi.drv"));
    key(kEnter);
  });
  EXPECT_EQ(config::midiSettingsDialog(0), 0);
  EXPECT_EQ(config::options.MidiDriver, "alsamidi.drv");
}

TEST_F(SoundDialog, MidiDialogListsDriversAndSaysWhenThereIsNoSequencer) {
  then([] {
    EXPECT_TRUE(screenShows(" MIDI Settings "));
    EXPECT_EQ(textAt(18, 17, 14), "No MIDI at all");
    key(0x5000);
  });
  then([] {
    EXPECT_EQ(textAt(18, 17, 15), "Sequencer input");
    std::vector<std::string> ports;
    if (platform::listMidiInputPorts(ports) != 0) EXPECT_EQ(textAt(19, 19, 19), "(no ALSA sequencer)");
    else EXPECT_EQ(textAt(19, 19, 9), "all ports");
    key(kEnter);
  });
  int rc = config::midiSettingsDialog(0);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(config::options.MidiDriver, "seq.drv");
  EXPECT_EQ(config::options.MidiPort, "");
}

}  // namespace

namespace {

// A click moves the focus from the list into the field and places the cursor there; the keys
// that follow are typed into the field (the press reaches it before its release).
TEST_F(SoundDialog, ClickOnTheRateFieldThenType) {
  then([] { click(45, 9); });
  then([] {
    key(0x4700);  // Home
    for (int i = 0; i < 5; ++i) key(0x5300);  // Del
    typeText("11025\r");
  });
  EXPECT_EQ(config::soundSettingsDialog(0), 0);
  EXPECT_EQ(config::options.Samplerate, 11025);
}

}  // namespace

namespace {

// Output that runs (a song playing) goes on through the newly chosen driver, at the new rate and
// buffer length: here from a silent device to the WAVE writer, which then records.
TEST_F(SoundDialog, PlaybackGoesOnThroughTheNewDriver) {
  writeBytes("rec.drv", driverfile::soundDriverImage(3, "wave", "Recorder"));
  ini("[Sound]\nDriver=quiet.drv\n[SoundDrivers]\nquiet.drv\nrec.drv\n");
  setenv("KORVAN_WAVE_FILE", (dir.path() / "take.wav").c_str(), 1);
  ASSERT_EQ(loadSoundDriver("quiet.drv"), 0);
  ASSERT_EQ(setPlayback(true), 0);
  key(0x5000);
  key(altKeyOf('B'));
  then([] { typeText("256\r"); });
  EXPECT_EQ(config::soundSettingsDialog(1), 0);
  EXPECT_STREQ(soundDeviceName(), "Recorder");
  EXPECT_TRUE(soundOutputRunning());
  EXPECT_EQ(outputBuffers.frames, 256u);
  clock.advance(4 * 256);
  clock.waitIdle();
  setPlayback(false);
  EXPECT_GE(fs::file_size(dir.path() / "take.wav"), 44u + 4 * 256 * 4);
  unsetenv("KORVAN_WAVE_FILE");
}

}  // namespace
