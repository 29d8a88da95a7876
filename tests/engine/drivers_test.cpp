/*
 * These tests drive the loading of sound and MIDI driver files, the starting and stopping of sound
 * output, the WAVE recorder and the reading of MIDI note messages. Most build a driver file in
 * memory, write it to a temporary directory, load it and then check return codes, buffer addresses
 * or recorded bytes. Playback time comes from a manual clock: a test advances it by a number of
 * frames and waits until the back end is idle before it reads a result. Output needs a loaded
 * driver and then a callback before it can start. The driver and its settings are global, so the
 * fixture unloads drivers after each test, and tests that change the buffer length set it back to
 * 1024.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/driver_file.h"
#include "engine/player.h"
#include "engine/sound_driver.h"
#include "platform/audio.h"

namespace {

std::string makeTempDir() {
  // mkdtemp writes the final name over the X characters, so the template has to be a writable
  // array. The returned string is a copy and outlives it.
  char pattern[] = "/tmp/korvan-drivers-XXXXXX";
  const char* dir = mkdtemp(pattern);
  return dir ? dir : "/tmp";
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that cannot be opened yields an empty vector, so callers see it as a wrong size.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian number of up to four bytes by starting at its highest byte. The bytes 0x22
// 0x56 give 0x56 first, then 0x5600 | 0x22 = 0x5622, which is 22050. There is no bounds check, so
// callers assert the size of the vector first.
uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

// Gives each test an empty directory, a fresh heap and a clock that moves only when the test
// advances it.
class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeTempDir();
    setenv("KORVAN_XMS_KB", "1024", 1);
    ASSERT_EQ(heapInit(), kHeapOk);
    // Taken after the heap is set up and before any driver is loaded, so a later equal reading
    // means a load gave back all the pool memory it took.
    poolFreeAtStart_ = platform::poolTotalFree();
    platform::setAudioClock(&clock_);
  }
  // Drivers go first, while the clock and the heap they use still exist. The clock is detached
  // before the fixture that owns it is destroyed.
  void TearDown() override {
    unloadSoundDriver();
    unloadMidiDriver();
    platform::setAudioClock(nullptr);
    heapShutdown();
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir_;
  }
  // Writing a name again replaces the whole file, so the cases of a loop can share one name
  // without leftovers from a longer predecessor.
  std::string put(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = dir_ + "/" + name;
    writeFile(path, bytes);
    return path;
  }

  std::string dir_;
  uint32_t poolFreeAtStart_ = 0;
  platform::ManualAudioClock clock_;
};

std::vector<uint8_t> truncated(std::vector<uint8_t> v, size_t n) {
  v.resize(n);
  return v;
}
// Overwrites bytes in a copy and pads with zeros when the patch lies past the end. Patching one
// byte at 0x10000 therefore gives a file of 65537 bytes, one more than a 64 KB segment holds.
std::vector<uint8_t> patched(std::vector<uint8_t> v, size_t at, std::vector<uint8_t> bytes) {
  if (v.size() < at + bytes.size()) v.resize(at + bytes.size());
  std::copy(bytes.begin(), bytes.end(), v.begin() + long(at));
  return v;
}

// A file that is missing, short, signed wrongly, damaged or full of garbage fails with a code,
// leaves no driver loaded and gives back the memory it was loaded into.
TEST_F(DriverTest, BadSoundDriverFilesFailWithACode) {
  const auto good = driverfile::soundDriverImage(3, "silent", "Quiet");
  std::vector<uint8_t> garbage(200);
  // A repeatable pattern: 37 is odd, so the 200 bytes all differ. The only zero is at index 145
  // (145 * 37 + 11 = 5376 = 21 * 256), so a string read from the start of the block still ends
  // inside it.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37 + 11);
  // Keeps the header intact and follows it with three letters and no terminator, so the name runs
  // into the end of the file.
  std::vector<uint8_t> noNul(good.begin(), good.begin() + driverfile::kSoundHeaderSize);
  noNul.insert(noNul.end(), {'s', 'i', 'l'});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int code;
  } cases[] = {
      {"empty file", {}, 3},
      {"shorter than the signature", truncated(good, 5), 3},
      {"wrong signature", patched(good, 0, {'S', 'O', 'U', 'X'}), 3},
      {"no end-of-file byte", patched(good, 7, {0x1B}), 3},
      {"a MIDI driver", driverfile::midiDriverImage("none", "x"), 3},
      {"signature only", truncated(good, 8), kDriverDamaged},
      {"header cut short", truncated(good, 16), kDriverDamaged},
      {"entry offset past the end", patched(good, 9, {0xFF, 0x7F}), kDriverDamaged},
      {"name offset past the end", patched(good, 15, {0x00, 0x10}), kDriverDamaged},
      {"back-end name unterminated", noNul, kDriverDamaged},
      {"device name cut off", truncated(good, good.size() - 1), kDriverDamaged},
      {"unknown format bits", patched(good, 8, {0x83}), kDriverDamaged},
      {"garbage after the header", patched(truncated(good, 17), 17, garbage), kDriverUnknown},
      {"unknown back end", driverfile::soundDriverImage(3, "gravis", "x"), kDriverUnknown},
      {"larger than a segment", patched(good, 0x10000, {0}), 2},
  };
  // The flags value 0xFFFF is the answer given when no driver is loaded. Comparing the pool in
  // every round pins a leak to the case that caused it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = put("bad.drv", c.bytes);
    EXPECT_EQ(loadSoundDriver(path.c_str()), c.code);
    EXPECT_EQ(soundDriverFlags(), 0xFFFF);
    EXPECT_EQ(platform::poolTotalFree(), poolFreeAtStart_);
  }
  // A path that cannot be read as a file gives 1, while a file that exists but has no valid
  // signature gives 3.
  EXPECT_EQ(loadSoundDriver((dir_ + "/missing.drv").c_str()), 1);
  EXPECT_EQ(loadSoundDriver(dir_.c_str()), 1);  // a directory is no file
}

// The same demands for MIDI drivers. A null device name and a handler call that returns 1 are the
// signs that nothing is loaded.
TEST_F(DriverTest, BadMidiDriverFilesFailWithACode) {
  const auto good = driverfile::midiDriverImage("none", "No MIDI");
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int code;
  } cases[] = {
      {"a sound driver", driverfile::soundDriverImage(3, "silent", "x"), 3},
      {"wrong signature", patched(good, 4, {'D', 'R', 'X'}), 3},
      {"header cut short", truncated(good, 11), kDriverDamaged},
      {"entry offset past the end", patched(good, 8, {0x00, 0x01}), kDriverDamaged},
      {"name unterminated", truncated(good, good.size() - 1), kDriverDamaged},
      {"unknown back end", driverfile::midiDriverImage("mpu401", "x"), kDriverUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = put("bad.drv", c.bytes);
    EXPECT_EQ(loadMidiDriver(path.c_str()), c.code);
    EXPECT_EQ(midiDeviceName(), nullptr);
    EXPECT_EQ(setMidiHandler(nullptr), 1);
    EXPECT_EQ(platform::poolTotalFree(), poolFreeAtStart_);
  }
  EXPECT_EQ(loadMidiDriver((dir_ + "/missing.drv").c_str()), 1);
}

// Fixes the values callers get with no driver: 1 as the error code, null names, position 0 and a
// maximum rate of 1 rather than 0.
TEST_F(DriverTest, WithoutADriverEveryOperationSaysSo) {
  EXPECT_EQ(soundDriverFlags(), 0xFFFF);
  EXPECT_EQ(maxSampleRate(), 1u);
  EXPECT_EQ(setSampleRate(22050), 1);
  EXPECT_EQ(setSoundCallback(nullptr), 1);
  EXPECT_EQ(startOutput(), 1);
  EXPECT_EQ(stopOutput(), 1);
  EXPECT_EQ(playbackPosition(), 0u);
  EXPECT_EQ(soundDeviceName(), nullptr);
  EXPECT_EQ(setMidiHandler(nullptr), 1);
  unloadSoundDriver();  // harmless
  unloadMidiDriver();
}

// The files the build writes load, and a loaded driver is replaced by the next load.
TEST_F(DriverTest, BuiltDriverFilesLoad) {
  std::string bin = KORVAN_BIN_DIR;
  ASSERT_EQ(loadSoundDriver((bin + "/silent.drv").c_str()), 0);
  EXPECT_EQ(soundDriverFlags(), kDriverStereo | kDriver16Bit);
  EXPECT_STREQ(soundDeviceName(), "Silent device");
  EXPECT_GE(maxSampleRate(), 44100u);
  ASSERT_EQ(loadSoundDriver((bin + "/wavefile.drv").c_str()), 0);
  EXPECT_STREQ(soundDeviceName(), "WAVE file writer, 16-bit stereo");
  EXPECT_EQ(loadSoundDriver((dir_ + "/missing.drv").c_str()), 1);
  EXPECT_EQ(soundDriverFlags(), 0xFFFF);  // the old one went first
  EXPECT_EQ(platform::poolTotalFree(), poolFreeAtStart_);

  ASSERT_EQ(loadMidiDriver((bin + "/nomidi.drv").c_str()), 0);
  EXPECT_STREQ(midiDeviceName(), "No MIDI input");
  // With a driver loaded both calls return 0: null is accepted as a way to remove the handler, not
  // treated as an error.
  EXPECT_EQ(setMidiHandler([](const uint8_t*) {}), 0);
  EXPECT_EQ(setMidiHandler(nullptr), 0);
  unloadMidiDriver();
  EXPECT_EQ(midiDeviceName(), nullptr);
}

// Without a sound card (CI has none) the default-device driver fails with the no-device code.
TEST_F(DriverTest, SdlDriverWithoutADeviceFailsCleanly) {
  std::string path = put("speaker.drv", driverfile::soundDriverImage(3, "sdl", "Default"));
  // SDL's dummy driver opens without hardware, so SDL alone could report success here; the load
  // must still answer that there is no device.
  for (const char* driver : {"dummy", "none"}) {
    SCOPED_TRACE(driver);
    setenv("SDL_AUDIODRIVER", driver, 1);
    EXPECT_EQ(loadSoundDriver(path.c_str()), kDriverNoDevice);
    EXPECT_EQ(soundDriverFlags(), 0xFFFF);
    EXPECT_EQ(platform::poolTotalFree(), poolFreeAtStart_);
  }
  unsetenv("SDL_AUDIODRIVER");
}

TEST_F(DriverTest, RtMidiNeedsTheSequencer) {
  struct stat st;
  // The expected code depends on the machine: the sequencer's device node decides whether the load
  // should succeed.
  bool haveSequencer = ::stat("/dev/snd/seq", &st) == 0;
  int rc = loadMidiDriver((std::string(KORVAN_BIN_DIR) + "/alsamidi.drv").c_str());
  EXPECT_EQ(rc, haveSequencer ? 0 : kDriverNoDevice);
}

// Code 3 means the driver is loaded but the call comes in the wrong state, in contrast to 1 for no
// driver at all.
TEST_F(DriverTest, OutputNeedsACallbackAndMustRunToStop) {
  std::string path = put("s.drv", driverfile::soundDriverImage(3, "silent", "Quiet"));
  ASSERT_EQ(loadSoundDriver(path.c_str()), 0);
  EXPECT_EQ(startOutput(), 3);
  EXPECT_EQ(stopOutput(), 3);
  EXPECT_EQ(playbackPosition(), 0u);
}

// The paced back ends never run dry: the buffer probe has nothing to choose there and leaves the
// buffer length alone (so does it without a driver).
TEST_F(DriverTest, TheBufferProbeChoosesOnlyForADevice) {
  // A length other than the usual 1024 makes any change by the probe visible.
  setOutputBufferFrames(512);
  EXPECT_EQ(probeBufferFrames(300), 0u);
  std::string path = put("s.drv", driverfile::soundDriverImage(3, "silent", "Quiet"));
  ASSERT_EQ(loadSoundDriver(path.c_str()), 0);
  EXPECT_FALSE(soundOutputOnDevice());
  EXPECT_EQ(probeBufferFrames(300), 0u);
  EXPECT_EQ(outputBufferFrames(), 512u);
  EXPECT_FALSE(soundOutputRunning());
  EXPECT_EQ(soundUnderruns(), 0u);
  // The length is global and outlives the fixture; the boundary test below expects 1024 frames.
  setOutputBufferFrames(1024);
}

// Buffers placed from the start of a block of 3 x B bytes; each moves to the next 64 KB
// boundary when it would cross one.
TEST_F(DriverTest, BuffersAvoidCrossing64KBoundaries) {
  struct Case {
    uint8_t flags;
    uint32_t before;     // bytes between the block's start and the next 64 KB boundary
    uint32_t offset[2];  // expected buffer starts relative to the block start
  };
  // The size B of one buffer: 1024 frames of 4 bytes for 16-bit stereo, and of 1 byte for 8-bit
  // mono.
  const uint32_t kStereo16 = 4096, kMono8 = 1024;
  const Case cases[] = {
      {3, 4 * kStereo16, {0, kStereo16}},                  // far from the boundary
      {3, 2 * kStereo16, {0, kStereo16}},                  // buffer 2 ends on it
      {3, kStereo16, {0, kStereo16}},                      // buffer 1 ends on it, 2 starts there
      {3, kStereo16 / 2, {kStereo16 / 2, kStereo16 / 2 + kStereo16}},  // buffer 1 would cross
      {3, kStereo16 + 256, {0, kStereo16 + 256}},          // buffer 2 would cross
      {0, kMono8 / 4, {kMono8 / 4, kMono8 / 4 + kMono8}},
      {0, kMono8 + 4, {0, kMono8 + 4}},
  };
  // Example with 2048 bytes before the boundary: the block starts at 0x11F800 and buffer 1 would
  // end at 0x120800, so it moves to 0x120000 (offset 2048) and buffer 2 follows at 0x121000
  // (offset 6144). A move skips less than B bytes, which the third B of the block covers.
  const FlatAddress boundary = 0x120000;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << int(c.flags) << " before " << c.before);
    std::string path = put("s.drv", driverfile::soundDriverImage(c.flags, "silent", "Quiet"));
    ASSERT_EQ(loadSoundDriver(path.c_str()), 0);
    ASSERT_EQ(setSoundCallback([] {}), 0);
    // A filler block makes the next block start `before` bytes ahead of the boundary.
    FlatAddress blockStart = boundary - c.before;
    // The arithmetic relies on the heap's layout: the first allocation lies 32 bytes above the
    // base, and 16 bytes separate one block's end from the next block's data. The assertion on the
    // filler stops the case if the first of these no longer holds.
    FlatAddress firstUser = heapBaseAddress() + 32;
    FlatAddress filler = flatAlloc(blockStart - firstUser - 16);
    ASSERT_EQ(filler, firstUser);
    ASSERT_EQ(startOutput(), 0);
    EXPECT_EQ(outputBuffers.buffer[0], blockStart + c.offset[0]);
    EXPECT_EQ(outputBuffers.buffer[1], blockStart + c.offset[1]);
    EXPECT_EQ(outputBuffers.frames, 1024u);
    // The empty callback never flips the index, so this is its starting value. A fill routine
    // flips before it writes, so starting at 1 sends the first fill to buffer 0.
    EXPECT_EQ(outputBuffers.current, 1u);
    EXPECT_EQ(stopOutput(), 0);
    EXPECT_EQ(outputBuffers.buffer[0], 0u);
    // Returns the heap to its empty state, so the next case's filler again lands at the first
    // address.
    flatFree(filler);
    unloadSoundDriver();
  }
}

// The fill routine used by the paced back-end tests: counts its calls and writes the call
// number into every sample of the buffer it fills.
std::atomic<int> gFills{0};
// Bytes per frame for countingFill. It must not exceed the loaded driver's frame size, or the
// memset runs past the buffer: 4 for flags 3, 2 for flags 1, 1 for flags 0.
uint32_t gFrameBytes = 4;
// Flips to the other buffer before writing, so odd calls fill buffer 0 and even calls buffer 1.
// The call number is stored as a byte, which keeps fills distinguishable up to 255.
void countingFill() {
  outputBuffers.current ^= 1;
  int n = ++gFills;
  uint8_t* p = flatPointer(outputBuffers.buffer[outputBuffers.current]);
  std::memset(p, n, outputBuffers.frames * gFrameBytes);
}

TEST_F(DriverTest, SilentDeviceCallsTheFillRoutinePerFinishedBuffer) {
  std::string path = put("s.drv", driverfile::soundDriverImage(3, "silent", "Quiet"));
  ASSERT_EQ(loadSoundDriver(path.c_str()), 0);
  gFills = 0;
  gFrameBytes = 4;
  ASSERT_EQ(setSoundCallback(countingFill), 0);
  ASSERT_EQ(startOutput(), 0);
  clock_.advance(256);
  // Advancing only moves the clock; the counters may be read once the back end has caught up.
  clock_.waitIdle();
  // Both buffers are filled before the first is heard; a quarter of buffer 0 has been played.
  EXPECT_EQ(gFills, 2);
  EXPECT_EQ(playbackPosition(), outputBuffers.buffer[0] + 256 * 4);
  // Brings the total to 3072 frames, three finished buffers. Each finished one causes a refill,
  // hence 2 + 3 fills, and the fourth in the order 0, 1, 0, 1 is about to be heard, hence the
  // start of buffer 1.
  clock_.advance(3 * 1024 - 256);
  clock_.waitIdle();
  EXPECT_EQ(gFills, 2 + 3);
  EXPECT_EQ(playbackPosition(), outputBuffers.buffer[1]);
  ASSERT_EQ(stopOutput(), 0);
  int after = gFills;
  EXPECT_EQ(after, 5);
}

// Shorter buffers for playing live: the count is brought to 128, 256, 512 or 1,024, the buffers
// are that long, and the fill routine runs once per buffer of that length.
TEST_F(DriverTest, OutputBufferLengthIsChosenPerStart) {
  std::string path = put("s.drv", driverfile::soundDriverImage(3, "silent", "Quiet"));
  ASSERT_EQ(loadSoundDriver(path.c_str()), 0);
  gFrameBytes = 4;
  ASSERT_EQ(setSoundCallback(countingFill), 0);
  const std::vector<std::pair<uint32_t, uint32_t>> cases = {
      {0, 128}, {128, 128}, {300, 256}, {512, 512}, {1024, 1024}, {5000, 1024}};
  // Counts between two lengths go down to the lower one, as 300 becomes 256; those outside the
  // range go to its nearest end. Advancing by four buffers of the chosen length gives four refills
  // on top of the two made at the start.
  for (auto [asked, frames] : cases) {
    setOutputBufferFrames(asked);
    EXPECT_EQ(outputBufferFrames(), frames) << asked;
    gFills = 0;
    ASSERT_EQ(startOutput(), 0);
    EXPECT_EQ(outputBuffers.frames, frames);
    clock_.advance(4 * frames);
    clock_.waitIdle();
    EXPECT_EQ(gFills, 2 + 4) << asked;
    ASSERT_EQ(stopOutput(), 0);
  }
  setOutputBufferFrames(1024);
}

// The WAVE writer records exactly what was played, in order, behind a valid header.
TEST_F(DriverTest, WaveWriterRecordsThePlayedBuffers) {
  struct Case {
    uint8_t flags;
    uint32_t channels, bits;
  } cases[] = {{3, 2, 16}, {0, 1, 8}, {1, 2, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.flags));
    std::string wav = dir_ + "/out.wav";
    // Names the recording through the environment and is removed again below, because other tests
    // rely on the recorder's own numbered names.
    setenv("KORVAN_WAVE_FILE", wav.c_str(), 1);
    std::string path = put("w.drv", driverfile::soundDriverImage(c.flags, "wave", "Recorder"));
    ASSERT_EQ(loadSoundDriver(path.c_str()), 0);
    ASSERT_EQ(setSampleRate(32000), 0);
    gFills = 0;
    gFrameBytes = c.channels * c.bits / 8;
    ASSERT_EQ(setSoundCallback(countingFill), 0);
    ASSERT_EQ(startOutput(), 0);
    clock_.advance(4 * 1024);
    clock_.waitIdle();
    // While it records, the header already describes every whole buffer written.
    std::vector<uint8_t> early = readFile(wav);
    // Only buffers that have been played may be in the file, so those filled ahead must not add to
    // its size. For 16-bit stereo that is 16384 data bytes after the 44-byte header, 16428 in all.
    ASSERT_EQ(early.size(), 44 + 4 * 1024 * gFrameBytes);
    EXPECT_EQ(le(early, 40, 4), 4 * 1024 * gFrameBytes);
    // The RIFF size leaves out the first 8 bytes of the file, so it is 36 header bytes plus the
    // data.
    EXPECT_EQ(le(early, 4, 4), 36 + 4 * 1024 * gFrameBytes);
    ASSERT_EQ(stopOutput(), 0);
    unloadSoundDriver();
    unsetenv("KORVAN_WAVE_FILE");

    std::vector<uint8_t> f = readFile(wav);
    uint32_t dataBytes = 4 * 1024 * gFrameBytes;
    ASSERT_EQ(f.size(), 44 + dataBytes);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "RIFF");
    EXPECT_EQ(le(f, 4, 4), 36 + dataBytes);
    EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 16), "WAVEfmt ");
    // A format chunk of 16 bytes and format tag 1 denote plain PCM. The byte rate below is rate
    // times frame size, 32000 * 4 = 128000 for 16-bit stereo.
    EXPECT_EQ(le(f, 16, 4), 16u);
    EXPECT_EQ(le(f, 20, 2), 1u);
    EXPECT_EQ(le(f, 22, 2), c.channels);
    EXPECT_EQ(le(f, 24, 4), 32000u);
    EXPECT_EQ(le(f, 28, 4), 32000u * gFrameBytes);
    EXPECT_EQ(le(f, 32, 2), gFrameBytes);
    EXPECT_EQ(le(f, 34, 2), c.bits);
    EXPECT_EQ(std::string(f.begin() + 36, f.begin() + 40), "data");
    EXPECT_EQ(le(f, 40, 4), dataBytes);
    // Buffers are heard in the order they were filled: fill 1, 2, 3, 4.
    for (uint32_t buffer = 0; buffer < 4; ++buffer) {
      SCOPED_TRACE(buffer);
      // Checks the first and last byte of each buffer, which catches buffers that are swapped,
      // shifted or cut. For 16-bit stereo the third buffer starts at 44 + 2 * 4096 = 8236.
      size_t at = 44 + size_t(buffer) * 1024 * gFrameBytes;
      EXPECT_EQ(f[at], buffer + 1);
      EXPECT_EQ(f[at + 1024 * gFrameBytes - 1], buffer + 1);
    }
  }
}

TEST_F(DriverTest, WaveWriterNeverOverwritesARecording) {
  std::string path = put("w.drv", driverfile::soundDriverImage(3, "wave", "Recorder"));
  // With a null buffer getcwd allocates the string, which is freed at the end. The numbered
  // recordings go to the current directory, so the test moves into its own and must move back
  // before that is deleted.
  char* old = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  writeFile("korvan00.wav", {1, 2, 3});
  ASSERT_EQ(loadSoundDriver(path.c_str()), 0);
  ASSERT_EQ(setSoundCallback(countingFill), 0);
  ASSERT_EQ(startOutput(), 0);
  // The clock never advances, so no buffer is finished and the new recording holds just its
  // 44-byte header.
  ASSERT_EQ(stopOutput(), 0);
  EXPECT_EQ(readFile("korvan00.wav").size(), 3u);
  EXPECT_EQ(readFile("korvan01.wav").size(), 44u);
  ASSERT_EQ(chdir(old), 0);
  free(old);
}

// A WAVE file has one rate: a new rate during a recording closes it and starts the next file.
TEST_F(DriverTest, RateChangeWhileRecordingStartsANewFile) {
  std::string path = put("w.drv", driverfile::soundDriverImage(0, "wave", "Recorder"));
  char* old = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  ASSERT_EQ(loadSoundDriver(path.c_str()), 0);
  gFrameBytes = 1;
  ASSERT_EQ(setSoundCallback(countingFill), 0);
  ASSERT_EQ(setSampleRate(22050), 0);
  ASSERT_EQ(startOutput(), 0);
  clock_.advance(1024);
  clock_.waitIdle();
  // Output is still running here. One buffer was played at the old rate and two follow at the new
  // one; at one byte per frame the files hold 1024 and 2048 data bytes.
  ASSERT_EQ(setSampleRate(44100), 0);
  EXPECT_EQ(soundSampleRate(), 44100u);
  clock_.advance(2048);
  clock_.waitIdle();
  ASSERT_EQ(stopOutput(), 0);
  std::vector<uint8_t> first = readFile("korvan00.wav"), second = readFile("korvan01.wav");
  ASSERT_EQ(first.size(), 44u + 1024);
  ASSERT_EQ(second.size(), 44u + 2048);
  EXPECT_EQ(le(first, 24, 4), 22050u);
  EXPECT_EQ(le(second, 24, 4), 44100u);
  ASSERT_EQ(chdir(old), 0);
  free(old);
}

TEST_F(DriverTest, WaveDriverReportsAnUnwritableRecording) {
  setenv("KORVAN_WAVE_FILE", (dir_ + "/no/such/dir/out.wav").c_str(), 1);
  std::string path = put("w.drv", driverfile::soundDriverImage(3, "wave", "Recorder"));
  ASSERT_EQ(loadSoundDriver(path.c_str()), 0);
  ASSERT_EQ(setSoundCallback(countingFill), 0);
  // Measured after the driver is loaded, so the comparison covers only what the failed start takes
  // and returns.
  uint32_t largest = 0;
  ASSERT_TRUE(heapLargestFree(largest));
  EXPECT_EQ(startOutput(), kDriverFileError);
  uint32_t after = 0;
  ASSERT_TRUE(heapLargestFree(after));
  EXPECT_EQ(after, largest);  // the buffers went back
  unsetenv("KORVAN_WAVE_FILE");
}

// The note value is the MIDI number less 12, so 12 to 108 become 0 to 96, and 60 becomes 48. The
// channel is the low half of the status byte: 0x9F gives 15.
TEST(MidiNote, OnlyNoteOnsInRangeBecomeNotes) {
  struct Case {
    uint8_t message[3];
    bool note;
    int value, velocity, channel;
  } cases[] = {
      {{0x90, 60, 100}, true, 48, 100, 0},
      {{0x9F, 12, 1}, true, 0, 1, 15},
      {{0x93, 108, 127}, true, 96, 127, 3},
      {{0x90, 11, 100}, false, 0, 0, 0},   // below the lowest note
      {{0x90, 109, 100}, false, 0, 0, 0},  // above the highest
      {{0x90, 60, 0}, false, 0, 0, 0},     // velocity 0 is a note-off
      {{0x80, 60, 100}, false, 0, 0, 0},   // note-off
      {{0xB0, 60, 100}, false, 0, 0, 0},   // controller
      {{0xA0, 60, 100}, false, 0, 0, 0},   // aftertouch
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.message[0]) << " " << std::dec << int(c.message[1]));
    MidiNote n;
    ASSERT_EQ(midiNoteOf(c.message, n), c.note);
    // The note's fields are checked only for accepted messages; a rejected one promises nothing
    // about them.
    if (!c.note) continue;
    EXPECT_EQ(n.value, c.value);
    EXPECT_EQ(n.velocity, c.velocity);
    EXPECT_EQ(n.channel, c.channel);
  }
  MidiNote n;
  EXPECT_FALSE(midiNoteOf(nullptr, n));
}

}  // namespace
