/*
 * Loads a sound driver and a MIDI driver file, lets each name the built-in back end to open, and
 * runs sound output through two buffers that the back end plays. Sound calls go in order:
 * loadSoundDriver, setSoundCallback, startOutput; stopOutput or unloadSoundDriver ends it. While
 * output runs, the back end calls refill on its own thread, which calls the registered routine,
 * and that routine finds its buffers in outputBuffers. State is one global per driver kind, gSound
 * and gMidi, and unloading resets it to its defaults.
 */
#include "engine/sound_driver.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "engine/driver_file.h"
#include "engine/model/song.h"
#include "engine/playback.h"
#include "platform/audio.h"
#include "platform/memory.h"
#include "platform/midi.h"
#include "platform/paths.h"

OutputBuffers outputBuffers;

// The mutex is held for the object's scope, so an early return releases it too.
AudioLock::AudioLock() { platform::audioMutex().lock(); }
AudioLock::~AudioLock() { platform::audioMutex().unlock(); }

namespace {

// A driver is one segment: its offsets are 16-bit, so a bigger file cannot be one.
constexpr uint32_t kMaxDriverBytes = 0x10000;
constexpr uint32_t kLongestBuffer = 1024, kShortestBuffer = 128;
uint32_t gBufferFrames = kLongestBuffer;

// A driver file as loaded into conventional memory.
struct DriverImage {
  FlatAddress memory = 0;
  uint32_t size = 0;
  uint8_t* bytes() const { return flatPointer(memory); }
};

// The reset makes a second call harmless and, for the sound driver, turns soundLoaded false.
void freeImage(DriverImage& image) {
  if (image.memory) platform::poolFree(image.memory);
  image = DriverImage{};
}

// Opens the file, takes size + 16 bytes of conventional memory, reads the file to the start of
// a paragraph inside it and checks the signature. 0, or 1 / 2 / 3.
int loadImage(const char* path, const char (&signature)[8], DriverImage& out) {
  out = DriverImage{};
  if (!path || !*path) return 1;
  std::string real = platform::findDataFile(path);
  platform::FileHandle file;
  if (platform::fileOpen(real, platform::OpenMode::read, file) != 0) return 1;
  uint32_t size = 0, pos = 0;
  if (platform::fileSeek(file, 0, platform::SeekFrom::end, size) != 0 ||
      platform::fileSeek(file, 0, platform::SeekFrom::start, pos) != 0) {
    platform::fileClose(file);
    return 1;
  }
  // Exactly 0x10000 bytes still pass, since the last offset is then 0xFFFF.
  if (size > kMaxDriverBytes) {
    platform::fileClose(file);
    return 2;
  }
  // Pool blocks start on a paragraph, so the file lands at offset 0 of its own segment.
  FlatAddress memory = platform::poolAlloc(size + 16);
  if (!memory) {
    platform::fileClose(file);
    return 2;
  }
  uint32_t got = 0;
  int rc = platform::fileRead(file, flatPointer(memory), size, got);
  platform::fileClose(file);
  // A short read counts as an unreadable file, so no partly filled image gets any further.
  if (rc != 0 || got != size) {
    platform::poolFree(memory);
    return 1;
  }
  // The size test comes first because the comparison reads eight bytes.
  if (size < 8 || std::memcmp(flatPointer(memory), signature, 8) != 0) {
    platform::poolFree(memory);
    return 3;
  }
  out.memory = memory;
  out.size = size;
  return 0;
}

// Codes without a case pass through unchanged, 0 included, so setSampleRate can hand its result
// straight in.
int backEndCode(int rc) {
  switch (rc) {
    case platform::kBackEndUnknown: return kDriverUnknown;
    case platform::kBackEndNoDevice: return kDriverNoDevice;
    case platform::kBackEndFileError: return kDriverFileError;
    default: return rc;
  }
}

// ---------------------------------------------------------------------------------------------
// Sound

struct SoundDriver {
  DriverImage image;
  uint16_t flags = 0;
  const char* deviceName = nullptr;
  std::unique_ptr<platform::AudioOutput> output;
  bool running = false;
  FlatAddress block = 0;
} gSound;

// Atomic because the program's thread sets it while the back end's thread may be reading it in
// refill.
std::atomic<BufferFillRoutine> gFill{nullptr};

// The other functions use gSound.output on the strength of this test alone. That holds because
// loadSoundDriver drops the image again whenever initSound fails.
bool soundLoaded() { return gSound.image.memory != 0; }

// From 1 byte for 8-bit mono to 4 for 16-bit stereo, so the longest buffer takes 1,024 * 4 = 4,096
// bytes.
uint32_t frameBytes(uint16_t flags) { return (flags & kDriverStereo ? 2u : 1u) * (flags & kDriver16Bit ? 2u : 1u); }

// Runs on the back end's thread under the audio lock.
void refill(void*) {
  if (BufferFillRoutine fill = gFill.load(std::memory_order_acquire)) fill();
}

// Function 0 of a sound driver: check the header and open the back end it names.
int initSound() {
  const uint8_t* image = gSound.image.bytes();
  uint32_t size = gSound.image.size;
  if (size < driverfile::kSoundHeaderSize) return kDriverDamaged;
  uint8_t flags = image[driverfile::kSoundFlags];
  // Only values 0 to 3 pass, so the 0xFFFF of soundDriverFlags can't be mistaken for real flags.
  if (flags & ~(kDriverStereo | kDriver16Bit)) return kDriverDamaged;
  const char* backEnd = driverfile::stringAt(image, size, driverfile::get16(image + driverfile::kSoundEntry));
  const char* name = driverfile::stringAt(image, size, driverfile::get16(image + driverfile::kSoundName));
  if (!backEnd || !name) return kDriverDamaged;
  platform::AudioFormat format;
  format.stereo = flags & kDriverStereo;
  format.bits16 = flags & kDriver16Bit;
  if (int rc = platform::openAudioOutput(backEnd, format, gSound.output)) return backEndCode(rc);
  gSound.flags = flags;
  gSound.deviceName = name;
  return 0;
}

// Buffer `at` of `bytes` bytes moves to the next 64 KB boundary when it would cross one.
FlatAddress placeBuffer(FlatAddress at, uint32_t bytes) {
  // With 0x1000 bytes at 0x1F800 the last byte would be 0x207FF, in the next 64 KB, so the buffer
  // moves to 0x20000. The - 1 lets a buffer end exactly on a boundary.
  if ((at >> 16) != ((at + bytes - 1) >> 16)) return (at | 0xFFFF) + 1;
  return at;
}

}  // namespace

