#pragma once
// The module readers and writers. A reader parses the bytes of a whole file into a ModuleImage
// and returns kReadOk, kReadDamaged, kReadNoMemory or a refusal of its own (formats/results.h);
// load.cpp's table of formats chooses the reader and stores the image. Counts beyond the song
// model's limits are refused with kReadDamaged unless a reader says otherwise where it clips.
//
// Writers create a temporary file beside the target and rename it over the target only when
// every byte was written, so a failed save never destroys the old file. They return 0 or
// kSongFileError (1).
#include <string>

#include "formats/byte_view.h"
#include "formats/load.h"
#include "formats/module_image.h"
#include "formats/results.h"

namespace formats {

int parseKvs(ByteView file, ModuleImage& image);
// MOD files with a signature (31 or 63 samples) are recognised by it; the signature-less
// 15-sample layout only when its header looks like one.
bool hasModSignature(ByteView file);
bool plausibleFifteenSampleMod(ByteView file);
int parseMod(ByteView file, ModuleImage& image);
int parseS3m(ByteView file, ModuleImage& image);

}  // namespace formats

int writeKvs(const std::string& path);
int writeS3m(const std::string& path);

// Saving through a temporary file (platform/save_file.h): the writers write
// `temporaryPathFor(path)` ("" when none could be made) and then `commitTemporary` renames it
// over the file `path` stands for when `ok`, or deletes it. 0 or kSongFileError.
std::string temporaryPathFor(const std::string& path);
int commitTemporary(const std::string& temporary, const std::string& path, bool ok);
