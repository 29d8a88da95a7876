#pragma once
// Bounds-checked reading of an open module file. Readers seek absolutely and ask for records
// at offsets taken from the file; a record that runs past the end comes back zero-filled
// beyond what is really there, so a lying offset or a truncated file can only yield zeros.
#include <cstdint>

#include "platform/file.h"

class ModuleFile {
 public:
  explicit ModuleFile(platform::FileHandle handle);

  uint32_t length() const { return length_; }
  platform::FileHandle handle() const { return handle_; }
  // Reads `count` bytes at `offset`; the part beyond the file's end is zero. Returns the bytes
  // that really came from the file.
  uint32_t readAt(uint64_t offset, void* buffer, uint32_t count) const;
  // Bytes of the file at and after `offset` (0 past the end).
  uint32_t available(uint64_t offset) const {
    return offset >= length_ ? 0 : static_cast<uint32_t>(length_ - offset);
  }

 private:
  platform::FileHandle handle_;
  uint32_t length_ = 0;
};
