/*
 * Writes and reads files of nested chunks, each a 4-byte id, a 4-byte size and a body. The writer
 * puts down a header with size 0, stacks it, and fills in the size when the chunk closes, so
 * chunks close innermost first. The reader holds one current header and steps through its siblings
 * within a region; a reader built from another one walks the inside of that one's current body.
 * They share a handle, which works because nextChunk and readBody seek to absolute positions.
 */
#include "formats/chunk_file.h"

#include <algorithm>
#include <cstring>

#include "formats/byte_order.h"

using platform::SeekFrom;

// ---------------------------------------------------------------------------------------------
// ChunkWriter

ChunkWriter::ChunkWriter(const std::string& path, bool littleEndianSizes)
    : littleEndianSizes_(littleEndianSizes) {
  int rc = platform::fileCreate(path, handle_);
  note(rc);
  ownsFile_ = rc == 0;
}

ChunkWriter::~ChunkWriter() {
  // Whatever is still open gets its size, innermost first, so the file is complete.
  while (!open_.empty()) closeChunk();
  if (ownsFile_) platform::fileClose(handle_);
}

// lastError_ follows the latest operation, so a success resets it to 0; failed_ stays set once any
// operation has failed.
void ChunkWriter::note(int rc) {
  lastError_ = rc;
  if (rc != 0) failed_ = true;
}

bool ChunkWriter::position(uint32_t& pos) {
  pos = 0;
  if (handle_ == platform::kNoFile) {
    note(6);
    return false;
  }
  int rc = platform::fileSeek(handle_, 0, SeekFrom::current, pos);
  note(rc);
  return rc == 0;
}

void ChunkWriter::write(const void* data, uint32_t count) {
  if (handle_ == platform::kNoFile) {
    note(6);
    return;
  }
  uint32_t put = 0;
  int rc = platform::fileWrite(handle_, data, count, put);
  if (rc == 0 && put < count) rc = 29;  // the disk is full
  note(rc);
}

void ChunkWriter::writeU16(uint16_t v) {
  uint8_t b[2];
  putLe16(b, v);
  write(b, 2);
}

void ChunkWriter::writeU32(uint32_t v) {
  uint8_t b[4];
  putLe32(b, v);
  write(b, 4);
}

void ChunkWriter::openChunk(const char* id) {
  OpenChunk entry;
  std::memset(entry.id, ' ', 4);
  for (int i = 0; i < 4 && id[i]; ++i) entry.id[i] = id[i];
  uint32_t pos = 0;
  position(pos);
  entry.headerPosition = static_cast<int32_t>(pos);
  uint8_t header[8] = {0};
  std::memcpy(header, entry.id, 4);
  write(header, 8);
  // Pushed even when the header could not be written, so that openChunk and closeChunk calls stay
  // paired.
  open_.push_back(entry);
}

void ChunkWriter::closeChunk() {
  uint32_t end = 0;
  bool havePosition = position(end);
  if (open_.empty()) {
    note(kChunkNoneOpen);
    return;
  }
  OpenChunk entry = open_.back();
  // Popped before the early return below, since the destructor loops until the stack is empty,
  // even without a usable file.
  open_.pop_back();
  if (!havePosition) return;
  uint32_t ignored = 0;
  int rc = platform::fileSeek(handle_, entry.headerPosition + 4, SeekFrom::start, ignored);
  if (rc == 0) {
    // The 8 header bytes do not count: a header at 12 and an end at 30 give size 10. Headers and
    // bodies of inner chunks do count.
    uint32_t size = end - static_cast<uint32_t>(entry.headerPosition) - 8;
    uint8_t b[4];
    if (littleEndianSizes_) putLe32(b, size);
    else putBe32(b, size);
    uint32_t put = 0;
    rc = platform::fileWrite(handle_, b, 4, put);
    if (rc == 0 && put < 4) rc = 29;
    // Goes back to the end even if the size write failed, so that later output does not overwrite
    // the body; the first error is the one kept.
    int back = platform::fileSeek(handle_, end, SeekFrom::start, ignored);
    if (rc == 0) rc = back;
  }
  note(rc);
}

// ---------------------------------------------------------------------------------------------
// ChunkReader

ChunkReader::ChunkReader(const std::string& path, bool littleEndianSizes)
    : littleEndianSizes_(littleEndianSizes) {
  int rc = platform::fileOpen(path, platform::OpenMode::read, handle_);
  if (rc != 0) {
    lastError_ = rc;
    return;
  }
  ownsFile_ = true;
  uint32_t length = 0, ignored = 0;
  platform::fileSeek(handle_, 0, SeekFrom::end, length);
  platform::fileSeek(handle_, 0, SeekFrom::start, ignored);
  regionStart_ = 0;
  regionLength_ = length;
  readHeader();
}

