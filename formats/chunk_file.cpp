/*
 * Writes and walks files of nested, sized chunks. The writer puts out each header with size 0,
 * keeps its position on a stack, and fills in the size when the chunk is closed, so chunks close
 * in reverse order of opening. The reader holds one current header within a byte region, and
 * nextChunk moves it on by the declared size.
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
  // When creation failed there is no file to close.
  if (ownsFile_) platform::fileClose(handle_);
}

void ChunkWriter::note(int rc) {
  // A later success sets lastError back to 0, which is why failed_ is kept apart.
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

// Body values are little-endian whatever byte order the chunk sizes use.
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
  // The position is taken before the header is written, so it points at the id. The entry is
  // pushed even after an error, which keeps openChunk and closeChunk paired.
  uint32_t pos = 0;
  position(pos);
  entry.headerPosition = static_cast<int32_t>(pos);
  uint8_t header[8] = {0};
  std::memcpy(header, entry.id, 4);
  write(header, 8);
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
  // Popped before any failure can return, or the destructor's loop would never end.
  open_.pop_back();
  if (!havePosition) return;
  uint32_t ignored = 0;
  int rc = platform::fileSeek(handle_, entry.headerPosition + 4, SeekFrom::start, ignored);
  if (rc == 0) {
    // A header at 100 and an end at 130 give 30 - 8 = 22, stored at 104. Inner chunks count with
    // their headers.
    uint32_t size = end - static_cast<uint32_t>(entry.headerPosition) - 8;
    uint8_t b[4];
    if (littleEndianSizes_) putLe32(b, size);
    else putBe32(b, size);
    uint32_t put = 0;
    rc = platform::fileWrite(handle_, b, 4, put);
    if (rc == 0 && put < 4) rc = 29;
    // Back to the end even if the patch failed, or the next write would land on the body.
    int back = platform::fileSeek(handle_, end, SeekFrom::start, ignored);
    if (rc == 0) rc = back;
  }
  note(rc);
}

// ---------------------------------------------------------------------------------------------
// ChunkReader

ChunkReader::ChunkReader(formats::ByteView region, bool littleEndianSizes)
    : region_(region), littleEndianSizes_(littleEndianSizes) {
  readHeader();
}

void ChunkReader::readHeader() {
  // Fewer than 8 bytes left over end the walk.
  valid_ = region_.has(header_, 8);
  std::memset(idText_, 0, sizeof idText_);
  size_ = 0;
  if (!valid_) return;
  region_.copy(header_, idText_, 4);
  size_ = littleEndianSizes_ ? region_.le32(header_ + 4) : region_.be32(header_ + 4);
}

bool ChunkReader::isChunk(const char* id) const {
  // Four characters are compared, so a shorter id must be given with its padding spaces.
  return valid_ && std::memcmp(idText_, id, 4) == 0;
}

formats::ByteView ChunkReader::body() const {
  return valid_ ? region_.sub(header_ + 8, size_) : formats::ByteView();
}

bool ChunkReader::nextChunk() {
  if (!valid_) return false;
  // Past the last chunk the walk has no current chunk any more.
  header_ = std::min<uint64_t>(header_ + 8 + uint64_t(size_), region_.size());

  readHeader();
  return valid_;
}
