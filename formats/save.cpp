#include <cstdio>

#include "engine/song.h"
#include "formats/readers.h"

std::string temporaryPathFor(const std::string& path) { return path + ".korvan-save"; }

int commitTemporary(const std::string& temporary, const std::string& path, bool ok) {
  if (ok && platform::fileRename(temporary, path) == 0) return 0;
  platform::fileDelete(temporary);
  return kSongFileError;
}
