#pragma once
// A bounded, read-only view of a file's bytes with little- and big-endian field helpers. Every
// access is checked against the view: a field beyond the end reads as 0 and a sub-view is clipped,
// so a lying offset or size can only shorten what a reader sees, never reach past the buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace formats {

class ByteView {
 public:
  ByteView() = default;
  ByteView(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t size() const { return size_; }
  const uint8_t* data() const { return data_; }
  // True when `count` bytes starting at `offset` lie inside the view.
  bool has(uint64_t offset, uint64_t count) const {
    return offset <= size_ && count <= size_ - offset;
  }

  uint8_t u8(uint64_t o) const { return has(o, 1) ? data_[o] : 0; }
  uint16_t le16(uint64_t o) const {
    return has(o, 2) ? uint16_t(data_[o] | data_[o + 1] << 8) : 0;
  }
  uint16_t be16(uint64_t o) const {
    return has(o, 2) ? uint16_t(data_[o] << 8 | data_[o + 1]) : 0;
  }
  uint32_t le32(uint64_t o) const {
    return has(o, 4) ? uint32_t(data_[o]) | uint32_t(data_[o + 1]) << 8 |
                           uint32_t(data_[o + 2]) << 16 | uint32_t(data_[o + 3]) << 24
                     : 0;
  }
  uint32_t be32(uint64_t o) const {
    return has(o, 4) ? uint32_t(data_[o]) << 24 | uint32_t(data_[o + 1]) << 16 |
                           uint32_t(data_[o + 2]) << 8 | uint32_t(data_[o + 3])
                     : 0;
  }
  // Bytes of the view at and after `offset` (0 past the end).
  size_t available(uint64_t offset) const { return offset >= size_ ? 0 : size_t(size_ - offset); }
  // Copies up to `count` bytes at `offset` to `to` and returns how many were there; the rest of
  // `to` is left as it was, so a caller can preset the fields a short record does not carry.
  size_t copy(uint64_t offset, void* to, size_t count) const {
    size_t n = count < available(offset) ? count : available(offset);
    if (n != 0) std::memcpy(to, data_ + offset, n);
    return n;
  }
  // As copy, with the part beyond the view's end zero-filled: a record cut short reads as zeros.
  size_t readAt(uint64_t offset, void* to, size_t count) const {
    size_t n = copy(offset, to, count);
    if (count > n) std::memset(static_cast<uint8_t*>(to) + n, 0, count - n);
    return n;
  }
  // True when the bytes at `o` equal the NUL-free text `tag`.
  bool matches(uint64_t o, const char* tag) const {
    size_t n = std::strlen(tag);
    return has(o, n) && std::memcmp(data_ + o, tag, n) == 0;
  }
  // Up to `maxChars` bytes at `o` as text, ending at the first NUL or at the view's end.
  std::string text(uint64_t o, size_t maxChars) const {
    std::string s;
    for (size_t i = 0; i < maxChars && has(o + i, 1) && data_[o + i] != 0; ++i)
      s.push_back(char(data_[o + i]));
    return s;
  }
  // The part of the view from `offset` on, at most `count` bytes long.
  ByteView sub(uint64_t offset, uint64_t count) const {
    if (offset >= size_) return ByteView(data_ + size_, 0);
    uint64_t left = size_ - offset;
    return ByteView(data_ + offset, size_t(count < left ? count : left));
  }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace formats
