#pragma once
// Files made of tagged, sized, nestable chunks: an 8-byte header (four id characters, a 32-bit
// body size whose byte order is chosen per object) followed by the body. Unlike IFF a body is
// never followed by a pad byte, whatever its length; every user relies on that.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/byte_view.h"
#include "platform/file.h"

// Error numbers of the chunk classes beside the file layer's own codes.
inline constexpr int kChunkNoneOpen = 512;      // closeChunk with no chunk open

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

// Walks the chunks of a region of bytes: a whole file, or the body of a chunk. Every body is a
// view cut to the region, so a lying size can only shorten what is read, and an inner walk never
// reaches its parent's bytes.
class ChunkReader {
 public:
  // Positioned on the first chunk of `region`.
  ChunkReader(formats::ByteView region, bool littleEndianSizes);

  // True when the current header lies in the region whole.
  bool valid() const { return valid_; }
  // The current id as a NUL-terminated string.
  const char* chunkId() const { return idText_; }
  bool isChunk(const char* id) const;
  // The body size the header declares.
  uint32_t chunkSize() const { return size_; }
  // The current body, cut to the region (empty when there is no current chunk).
  formats::ByteView body() const;
  // A walk through the chunks of the current body.
  ChunkReader inner() const { return ChunkReader(body(), littleEndianSizes_); }
  // Steps to the next chunk of the region: true when its header lies in the region whole; after
  // the last one valid() is false.
  bool nextChunk();

 private:
  void readHeader();

  formats::ByteView region_;
  uint64_t header_ = 0;  // offset of the current header in the region
  char idText_[5] = {0, 0, 0, 0, 0};
  uint32_t size_ = 0;
  bool valid_ = false;
  bool littleEndianSizes_;
};
