#pragma once
// Which reader a module file goes to, decided from its first bytes. Every open path (the File
// menu, the command line, the converters) goes through loadModuleFile so that they agree.
#include <cstddef>
#include <cstdint>
#include <string>

enum class ModuleFormat { kvs, med, okt, mtm, s3m, composer669, stm, mod };

// Bytes needed to tell every format apart (STX's "SCRM" at 60 is the furthest test).
inline constexpr size_t kRecognizeBytes = 64;

// Tests in a fixed order, the first match wins; anything else, however short, is a MOD.
// Screamtracker's STX files carry "!Scream!" at 20 too, and "SCRM" at 60: those are foreign.
ModuleFormat recognizeModule(const uint8_t* head, size_t count);
const char* moduleFormatName(ModuleFormat format);

// Bytes the signatures of foreign formats are looked for in (one at 1,464).
inline constexpr size_t kForeignRecognizeBytes = 1472;
// The name of a module or packed format korvan does not read, recognised by its signature
// ("XM", "IT", "MMDC", ...), or nullptr. Only asked for files the tests above give the MOD
// reader, before it runs.
const char* foreignFormatName(const uint8_t* head, size_t count);
// The formats korvan reads, as the refusals list them.
inline constexpr const char* kFormatsRead = "MOD, S3M, STM, MTM, 669, OKT, MED and KVS";
// "This is an XM module; korvan reads ..." for a name from foreignFormatName.
std::string foreignFormatText(const char* name);

// Why the last readModuleFile refused its file, for the codes whose message needs more than
// the code (kReadForeign, kReadNotModule, kS3mTooManyChannels); empty after a success.
const std::string& moduleRefusalText();
void setModuleRefusalText(const std::string& text);

// --- Opening and saving songs -------------------------------------------------------------
// Result of a load or a save beyond the module-file codes (0, 1, 2, 128 and the readers' own).
inline constexpr int kNoReaderYet = 3;  // the format is recognised but cannot be read
inline constexpr int kSaveUnsupportedFormat = 4;
inline constexpr int kSaveNoExtension = 5;

// Reads the open file: recognises it from its first bytes and hands it to the reader. The
// caller has cleared the song.
int readModuleFile(int fileHandle);  // a platform::FileHandle
// What Open does with a path: clears the song, opens the file (1 when it cannot be opened),
// reads it, closes it, clears the song again on failure and counts the instruments on success.
int loadModuleFile(const std::string& path);

// The extension Save goes by: the text after the last "." of the file-name part ("my.song.kvs"
// is a KVS file), upper case; empty when the name has no ".".
std::string songFileExtension(const std::string& path);
// Save: the writer chosen by the extension ("KVS" or "S3M"). 0, kSongFileError (1),
// kSaveUnsupportedFormat or kSaveNoExtension (nothing written in both).
int saveModuleFile(const std::string& path);