int loadSoundDriver(const char* path) {
  installPlaybackNotifications();
  // The old driver goes first, so a failed load leaves no driver at all rather than the previous
  // one.
  unloadSoundDriver();
  if (int rc = loadImage(path, driverfile::kSoundSignature, gSound.image)) return rc;
  if (int rc = initSound()) {
    freeImage(gSound.image);
    gSound = SoundDriver{};
    return rc;
  }
  return 0;
}

uint16_t soundDriverFlags() { return soundLoaded() ? gSound.flags : 0xFFFF; }

uint32_t maxSampleRate() { return soundLoaded() ? gSound.output->maxRate() : 1; }

int setSampleRate(uint32_t hz) {
  if (!soundLoaded()) return 1;
  return backEndCode(gSound.output->setRate(hz));
}

uint32_t soundSampleRate() { return soundLoaded() ? gSound.output->rate() : 0; }

int setSoundCallback(BufferFillRoutine routine) {
  if (!soundLoaded()) return 1;
  // The release store pairs with the acquire load in refill, so the back end's thread sees what
  // was written before the routine was registered. It also allows a change of routine while output
  // runs.
  gFill.store(routine, std::memory_order_release);
  // The header's field says whether a routine is registered, as the DOS program's far pointer did.
  driverfile::put32(gSound.image.bytes() + driverfile::kSoundCallback,
                    uint32_t(reinterpret_cast<uintptr_t>(routine)));
  return 0;
}

int startOutput() {
  if (!soundLoaded()) return 1;
  if (!gFill.load()) return 3;
  if (gSound.running) return 0;
  // The count is copied once, so setOutputBufferFrames can't change the size of buffers already in
  // use.
  const uint32_t frames = gBufferFrames;
  uint32_t bytes = frames * frameBytes(gSound.flags);
  // Room for three buffers is enough for two: the block is at most 12,288 bytes, so it meets at
  // most one 64 KB boundary, and the move past it skips less than one buffer.
  FlatAddress block = flatAlloc(3 * bytes);
  if (!block) return 2;
  FlatAddress first = placeBuffer(block, bytes);
  FlatAddress second = placeBuffer(first + bytes, bytes);
  // The shared state is complete before start is called, because the fill routine may run from
  // then on.
  outputBuffers.buffer[0] = first;
  outputBuffers.buffer[1] = second;
  outputBuffers.frames = frames;
  outputBuffers.current = 1;  // the first callback fills buffer 0
  platform::AudioRing ring;
  ring.buffer[0] = flatPointer(first);
  ring.buffer[1] = flatPointer(second);
  ring.frames = frames;
  ring.refill = &refill;
  // Both start out silent, so that a routine that leaves a buffer alone is heard as silence.
  uint8_t silence = (gSound.flags & kDriver16Bit) ? 0 : 0x80;
  std::memset(ring.buffer[0], silence, bytes);
  std::memset(ring.buffer[1], silence, bytes);
  // On failure the block is freed and the addresses cleared here, as stopOutput does nothing while
  // running is false.
  if (int rc = gSound.output->start(ring)) {
    flatFree(block);
    outputBuffers.buffer[0] = outputBuffers.buffer[1] = 0;
    return backEndCode(rc);
  }
  gSound.block = block;
  gSound.running = true;
  return 0;
}

