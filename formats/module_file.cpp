/*
 * Measures the file once on construction, then serves absolute reads clipped to that length.
 */
#include "formats/module_file.h"

#include <cstring>

using platform::SeekFrom;

ModuleFile::ModuleFile(platform::FileHandle handle) : handle_(handle) {
  uint32_t here = 0, end = 0, ignored = 0;
  if (platform::fileSeek(handle_, 0, SeekFrom::current, here) == 0 &&
      platform::fileSeek(handle_, 0, SeekFrom::end, end) == 0) {
    length_ = end;
    // Puts the position back where the caller had it. If either seek above fails, length_ stays 0
    // and reads yield only zeros.
    platform::fileSeek(handle_, here, SeekFrom::start, ignored);
  }
}

uint32_t ModuleFile::readAt(uint64_t offset, void* buffer, uint32_t count) const {
  // Asking for 16 bytes at offset 90 of 100 wants 10.
  uint32_t want = count < available(offset) ? count : available(offset);
  uint32_t got = 0, ignored = 0;
  if (want > 0 &&
      platform::fileSeek(handle_, static_cast<int64_t>(offset), SeekFrom::start, ignored) == 0)
    platform::fileRead(handle_, buffer, want, got);
  // A read of nothing may come with no buffer at all.
  if (count > got) std::memset(static_cast<uint8_t*>(buffer) + got, 0, count - got);
  return got;
}
