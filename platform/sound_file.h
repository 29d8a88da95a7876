#pragma once
// Compressed sound files (FLAC) through libsndfile, which is loaded on first use: korvan starts
// and renders WAVE without it.
#include <cstdint>
#include <string>

namespace platform {

class SoundFileWriter {
 public:
  SoundFileWriter() = default;
  SoundFileWriter(const SoundFileWriter&) = delete;
  SoundFileWriter& operator=(const SoundFileWriter&) = delete;
  ~SoundFileWriter();

  // Creates a FLAC file of `channels` channels of `bits` (8 or 16) at `rate` Hz. False with the
  // reason in `error` when libsndfile is missing or the file cannot be made.
  bool openFlac(const std::string& path, uint32_t rate, int channels, int bits, std::string& error);
  // Frames in korvan's output layout: unsigned 8-bit or signed 16-bit little-endian points,
  // channels interleaved.
  bool write(const uint8_t* frames, uint32_t count);
  // Finishes the file; false when any write or the close failed.
  bool close();

 private:
  void* file_ = nullptr;
  int channels_ = 0, bits_ = 16;
  bool ok_ = true;
};

}  // namespace platform
