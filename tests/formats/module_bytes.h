#pragma once
// Builds module files byte by byte for the reader tests: fields are written at their offsets,
// the buffer grows as needed and unwritten bytes are 0.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/model/song.h"
#include "formats/byte_view.h"

// A cell as the tests' tables write it: note, instrument, volume, effect and the 16-bit
// parameter, compared with the readers' cells as the TrackCell it makes.
struct CellValues {
  uint8_t note = 0, instrument = 0, volume = 0, effect = 0;
  uint16_t parameter = 0;
  operator TrackCell() const {
    TrackCell cell{note, instrument, volume, effect};
    cell.setParameter(parameter);
    return cell;
  }
};

class ModuleBytes {
 public:
  explicit ModuleBytes(size_t size = 0) : bytes_(size, 0) {}

  ModuleBytes& u8(size_t at, uint8_t v) { grow(at + 1)[at] = v; return *this; }
  ModuleBytes& le16(size_t at, uint16_t v) { u8(at, uint8_t(v)); return u8(at + 1, uint8_t(v >> 8)); }
  ModuleBytes& be16(size_t at, uint16_t v) { u8(at, uint8_t(v >> 8)); return u8(at + 1, uint8_t(v)); }
  // The low half goes first: 0x12345678 is stored as 78 56 34 12, while be32() stores 12 34 56 78.
  ModuleBytes& le32(size_t at, uint32_t v) { le16(at, uint16_t(v)); return le16(at + 2, uint16_t(v >> 16)); }
  ModuleBytes& be32(size_t at, uint32_t v) { be16(at, uint16_t(v >> 16)); return be16(at + 2, uint16_t(v)); }
  // No terminating zero is written, so the byte after the text keeps its value.
  ModuleBytes& text(size_t at, const std::string& s) {
    grow(at + s.size());
    std::memcpy(bytes_.data() + at, s.data(), s.size());
    return *this;
  }
  ModuleBytes& fill(size_t at, size_t count, uint8_t v) {
    grow(at + count);
    std::memset(bytes_.data() + at, v, count);
    return *this;
  }
  ModuleBytes& resize(size_t size) { bytes_.resize(size, 0); return *this; }
  size_t size() const { return bytes_.size(); }
  std::vector<uint8_t>& bytes() { return bytes_; }
  formats::ByteView view() const { return formats::ByteView(bytes_.data(), bytes_.size()); }

 private:
  // Never shrinks, so a write at a low offset keeps what lies beyond it; only resize() can cut the
  // buffer.
  std::vector<uint8_t>& grow(size_t size) {
    if (bytes_.size() < size) bytes_.resize(size, 0);
    return bytes_;
  }
  std::vector<uint8_t> bytes_;
};
