/*
 * Writes interleaved sound frames to a FLAC file through libsndfile, whose functions are looked up
 * at run time into one table shared by all writers. A successful openFlac must come before write;
 * it stores the handle and the sample layout by which write turns bytes into shorts. A failed
 * write or close clears ok_, which stays cleared until the next successful openFlac, so close also
 * reports earlier write failures.
 */
#include "platform/sound_file.h"

#include <sndfile.h>

#include <cerrno>
#include <vector>

#include "platform/file_error.h"
#include "platform/shared_library.h"

namespace platform {

namespace {

struct SndFile {
  SNDFILE* (*open)(const char*, int, SF_INFO*) = nullptr;
  sf_count_t (*writeShort)(SNDFILE*, const short*, sf_count_t) = nullptr;
  int (*close)(SNDFILE*) = nullptr;
  const char* (*strerror)(SNDFILE*) = nullptr;
  int (*formatCheck)(const SF_INFO*) = nullptr;
};

// The load is tried once, on the first call; a failure is remembered too, so later calls return
// nullptr without another attempt.
const SndFile* sndFile() {
  static SndFile table;
  static const bool complete = openLibrary("libsndfile.so.1", [](void* handle) {
    return librarySymbol(handle, "sf_open", table.open) &&
           librarySymbol(handle, "sf_write_short", table.writeShort) &&
           librarySymbol(handle, "sf_close", table.close) &&
           librarySymbol(handle, "sf_strerror", table.strerror) &&
           librarySymbol(handle, "sf_format_check", table.formatCheck);
  });
  return complete ? &table : nullptr;
}

}  // namespace

SoundFileWriter::~SoundFileWriter() { close(); }

bool SoundFileWriter::openFlac(const std::string& path, uint32_t rate, int channels, int bits,
                               std::string& error) {
  const SndFile* lib = sndFile();
  if (!lib) {
    error = "FLAC needs libsndfile (libsndfile.so.1), which is not installed";
    return false;
  }
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = channels;
  info.format = SF_FORMAT_FLAC | (bits == 8 ? SF_FORMAT_PCM_S8 : SF_FORMAT_PCM_16);
  if (!lib->formatCheck(&info)) {
    error = "libsndfile cannot write this FLAC format";
    return false;
  }
  SNDFILE* f = lib->open(path.c_str(), SFM_WRITE, &info);
  if (!f) {
    // There is no handle to ask, so the null argument fetches the error of the failed open.
    error = lib->strerror(nullptr);
    return false;
  }
  file_ = f;
  channels_ = channels;
  bits_ = bits;
  ok_ = true;
  return true;
}

bool SoundFileWriter::write(const uint8_t* frames, uint32_t count) {
  if (!file_) return false;
  const size_t points = size_t(count) * channels_;
  // libsndfile scales shorts to the file's bit depth; 8-bit points become the high byte.
  std::vector<short> buffer(points);
  // Unsigned 8-bit 0, 128 and 255 become -32768, 0 and 32512; the 16-bit bytes 0x34 0x12 become
  // 0x1234.
  for (size_t i = 0; i < points; ++i)
    buffer[i] = bits_ == 8 ? static_cast<short>((frames[i] - 128) * 256)
                           : static_cast<short>(frames[2 * i] | frames[2 * i + 1] << 8);
  // libsndfile says only "system error"; the reason is the errno its failed write left.
  errno = 0;
  // The count is in single points, not frames: 100 stereo frames must return 200.
  if (sndFile()->writeShort(static_cast<SNDFILE*>(file_), buffer.data(), sf_count_t(points)) !=
      sf_count_t(points)) {
    ok_ = false;
    if (errno) recordFileError(errno);
  }
  return ok_;
}

bool SoundFileWriter::close() {
  if (!file_) return ok_;
  errno = 0;
  if (sndFile()->close(static_cast<SNDFILE*>(file_)) != 0) {
    ok_ = false;
    if (errno) recordFileError(errno);
  }
  // Cleared even after a failed close, so that a second close or the destructor never passes the
  // same handle again.
  file_ = nullptr;
  return ok_;
}

}  // namespace platform
