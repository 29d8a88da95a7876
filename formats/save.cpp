/*
 * Splits a save into getting a temporary path and committing it, with any nonzero commit result
 * turned into kSongFileError.
 */
#include "engine/model/song.h"
#include "formats/readers.h"
#include "platform/save_file.h"

std::string temporaryPathFor(const std::string& path) {
  std::string temporary;
  platform::createSaveTemporary(path, temporary);
  return temporary;
}

int commitTemporary(const std::string& temporary, const std::string& path, bool ok) {
  return platform::commitSaveTemporary(temporary, path, ok) == 0 ? 0 : kSongFileError;
}
