#include "formats/load.h"

#include <algorithm>
#include <cctype>

#include "engine/model/song.h"
#include "formats/f669.h"
#include "formats/med.h"
#include "formats/mtm.h"
#include "formats/okt.h"
#include "formats/readers.h"
#include "formats/recognize.h"
#include "formats/stm.h"

using formats::ByteView;
using formats::ModuleImage;

namespace {

// Far beyond any real module; a larger file would not fit the flat heap anyway.
constexpr uint32_t kMaxFileBytes = 64u << 20;

bool isKvs(ByteView f) { return f.matches(0, "SONG"); }
bool isMed(ByteView f) {
  return f.matches(0, "MMD0") || f.matches(0, "MMD1") || f.matches(0, "MMD2") || f.matches(0, "MMD3");
}
bool isOkt(ByteView f) { return f.matches(0, "OKTA"); }
bool isMtm(ByteView f) { return f.matches(0, "MTM"); }
bool isS3m(ByteView f) { return f.matches(44, "SCRM"); }
bool is669(ByteView f) { return f.matches(0, "if") || f.matches(0, "JN"); }
// STX files carry "!Scream!" at 20 too, and "SCRM" at 60: those are foreign.
bool isStm(ByteView f) { return f.matches(20, "!Scream!") && !f.matches(60, "SCRM"); }

const char* foreignName(ByteView f) {
  return foreignFormatName(f.data(), std::min(f.size(), kForeignRecognizeBytes));
}
bool isForeign(ByteView f) { return foreignName(f) != nullptr; }
int refuseForeign(ByteView f, ModuleImage&) {
  setModuleRefusalText(foreignFormatText(foreignName(f)));
  return kReadForeign;
}
bool anyFile(ByteView) { return true; }
int refuseNotModule(ByteView, ModuleImage&) {
  setModuleRefusalText(notModuleText());
  return kReadNotModule;
}

struct FormatReader {
  ModuleFormat format;
  const char* name;
  bool (*recognise)(ByteView file);
  int (*parse)(ByteView file, ModuleImage& image);
};

// The recognition tests run in this order and the first match reads the file. A file that no
// signature names is a MOD: with a MOD signature it is read whatever follows; without one it
// is refused by the name of a format korvan does not read, read as a 15-sample MOD when it
// looks like one, or refused as no module at all.
constexpr FormatReader kFormats[] = {
    {ModuleFormat::kvs, "KVS", isKvs, formats::parseKvs},
    {ModuleFormat::med, "MED", isMed, formats::parseMed},
    {ModuleFormat::okt, "OKT", isOkt, formats::parseOkt},
    {ModuleFormat::mtm, "MTM", isMtm, formats::parseMtm},
    {ModuleFormat::s3m, "S3M", isS3m, formats::parseS3m},
    {ModuleFormat::composer669, "669", is669, formats::parse669},
    {ModuleFormat::stm, "STM", isStm, formats::parseStm},
    {ModuleFormat::mod, "MOD", formats::hasModSignature, formats::parseMod},
    {ModuleFormat::mod, "MOD", isForeign, refuseForeign},
    {ModuleFormat::mod, "MOD", formats::plausibleFifteenSampleMod, formats::parseMod},
    {ModuleFormat::mod, "MOD", anyFile, refuseNotModule},
};

const FormatReader& readerFor(ByteView file) {
  for (const FormatReader& reader : kFormats)
    if (reader.recognise(file)) return reader;
  return kFormats[std::size(kFormats) - 1];
}

}  // namespace

ModuleFormat recognizeModule(const uint8_t* head, size_t count) {
  return readerFor(ByteView(head, count)).format;
}

const char* moduleFormatName(ModuleFormat format) {
  for (const FormatReader& reader : kFormats)
    if (reader.format == format) return reader.name;
  return "MOD";
}

int parseModule(ByteView file, ModuleImage& image) {
  setModuleRefusalText("");
  return readerFor(file).parse(file, image);
}

int readFileBytes(platform::FileHandle file, std::vector<uint8_t>& bytes) {
  uint32_t size = 0, pos = 0;
  if (platform::fileSeek(file, 0, platform::SeekFrom::end, size) != 0) return kReadDamaged;
  if (size > kMaxFileBytes) return kReadNoMemory;
  if (platform::fileSeek(file, 0, platform::SeekFrom::start, pos) != 0) return kReadDamaged;
  bytes.clear();
  bytes.resize(size);
  uint32_t got = 0;
  if (size != 0 && (platform::fileRead(file, bytes.data(), size, got) != 0 || got != size))
    return kReadDamaged;
  return kReadOk;
}

int readModuleImage(platform::FileHandle file, ModuleImage& image) {
  std::vector<uint8_t> bytes;
  if (int rc = readFileBytes(file, bytes)) return rc;
  return parseModule(ByteView(bytes.data(), bytes.size()), image);
}

int readModuleImage(const std::string& path, ModuleImage& image) {
  platform::FileHandle file;
  if (platform::fileOpen(path, platform::OpenMode::read, file) != 0) return kSongFileError;
  int rc = readModuleImage(file, image);
  platform::fileClose(file);
  return rc;
}

int readModuleFile(platform::FileHandle file) {
  ModuleImage image;
  if (int rc = readModuleImage(file, image)) return rc;
  return formats::storeImage(image);
}

int loadModuleFile(const std::string& path) {
  ModuleImage image;
  int rc = readModuleImage(path, image);
  if (rc == kReadOk) rc = image.fitsSong();
  // The song in memory is given up only for one that was read whole and that the memory can
  // hold in its place: a damaged file or one too large for the memory leaves it as it was.
  if (rc == kReadOk && !formats::songCanMakeRoomFor(image)) rc = kReadNoMemory;
  if (rc != kReadOk) return rc;
  clearSong();
  rc = formats::storeImage(image);
  if (rc != kReadOk) {
    clearSong();
    return rc;
  }
  countInstruments();
  return 0;
}

std::string songFileExtension(const std::string& path) {
  size_t slash = path.rfind('/');
  // The directory is cut off first, so the dot in "a.b/song" is not taken for an extension.
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

int saveModuleFile(const std::string& path) {
  std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  // Tested apart because songFileExtension returns the same empty text for "song" and "song."; the
  // latter ends as an unsupported format.
  if (name.find('.') == std::string::npos) return kSaveNoExtension;
  std::string ext = songFileExtension(path);
  if (ext == "KVS") return writeKvs(path);
  if (ext == "S3M") return writeS3m(path);
  return kSaveUnsupportedFormat;
}
