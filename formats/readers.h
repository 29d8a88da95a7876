#pragma once
// The module readers and writers. A reader gets the open file (positioned where its format
// starts), fills the song the caller has cleared, and returns 0, 2 (the file is damaged), 128
// (not enough memory) or a code of its own. Counts beyond the song model's limits are refused
// with 2 unless a reader says otherwise where it clips.
//
// Writers create a temporary file beside the target and rename it over the target only when
// every byte was written, so a failed save never destroys the old file. They return 0 or
// kSongFileError (1).
#include <string>

#include "platform/file.h"

inline constexpr int kReadDamaged = 2;
inline constexpr int kReadNoMemory = 128;
inline constexpr int kS3mTooManyChannels = 101;
// A file of a known format korvan does not read, and a file that is no module at all; the
// open command says which (moduleRefusalText in formats/recognize.h).
inline constexpr int kReadForeign = 6;
inline constexpr int kReadNotModule = 7;

int readKvs(platform::FileHandle file);
int readMod(platform::FileHandle file);
int readS3m(platform::FileHandle file);

int writeKvs(const std::string& path);
int writeS3m(const std::string& path);

// Saving through a temporary file (platform/save_file.h): the writers write
// `temporaryPathFor(path)` ("" when none could be made) and then `commitTemporary` renames it
// over the file `path` stands for when `ok`, or deletes it. 0 or kSongFileError.
std::string temporaryPathFor(const std::string& path);
int commitTemporary(const std::string& temporary, const std::string& path, bool ok);
