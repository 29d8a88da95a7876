#pragma once
// What reading and saving a module file give back, and the texts that tell the user why. A
// reader returns kReadOk, kReadDamaged (including every file that does not fit the song),
// kReadNoMemory or a refusal of its own; a writer returns 0 or kSongFileError. Open and Save
// answer with openErrorText and saveErrorText.
#include <string>

#include "engine/model/song.h"

inline constexpr int kReadOk = 0;
// kSongFileError (1): the file cannot be opened, created or fully transferred.
inline constexpr int kReadDamaged = 2;
inline constexpr int kSaveUnsupportedFormat = 4;  // Save: no writer for the extension
inline constexpr int kSaveNoExtension = 5;        // Save: the name has no extension at all
// A file of a known format korvan does not read, and a file that is no module at all.
inline constexpr int kReadForeign = 6;
inline constexpr int kReadNotModule = 7;
inline constexpr int kS3mTooManyChannels = 101;
inline constexpr int kReadNoMemory = kSongNoMemory;  // 128

namespace formats {
using ::kReadOk;
}

// The formats korvan reads, as the refusals list them.
inline constexpr const char* kFormatsRead = "MOD, S3M, STM, MTM, 669, OKT, MED and KVS";
// "This is an XM module; korvan reads ..." for a name from foreignFormatName.
std::string foreignFormatText(const char* name);
// "Not a module: korvan reads ...".
std::string notModuleText();
// "This S3M uses 17 channels; korvan plays at most 16".
std::string tooManyChannelsText(int channels);

// Why the last read refused its file, for the codes whose message needs more than the code
// (kReadForeign, kReadNotModule, kS3mTooManyChannels); empty after a success.
const std::string& moduleRefusalText();
void setModuleRefusalText(const std::string& text);

// The message Open shows for a failed load of `path` (code as loadModuleFile returns it).
std::string openErrorText(int code, const std::string& path);
// The message for a failed Save (code as saveModuleFile returns it); "" for success.
std::string saveErrorText(int code, const std::string& path);
// "Can't save PATH: <the system's reason for the last failed file call>".
std::string cantSaveText(const std::string& path);
