#pragma once
// Opening and saving songs. Every open path (the File menu, the command line, the converters)
// goes through loadModuleFile so that they agree on which reader a file goes to. A file is read
// whole and parsed into a ModuleImage before the song in memory is touched; only an image that
// parsed completely is stored.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/byte_view.h"
#include "formats/module_image.h"
#include "formats/results.h"

enum class ModuleFormat { kvs, med, okt, mtm, s3m, composer669, stm, mod };

// Bytes needed to tell the formats with a signature near the start apart (STX's "SCRM" at 60
// is the furthest test).
inline constexpr size_t kRecognizeBytes = 64;

// The format the first bytes name: the tests run in a fixed order and the first match wins;
// anything else, however short, is a MOD (which may still be refused as no module at all).
ModuleFormat recognizeModule(const uint8_t* head, size_t count);
const char* moduleFormatName(ModuleFormat format);

// Parses the bytes of a whole module file into `image`, the reader chosen by the formats
// table. kReadOk, a reader's error, or a refusal (kReadForeign, kReadNotModule,
// kS3mTooManyChannels) whose text moduleRefusalText then holds. Touches no song.
int parseModule(formats::ByteView file, formats::ModuleImage& image);
// Reads the whole open file (from offset 0, whatever the handle's position) into `bytes`:
// kReadOk, kReadDamaged when it cannot be read, kReadNoMemory for a file far beyond any module.
int readFileBytes(platform::FileHandle file, std::vector<uint8_t>& bytes);
// Reads the whole file (open, or at `path`) and parses it into `image`; touches no song. A path
// that cannot be opened gives kSongFileError.
int readModuleImage(platform::FileHandle file, formats::ModuleImage& image);
int readModuleImage(const std::string& path, formats::ModuleImage& image);
// Reads and parses the open file, then stores the image into the song the caller has cleared.
int readModuleFile(platform::FileHandle file);
// What Open does with a path: reads and parses the whole file and checks that the memory can
// hold it in place of the song, then clears the song and stores the image. A file that cannot
// be read, is damaged or does not fit leaves the song as it was; only a store that fails after
// all (the memory short of what the dry run found) leaves it cleared. Counts the instruments on
// success.
int loadModuleFile(const std::string& path);

// The extension Save goes by: the text after the last "." of the file-name part ("my.song.kvs"
// is a KVS file), upper case; empty when the name has no ".".
std::string songFileExtension(const std::string& path);
// Save: the writer chosen by the extension ("KVS" or "S3M"). 0, kSongFileError (1),
// kSaveUnsupportedFormat or kSaveNoExtension (nothing written in both).
int saveModuleFile(const std::string& path);