// The region begins at the handle's present position, and ownsFile_ is not set here: the file
// stays the caller's to close.
ChunkReader::ChunkReader(platform::FileHandle handle, uint32_t regionLength, bool littleEndianSizes)
    : handle_(handle), regionLength_(regionLength), littleEndianSizes_(littleEndianSizes) {
  uint32_t pos = 0;
  if (platform::fileSeek(handle_, 0, SeekFrom::current, pos) != 0) {
    lastError_ = kChunkShortHeader;
    return;
  }
  regionStart_ = pos;
  readHeader();
}

ChunkReader::ChunkReader(const ChunkReader* outerReader)
    : handle_(outerReader->handle_), littleEndianSizes_(outerReader->littleEndianSizes_) {
  const ChunkReader& outer = *outerReader;
  uint64_t outerEnd = static_cast<uint64_t>(outer.regionStart_) + outer.regionLength_;
  uint64_t start = outer.bodyPosition();
  uint32_t ignored = 0;
  if (!outer.valid() || start > outerEnd ||
      platform::fileSeek(handle_, static_cast<int64_t>(start), SeekFrom::start, ignored) != 0) {
    handle_ = platform::kNoFile;
    lastError_ = kChunkShortHeader;
    return;
  }
  regionStart_ = static_cast<uint32_t>(start);
  // An outer size that runs past its region is clipped: a body at 20 with size 500, in a region
  // ending at 100, leaves 80 bytes.
  regionLength_ = static_cast<uint32_t>(std::min<uint64_t>(outer.size_, outerEnd - start));
  readHeader();
}

ChunkReader::~ChunkReader() {
  if (ownsFile_) platform::fileClose(handle_);
}

void ChunkReader::readHeader() {
  uint32_t pos = 0;
  platform::fileSeek(handle_, 0, SeekFrom::current, pos);
  headerPosition_ = pos;
  uint8_t header[8];
  uint32_t got = 0;
  // A header must also lie inside the region: an inner level never reads its parent's bytes.
  uint64_t regionEnd = static_cast<uint64_t>(regionStart_) + regionLength_;
  if (platform::fileRead(handle_, header, 8, got) != 0 || got < 8 || pos + 8ull > regionEnd) {
    lastError_ = kChunkShortHeader;
    std::memset(idText_, 0, sizeof idText_);
    size_ = 0;
    return;
  }
  std::memcpy(idText_, header, 4);
  idText_[4] = 0;
  size_ = littleEndianSizes_ ? getLe32(header + 4) : getBe32(header + 4);
  lastError_ = 0;
}

// Compares all four bytes, so an id that openChunk padded must be given here with its spaces.
bool ChunkReader::isChunk(const char* id) const {
  return valid() && std::memcmp(idText_, id, 4) == 0;
}

bool ChunkReader::nextChunk() {
  if (handle_ == platform::kNoFile || lastError_ != 0) return false;
  // No pad byte is skipped after an odd size. Reaching the region's end returns false with
  // lastError_ still 0, while 1 to 7 leftover bytes make readHeader set kChunkShortHeader.
  uint64_t next = static_cast<uint64_t>(headerPosition_) + 8 + size_;
  if (next - regionStart_ >= regionLength_ || next > 0xFFFFFFFFull) return false;
  uint32_t ignored = 0;
  if (platform::fileSeek(handle_, static_cast<int64_t>(next), SeekFrom::start, ignored) != 0) {
    lastError_ = kChunkShortHeader;
    return false;
  }
  readHeader();
  return lastError_ == 0;
}

uint32_t ChunkReader::readBody(uint32_t offset, void* buffer, uint32_t count) {
  if (!valid() || offset >= size_) return 0;
  // Never past the body, nor past the region this reader walks.
  uint64_t regionEnd = static_cast<uint64_t>(regionStart_) + regionLength_;
  uint64_t start = static_cast<uint64_t>(bodyPosition()) + offset;
  if (start >= regionEnd) return 0;
  // The offset check at the top keeps size_ - offset from wrapping. With size 10, offset 8 and
  // count 4, at most 2 bytes are read.
  uint64_t limit = std::min<uint64_t>({count, size_ - offset, regionEnd - start});
  uint32_t ignored = 0, got = 0;
  if (platform::fileSeek(handle_, static_cast<int64_t>(start), SeekFrom::start, ignored) != 0)
    return 0;
  platform::fileRead(handle_, buffer, static_cast<uint32_t>(limit), got);
  return got;
}
