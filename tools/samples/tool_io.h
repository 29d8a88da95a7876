#pragma once
// File helpers shared by the command-line tools: DOS-style file-name splitting on POSIX paths,
// a source read within its real length, and an output that replaces the target only when the
// conversion succeeded.
#include <cstdint>
#include <string>

#include "platform/file.h"

namespace tools {

// A path split as the DOS tools split theirs: there are no drive letters, the directory is
// everything up to and including the last "/", the extension starts at the last "." of the
// file-name part and includes it.
struct FileName {
  std::string drive;
  std::string dir;
  std::string name;
  std::string ext;

  std::string path() const { return drive + dir + name + ext; }
  // Wildcards are only looked for in the file-name part: a "?" in a directory name is just a
  // character on this system.
  bool hasWildcards() const;
};

FileName splitFileName(const std::string& path);

// Source and target names as both kinds of tool build them: the source gets the default input
// extension when it has none; the target takes the source's name when it has none, the default
// output extension when it has no extension, and its directory from the target argument alone.
FileName sourceName(const std::string& arg, const char* defaultExt);
FileName targetName(const std::string& arg, const FileName& source, const char* defaultExt);

uint16_t le16(const uint8_t* p);
uint32_t le32(const uint8_t* p);
uint16_t be16(const uint8_t* p);
uint32_t be32(const uint8_t* p);
void putLe16(uint8_t* p, uint16_t v);
void putLe32(uint8_t* p, uint32_t v);
void putBe16(uint8_t* p, uint16_t v);

// A file opened for reading whose length is known, so that a size field read from it can be
// checked against the bytes that are really there before anything is read or skipped.
class SourceFile {
 public:
  SourceFile() = default;
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;
  ~SourceFile();

  int open(const std::string& path);  // 0 or a DOS error code
  uint32_t size() const { return size_; }
  uint32_t position() const { return pos_; }
  uint32_t remaining() const { return size_ - pos_; }
  // Reads up to count bytes; returns the number read (0 at the end or on a read error).
  uint32_t read(void* buffer, uint32_t count);
  // Positions the file; false when the target lies past the end.
  bool seek(uint32_t position);
  bool skip(uint32_t count) { return count <= remaining() && seek(pos_ + count); }

 private:
  platform::FileHandle handle_ = platform::kNoFile;
  uint32_t size_ = 0;
  uint32_t pos_ = 0;
};

// The output is written to a temporary file beside the target and renamed over it by commit(),
// so a failed conversion leaves an existing target as it was. Without commit() the temporary
// file is removed.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  int create(const std::string& path);  // 0 or a DOS error code
  // False after any short write; later writes are dropped.
  bool write(const void* data, uint32_t count);
  bool seek(uint32_t position);
  uint32_t length() const { return length_; }
  bool ok() const { return ok_; }
  // Closes and renames over the target; 0 or a DOS error code.
  int commit();

 private:
  void discard();

  platform::FileHandle handle_ = platform::kNoFile;
  std::string target_;
  std::string temp_;
  uint32_t pos_ = 0;
  uint32_t length_ = 0;
  bool ok_ = true;
};

// The .HDR file: the sample rate as an unsigned 16-bit little-endian number. readHdr gives
// false when the file cannot be read or holds a rate of 0, which no sample can play at.
bool readHdr(const std::string& path, uint16_t& rate);
bool writeHdr(const std::string& path, uint16_t rate);

}  // namespace tools
