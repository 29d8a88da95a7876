#pragma once
// The layout of sound and MIDI driver files. Where a DOS driver kept its machine code, these
// files keep the name of one of the program's back ends ("sdl", "wave", "silent"; "none",
// "rtmidi"), a NUL-terminated string at the entry offset. Used by the loader, by the build step
// that writes the driver files, and by tests that build damaged ones.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace driverfile {

inline constexpr char kSoundSignature[8] = {'S', 'O', 'U', 'N', 'D', 'R', 'V', 0x1A};
inline constexpr char kMidiSignature[8] = {'M', 'I', 'D', 'I', 'D', 'R', 'V', 0x1A};

// Sound driver header: 0 signature (8), 8 format flags (1), 9 entry offset (2),
// 11 buffer-fill routine (4, written by the program), 15 device name offset (2).
inline constexpr uint32_t kSoundFlags = 8;
inline constexpr uint32_t kSoundEntry = 9;
inline constexpr uint32_t kSoundCallback = 11;
inline constexpr uint32_t kSoundName = 15;
inline constexpr uint32_t kSoundHeaderSize = 17;

// MIDI driver header: 0 signature (8), 8 entry offset (2), 10 device name offset (2).
inline constexpr uint32_t kMidiEntry = 8;
inline constexpr uint32_t kMidiName = 10;
inline constexpr uint32_t kMidiHeaderSize = 12;

inline uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The NUL-terminated string at `offset` of an image of `size` bytes, or nullptr when the offset
// lies outside the image or the string runs past its end.
inline const char* stringAt(const uint8_t* image, uint32_t size, uint32_t offset) {
  if (offset >= size) return nullptr;
  if (!std::memchr(image + offset, 0, size - offset)) return nullptr;
  return reinterpret_cast<const char*>(image + offset);
}

inline void appendString(std::vector<uint8_t>& image, const std::string& text) {
  image.insert(image.end(), text.begin(), text.end());
  image.push_back(0);
}

inline std::vector<uint8_t> soundDriverImage(uint8_t flags, const std::string& backEnd, const std::string& device) {
  std::vector<uint8_t> image(kSoundHeaderSize, 0);
  std::memcpy(image.data(), kSoundSignature, 8);
  image[kSoundFlags] = flags;
  put16(&image[kSoundEntry], uint16_t(kSoundHeaderSize));
  put32(&image[kSoundCallback], 0);
  appendString(image, backEnd);
  put16(&image[kSoundName], uint16_t(image.size()));
  appendString(image, device);
  return image;
}

inline std::vector<uint8_t> midiDriverImage(const std::string& backEnd, const std::string& device) {
  std::vector<uint8_t> image(kMidiHeaderSize, 0);
  std::memcpy(image.data(), kMidiSignature, 8);
  put16(&image[kMidiEntry], uint16_t(kMidiHeaderSize));
  appendString(image, backEnd);
  put16(&image[kMidiName], uint16_t(image.size()));
  appendString(image, device);
  return image;
}

}  // namespace driverfile