void setOutputBufferFrames(uint32_t frames) {
  // Doubles from 128 as long as the result fits: 700 gives 512, 5,000 stops at 1,024, and anything
  // below 128, even 0, gives 128.
  uint32_t n = kShortestBuffer;
  while (n < kLongestBuffer && n * 2 <= frames) n *= 2;
  gBufferFrames = n;
}

uint32_t outputBufferFrames() { return gBufferFrames; }

int stopOutput() {
  if (!soundLoaded()) return 1;
  if (!gSound.running) return 3;
  // The back end must stop before the block is freed, since it holds plain pointers to both
  // buffers.
  gSound.output->stop();
  gSound.running = false;
  flatFree(gSound.block);
  gSound.block = 0;
  outputBuffers.buffer[0] = outputBuffers.buffer[1] = 0;
  return 0;
}

bool soundOutputRunning() { return gSound.running; }

bool soundOutputOnDevice() { return soundLoaded() && gSound.output->deviceFrames() > 0; }

uint64_t soundUnderruns() { return soundLoaded() ? gSound.output->underruns() : 0; }

FlatAddress playbackPosition() {
  if (!soundLoaded() || !gSound.running) return 0;
  uint32_t buffer = 0, frame = 0;
  gSound.output->position(buffer, frame);
  // In 16-bit stereo, frame 100 of buffer 1 is 400 bytes past that buffer's start. The mask keeps
  // the index at 0 or 1.
  return outputBuffers.buffer[buffer & 1] + frame * frameBytes(gSound.flags);
}

const char* soundDeviceName() { return soundLoaded() ? gSound.deviceName : nullptr; }

void unloadSoundDriver() {
  if (!soundLoaded()) return;
  // stopOutput needs both the image and the output object, so it comes before either is released.
  if (gSound.running) stopOutput();
  gSound.output.reset();
  // The next driver starts without a routine, and startOutput returns 3 until one is set.
  gFill.store(nullptr);
  freeImage(gSound.image);
  gSound = SoundDriver{};
}

// ---------------------------------------------------------------------------------------------
// MIDI

namespace {

struct MidiDriver {
  DriverImage image;
  const char* deviceName = nullptr;
  std::unique_ptr<platform::MidiInput> input;
} gMidi;

int initMidi() {
  const uint8_t* image = gMidi.image.bytes();
  uint32_t size = gMidi.image.size;
  if (size < driverfile::kMidiHeaderSize) return kDriverDamaged;
  const char* backEnd = driverfile::stringAt(image, size, driverfile::get16(image + driverfile::kMidiEntry));
  const char* name = driverfile::stringAt(image, size, driverfile::get16(image + driverfile::kMidiName));
  // Both strings are checked before the back end is opened, so a damaged file never opens a
  // device.
  if (!backEnd || !name) return kDriverDamaged;
  if (int rc = platform::openMidiInput(backEnd, gMidi.input)) return backEndCode(rc);
  gMidi.deviceName = name;
  return 0;
}

}  // namespace

int loadMidiDriver(const char* path) {
  unloadMidiDriver();
  if (int rc = loadImage(path, driverfile::kMidiSignature, gMidi.image)) return rc;
  if (int rc = initMidi()) {
    freeImage(gMidi.image);
    gMidi = MidiDriver{};
    return rc;
  }
  return 0;
}

int setMidiHandler(MidiHandler handler) {
  // The open input serves as the loaded test here, as initMidi succeeds only after opening it.
  if (!gMidi.input) return 1;
  gMidi.input->setHandler(handler);
  return 0;
}

void unloadMidiDriver() {
  // The handler is taken off before the input is destroyed. With nothing loaded the whole function
  // has no effect, so loadMidiDriver can call it unconditionally.
  if (gMidi.input) gMidi.input->setHandler(nullptr);
  gMidi.input.reset();
  freeImage(gMidi.image);
  gMidi = MidiDriver{};
}

const char* midiDeviceName() { return gMidi.input ? gMidi.deviceName : nullptr; }

bool midiNoteOf(const uint8_t* message, MidiNote& note) {
  // The status is tested before the data bytes are read. A note-on with velocity 0 is MIDI's other
  // form of note-off, so it is refused, and `note` stays untouched on false. For example 0x93, 60,
  // 100 gives value 48, velocity 100, channel 3.
  if (!message || (message[0] & 0xF0) != 0x90 || message[2] == 0 || message[1] < 12 || message[1] > 12 + kHighestNote) return false;
  note.value = message[1] - 12;
  note.velocity = message[2];
  note.channel = message[0] & 0x0F;
  return true;
}
