#include <cstdio>

#include "engine/model/song.h"
#include "formats/readers.h"

std::string temporaryPathFor(const std::string& path) {
  return platform::writesInPlace(path) ? path : path + ".korvan-save";
}

int commitTemporary(const std::string& temporary, const std::string& path, bool ok) {
  if (temporary == path) return ok ? 0 : kSongFileError;  // written in place: nothing to rename or delete
  if (ok && platform::fileRename(temporary, path) == 0) return 0;
  platform::fileDelete(temporary);
  return kSongFileError;
}
