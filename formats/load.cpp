#include <cctype>

#include "engine/model/song.h"
#include "formats/module_file.h"
#include "formats/more_readers.h"
#include "formats/readers.h"
#include "formats/recognize.h"

namespace {

using ModuleReader = int (*)(platform::FileHandle);

// One reader per recognised format. The entries left empty belong to readers that are added
// beside this one; until then such a file is reported instead of guessed at.
ModuleReader readerFor(ModuleFormat format) {
  switch (format) {
    case ModuleFormat::kvs: return readKvs;
    case ModuleFormat::s3m: return readS3m;
    case ModuleFormat::mod: return readMod;
    case ModuleFormat::med: return readMed;
    case ModuleFormat::okt: return readOkt;
    case ModuleFormat::mtm: return readMtm;
    case ModuleFormat::composer669: return read669;
    case ModuleFormat::stm: return readStm;
  }
  return readMod;
}

}  // namespace

int readModuleFile(int file) {
  setModuleRefusalText("");
  ModuleFile f(file);
  uint8_t head[kRecognizeBytes];
  uint32_t got = f.readAt(0, head, kRecognizeBytes);
  ModuleFormat format = recognizeModule(head, got);
  ModuleReader reader = readerFor(format);
  if (!reader) return kNoReaderYet;
  // The Oktalyzer reader starts behind the 8-byte "OKTASONG" tag.
  uint32_t ignored = 0;
  platform::fileSeek(file, format == ModuleFormat::okt ? 8 : 0, platform::SeekFrom::start, ignored);
  return reader(file);
}

int loadModuleFile(const std::string& path) {
  clearSong();
  platform::FileHandle file;
  if (platform::fileOpen(path, platform::OpenMode::read, file) != 0) return kSongFileError;
  int rc = readModuleFile(file);
  platform::fileClose(file);
  if (rc != 0) {
    clearSong();
    return rc;
  }
  countInstruments();
  return 0;
}

std::string songFileExtension(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

int saveModuleFile(const std::string& path) {
  std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  if (name.find('.') == std::string::npos) return kSaveNoExtension;
  std::string ext = songFileExtension(path);
  if (ext == "KVS") return writeKvs(path);
  if (ext == "S3M") return writeS3m(path);
  return kSaveUnsupportedFormat;
}
