/*
 * Splits paths into name parts, converts integers to and from byte order, and wraps platform file
 * handles for reading and for replacing a target. A reader learns its size on opening and then
 * keeps every read and seek within it. An output goes from create() through writes and seeks to
 * commit(), with the first failure remembered in between; destroying it uncommitted drops the
 * temporary. The .HDR helpers at the end are built on the same two classes.
 */
#include "tools/samples/tool_io.h"

#include "platform/save_file.h"

namespace tools {

bool FileName::hasWildcards() const {
  return (name + ext).find_first_of("*?") != std::string::npos;
}

// The dot is sought after the last slash only, so "a.b/kick" has no extension. "kick." yields the
// extension ".", which is not empty and so keeps a default from being added.
FileName splitFileName(const std::string& path) {
  FileName f;
  size_t slash = path.rfind('/');
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  f.dir = path.substr(0, nameStart);
  std::string file = path.substr(nameStart);
  size_t dot = file.rfind('.');
  if (dot == std::string::npos) {
    f.name = file;
  } else {
    f.name = file.substr(0, dot);
    f.ext = file.substr(dot);
  }
  return f;
}

FileName sourceName(const std::string& arg, const char* defaultExt) {
  FileName f = splitFileName(arg);
  if (f.ext.empty()) f.ext = defaultExt;
  return f;
}

// With source "in/kick.SND" and default ".NTI", "out/" gives "out/kick.NTI" and an empty argument
// gives "kick.NTI", without the source's directory.
FileName targetName(const std::string& arg, const FileName& source, const char* defaultExt) {
  FileName f = splitFileName(arg);
  if (f.name.empty()) f.name = source.name;
  if (f.ext.empty()) f.ext = defaultExt;
  return f;
}

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
  // Each byte is widened before shifting; a promoted int would overflow at << 24 for bytes of 128
  // and up.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}
void putLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void putLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void putBe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

SourceFile::~SourceFile() {
  if (handle_ != platform::kNoFile) platform::fileClose(handle_);
}

int SourceFile::open(const std::string& path) {
  int rc = platform::fileOpen(path, platform::OpenMode::read, handle_);
  if (rc != 0) return rc;
  uint32_t end = 0, start = 0;
  rc = platform::fileSeek(handle_, 0, platform::SeekFrom::end, end);
  if (rc == 0) rc = platform::fileSeek(handle_, 0, platform::SeekFrom::start, start);
  if (rc != 0) {
    platform::fileClose(handle_);
    // Cleared so that the destructor does not close the handle a second time.
    handle_ = platform::kNoFile;
    return rc;
  }
  size_ = end;
  pos_ = 0;
  return 0;
}

uint32_t SourceFile::read(void* buffer, uint32_t count) {
  if (count > remaining()) count = remaining();
  uint32_t got = 0;
  if (count == 0 || platform::fileRead(handle_, buffer, count, got) != 0) return 0;
  pos_ += got;
  return got;
}

bool SourceFile::seek(uint32_t position) {
  // The end itself is a valid position: vocin seeks there after a last block that fills the file.
  if (position > size_) return false;
  uint32_t at = 0;
  if (platform::fileSeek(handle_, position, platform::SeekFrom::start, at) != 0) return false;
  pos_ = at;
  return true;
}

OutputFile::~OutputFile() { discard(); }

int OutputFile::create(const std::string& path) {
  target_ = path;
  pos_ = length_ = 0;
  ok_ = true;
  if (int rc = platform::createSaveTemporary(path, temp_)) return rc;
  return platform::fileCreate(temp_, handle_);
}

bool OutputFile::write(const void* data, uint32_t count) {
  if (!ok_ || handle_ == platform::kNoFile) return false;
  uint32_t put = 0;
  // The failure sticks in ok_, so a converter may stop and still return 0; commit() then reports
  // the error.
  if (platform::fileWrite(handle_, data, count, put) != 0 || put != count) {
    ok_ = false;
    return false;
  }
  pos_ += count;
  // A high-water mark: 100 bytes written, then 4 more at position 4, leave pos_ at 8 and length_
  // at 100.
  if (pos_ > length_) length_ = pos_;
  return true;
}

bool OutputFile::seek(uint32_t position) {
  if (!ok_ || handle_ == platform::kNoFile) return false;
  uint32_t at = 0;
  if (platform::fileSeek(handle_, position, platform::SeekFrom::start, at) != 0) {
    ok_ = false;
    return false;
  }
  pos_ = at;
  return true;
}

int OutputFile::commit() {
  if (handle_ == platform::kNoFile) return 6;
  // Closing comes first because its result helps decide whether the temporary replaces the target.
  int rc = platform::fileClose(handle_);
  handle_ = platform::kNoFile;
  if (rc == 0 && !ok_) rc = 29;
  const int committed = platform::commitSaveTemporary(temp_, target_, rc == 0);
  temp_.clear();
  return rc != 0 ? rc : committed;
}

// Does nothing after commit(), which has cleared both the handle and the temporary's name.
void OutputFile::discard() {
  if (handle_ != platform::kNoFile) {
    platform::fileClose(handle_);
    handle_ = platform::kNoFile;
  }
  if (!temp_.empty()) {
    platform::commitSaveTemporary(temp_, target_, false);
    temp_.clear();
  }
}

// Leaves `rate` untouched on failure; exportRate relies on this to keep its 11025 when both files
// fail.
bool readHdr(const std::string& path, uint16_t& rate) {
  SourceFile f;
  if (f.open(path) != 0) return false;
  uint8_t b[2];
  if (f.read(b, 2) != 2) return false;
  uint16_t r = le16(b);
  if (r == 0) return false;
  rate = r;
  return true;
}

bool writeHdr(const std::string& path, uint16_t rate) {
  OutputFile f;
  if (f.create(path) != 0) return false;
  uint8_t b[2];
  putLe16(b, rate);
  // If the write fails, commit() is skipped and the destructor of `f` removes the temporary.
  return f.write(b, 2) && f.commit() == 0;
}

}  // namespace tools
