/*
 * Gives the reader and writer tests a place to put files and a way to compare songs. A test fills
 * a Bytes buffer with the put helpers, stores it under its own folder and passes the returned path
 * to a loader, which fills the global song. songImage then copies that song into plain values, so
 * the picture outlives the next load, and firstDifference turns a mismatch between two pictures
 * into a readable message. A separate guard makes writes fail on demand for save tests.
 */
#pragma once
// Module-format tests: a fresh flat heap and a temporary folder per test, and byte helpers for
// building files in code.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/engine/engine_fixture.h"

using Bytes = std::vector<uint8_t>;

// The folder exists only between SetUp and TearDown, so path, store and load must not be used in a
// constructor. A derived fixture that overrides either method has to call this one.
class FormatTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The counter keeps tests within one process apart, and the process id keeps test programs
    // running at the same time apart.
    static int serial = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("korvan_fmt_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    EngineTest::TearDown();
    std::filesystem::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // An existing file of that name is replaced. The stream is closed as the function returns, so
  // the file is complete on disk before the caller can open the path.
  std::string store(const std::string& name, const Bytes& b) const {
    std::ofstream out(path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return path(name);
  }
  // A file that cannot be opened gives an empty buffer, the same as an empty file.
  Bytes load(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir_;
};

// While it lives, no write may make a file longer than `bytes`: the write fails (EFBIG) as on a
// full disk, also for root, whom permissions do not stop.
class FileSizeLimit {
 public:
  // The limit applies to the whole process, so keep the object's life down to the save under test:
  // logs or other files written meanwhile are limited too.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Crossing the limit raises SIGXFSZ, which by default ends the process. Ignoring it lets the
    // write return an error instead.
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit is lowered; an unprivileged process could not raise the hard one again
    // afterwards.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit goes back before the signal handler, so no write can meet the low limit while the
  // signal is deadly again.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, oldHandler_);
  }
  // A copy would restore the saved limit a second time, possibly while another guard is active.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t oldHandler_;
};

// Grows the buffer when the text reaches past its end. No terminating zero is written.
inline void putText(Bytes& b, size_t at, const char* text) {
  if (b.size() < at + std::strlen(text)) b.resize(at + std::strlen(text));
  std::memcpy(b.data() + at, text, std::strlen(text));
}
// High byte first: 0x1234 is stored as 12 34. Like the other number helpers, this one does not
// grow the buffer, so the bytes must exist already.
inline void putBe16At(Bytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}
inline void putLe16At(Bytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
inline void putLe32At(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
inline uint32_t le32At(const Bytes& b, size_t at) {
  // Each byte is widened to unsigned before shifting; as a plain int, a top byte of 0x80 or more
  // would shift into the sign bit.
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
inline uint16_t le16At(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// Everything a song holds, for comparing two songs (names, counts, tables, cells, samples).
struct SongImage {
  std::string name;
  int channels, sequenceLength, patterns, tracks, instruments, speed, tempo;
  std::vector<int> sequence, patternTable;
  std::vector<TrackCell> cells;
  // Sample bytes are copied rather than kept as a heap handle, so equal samples compare equal
  // wherever they are stored.
  struct Slot {
    std::string name, fileName;
    uint32_t length, loopEnd;
    // Signed because -1 marks a sample without a loop.
    int32_t loopStart;
    int c2Rate, volume;
    Bytes data;
    bool operator==(const Slot&) const = default;
  };
  std::vector<Slot> slots;
  bool operator==(const SongImage&) const = default;
};

// Reads the global song, so take the picture before loading or clearing anything. Panning, source
// format and the used-instrument count are not captured; a test that cares about them checks them
// separately.
inline SongImage songImage() {
  SongImage s;
  s.name = song.songName;
  s.channels = song.channelCount;
  s.sequenceLength = song.sequenceLength;
  s.patterns = song.patternCount;
  s.tracks = song.trackCount;
  s.instruments = song.instrumentCount;
  s.speed = song.initialSpeed;
  s.tempo = song.initialTempo;
  for (int i = 0; i < song.sequenceLength; ++i) s.sequence.push_back(song.sequence[i]);
  for (int i = 0; i < song.channelCount * song.patternCount; ++i) s.patternTable.push_back(song.patternTable[i]);
  for (int t = 0; t < song.trackCount; ++t)
    for (int r = 0; r < kRowsPerTrack; ++r) s.cells.push_back(getCell(t, r));
  // Slots count from 1, so slot 1 becomes slots[0]. Slots above instrumentCount are left out.
  for (int i = 1; i <= song.instrumentCount; ++i) {
    const Instrument& in = instrumentSlot(i);
    Bytes data;
    // A zero handle means the slot has no sample, and its data stays empty.
    if (in.sample) data.assign(flatPointer(in.sample), flatPointer(in.sample) + in.length);
    s.slots.push_back({in.name, in.fileName, in.length, in.loopEnd, in.loopStart, in.c2Rate, in.volume, data});
  }
  return s;
}

// The first field in which two song images differ, for failure messages.
inline std::string firstDifference(const SongImage& a, const SongImage& b) {
  if (a.name != b.name) return "name '" + a.name + "' / '" + b.name + "'";
// Returns the field's own name as the message. Counts are compared before contents, so for two
// pictures from songImage the loops below run over lists of equal length.
#define KORVAN_DIFF(f) \
  if (a.f != b.f) return #f;
  KORVAN_DIFF(channels) KORVAN_DIFF(sequenceLength) KORVAN_DIFF(patterns) KORVAN_DIFF(tracks)
  KORVAN_DIFF(instruments) KORVAN_DIFF(speed) KORVAN_DIFF(tempo) KORVAN_DIFF(sequence)
  KORVAN_DIFF(patternTable)
#undef KORVAN_DIFF
  for (size_t k = 0; k < a.cells.size() && k < b.cells.size(); ++k)
    if (!(a.cells[k] == b.cells[k]))
      return "cell " + std::to_string(k) + " note " + std::to_string(a.cells[k].note) + "/" +
             std::to_string(b.cells[k].note) + " effect " + std::to_string(a.cells[k].effect) + "/" +
             std::to_string(b.cells[k].effect);
  // The number in the message is the slot number, one more than the index.
  for (size_t i = 0; i < a.slots.size() && i < b.slots.size(); ++i) {
    const auto &x = a.slots[i], &y = b.slots[i];
    if (!(x == y))
      return "slot " + std::to_string(i + 1) + " '" + x.name + "'/'" + y.name + "' file '" + x.fileName +
             "'/'" + y.fileName + "' length " + std::to_string(x.length) + "/" + std::to_string(y.length) +
             " loop " + std::to_string(x.loopStart) + "-" + std::to_string(x.loopEnd) + "/" +
             std::to_string(y.loopStart) + "-" + std::to_string(y.loopEnd) + " rate " +
             std::to_string(x.c2Rate) + "/" + std::to_string(y.c2Rate) + " vol " +
             std::to_string(x.volume) + "/" + std::to_string(y.volume) +
             (x.data != y.data ? " data differs" : "");
  }
  // An empty string means the images are equal. The other text is reached when a list was changed
  // by hand without its count.
  return a == b ? "" : "slot count";
}
