/*
 * Turns result codes of loading and saving into the messages shown to the user. Codes that need
 * more than a number take their text from one shared string, which the refusing code stores before
 * it returns; readChannels does so for S3M files with too many channels.
 */
#include "formats/results.h"

#include <cstdio>
#include <cstring>

#include "formats/load.h"
#include "platform/file.h"

namespace {

// Shared by the whole program and not locked; a reference from moduleRefusalText sees each later
// change.
std::string refusal;

// "an" before the names read with a vowel sound first.
const char* articleFor(const char* name) {
  static const char* const kAn[] = {"XM", "IT", "MMDC", "MDL", "AMF",
                                    "MT2", "IMF", "MO3", "FC", "ICE", "MMCMP-packed",
                                    "XPK-packed", "xz-compressed", "RAR-packed", "STX"};
  // Names match in full, so a new foreign format gets "a" until it is listed in kAn.
  for (const char* n : kAn)
    if (std::strcmp(n, name) == 0) return "an";
  return "a";
}

}  // namespace

std::string foreignFormatText(const char* name) {
  return std::string("This is ") + articleFor(name) + " " + name + " module; korvan reads " + kFormatsRead;
}

std::string notModuleText() { return std::string("Not a module: korvan reads ") + kFormatsRead; }

std::string tooManyChannelsText(int channels) {
  // The 16 is plain text here, while the S3M reader tests MAX_CHANNELS; change them together.
  return "This S3M uses " + std::to_string(channels) + " channels; korvan plays at most 16";
}

const std::string& moduleRefusalText() { return refusal; }
void setModuleRefusalText(const std::string& text) { refusal = text; }

std::string openErrorText(int code, const std::string& path) {
  char text[64];
  switch (code) {
    case 0: return "";
    case kSongFileError: return "Can't open " + path;
    case kReadDamaged: return "File is corrupt";
    case kReadNoMemory: return "Not enough memory";
    case kReadForeign:
    case kReadNotModule:
    case kS3mTooManyChannels:
      // Without a stored text the code falls through to the number, so kReadNotModule gives "Error
      // 7".
      if (!moduleRefusalText().empty()) return moduleRefusalText();
      break;
    default: break;
  }
  std::snprintf(text, sizeof text, "Error %d", code);
  return text;
}

std::string saveErrorText(int code, const std::string& path) {
  switch (code) {
    case 0: return "";
    case kSaveUnsupportedFormat: return "." + songFileExtension(path) + " module format can not be saved!";
    case kSaveNoExtension: return "No module format in the name " + path + " (use .KVS or .S3M)";
    default: return cantSaveText(path);
  }
}

std::string cantSaveText(const std::string& path) {
  // The system's reason, as the failing file call left it.
  int err = platform::lastFileError();
  // strerror describes only a nonzero code; 0 gives "write error".
  return "Can't save " + path + ": " + (err ? std::strerror(err) : "write error");
}
