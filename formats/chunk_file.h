#pragma once
// Files made of tagged, sized, nestable chunks: an 8-byte header (four id characters, a 32-bit
// body size whose byte order is chosen per object) followed by the body. Unlike IFF a body is
// never followed by a pad byte, whatever its length; every user relies on that.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"

// Error numbers of the chunk classes beside the file layer's own codes.
inline constexpr int kChunkNoneOpen = 512;      // closeChunk with no chunk open
inline constexpr int kChunkShortHeader = 513;   // a header could not be read in full

class ChunkWriter {
 public:
  // Creates (truncates) the file; on failure the handle stays kNoFile and lastError holds the
  // file layer's code, and every later write fails the same way.
  ChunkWriter(const std::string& path, bool littleEndianSizes);
  ~ChunkWriter();
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;

  // Starts a chunk: ids shorter than four characters are padded with spaces, longer ones cut.
  void openChunk(const char* id);
  // Patches the size of the innermost open chunk; 512 in lastError when none is open.
  void closeChunk();
  // Body bytes; a short write (full disk) counts as a failure too.
  void write(const void* data, uint32_t count);
  void writeU8(uint8_t v) { write(&v, 1); }
  void writeU16(uint16_t v);
  void writeU32(uint32_t v);

  int lastError() const { return lastError_; }
  // Sticky: true once any operation of this writer has failed, so a save can tell the user.
  bool failed() const { return failed_; }
  platform::FileHandle handle() const { return handle_; }
  int openCount() const { return static_cast<int>(open_.size()); }

 private:
  struct OpenChunk {
    char id[4];
    int32_t headerPosition;
  };
  void note(int rc);
  bool position(uint32_t& pos);

  std::vector<OpenChunk> open_;  // back() is the innermost open chunk
  platform::FileHandle handle_ = platform::kNoFile;
  int lastError_ = 0;
  bool ownsFile_ = false;
  bool littleEndianSizes_;
  bool failed_ = false;
};

class ChunkReader {
 public:
  // Opens the file read-only and reads the first header at offset 0; the region is the file.
  ChunkReader(const std::string& path, bool littleEndianSizes);
  // Walks `regionLength` bytes of an open handle from its current position (typically the body
  // of a chunk another reader has just found). The handle stays the caller's.
  ChunkReader(platform::FileHandle handle, uint32_t regionLength, bool littleEndianSizes);
  // Walks the body of `outer`'s current chunk (cut to `outer`'s region), whatever was read of
  // it before.
  explicit ChunkReader(const ChunkReader* outer);
  ~ChunkReader();
  ChunkReader(const ChunkReader&) = delete;
  ChunkReader& operator=(const ChunkReader&) = delete;

  // The current id as a NUL-terminated string, valid until the next header is read.
  const char* chunkId() const { return idText_; }
  bool isChunk(const char* id) const;
  uint32_t chunkSize() const { return size_; }
  // File offset of the current body.
  uint32_t bodyPosition() const { return headerPosition_ + 8; }
  // Steps to the next chunk of the region: true when its header was read in full. Positions
  // absolutely, so partly read and unknown bodies are skipped without harm.
  bool nextChunk();
  // True when the current header was read in full.
  bool valid() const { return lastError_ == 0 && handle_ != platform::kNoFile; }

  int lastError() const { return lastError_; }
  platform::FileHandle handle() const { return handle_; }

  // Reads up to `count` body bytes from `offset` within the current body, never past the body
  // or the file; returns how many arrived. The rest of `buffer` is left as it was.
  uint32_t readBody(uint32_t offset, void* buffer, uint32_t count);

 private:
  void readHeader();

  char idText_[5] = {0, 0, 0, 0, 0};
  uint32_t size_ = 0;
  uint32_t headerPosition_ = 0;
  platform::FileHandle handle_ = platform::kNoFile;
  int lastError_ = 0;
  bool ownsFile_ = false;
  uint32_t regionStart_ = 0;
  uint32_t regionLength_ = 0;
  bool littleEndianSizes_;
};
