#pragma once
// Saving over a file keeps what the file was. The new contents go to a temporary file created
// exclusively, under a name of its own, in the directory of the file the path stands for (a
// symbolic link is followed and stays a link); the temporary takes the old file's mode and,
// where the user may, its owner and group, reaches the disk, and is then renamed over the old
// file. A save that was killed half-way leaves its temporary behind; the next save of the same
// file removes it, so that stale ones neither pile up nor pass anything on.
#include <string>

namespace platform {

// The file a save of `path` replaces: `path` with the symbolic links of its last component
// followed (also to a file that does not exist yet).
std::string saveTarget(const std::string& path);

// Creates the temporary file for a save of `path` and gives its name in `temporary` (the file is
// empty and closed; fileCreate opens it again without changing its mode or owner): `path` itself
// when the file is written in place (a device, a pipe: see writesInPlace). 0, or a DOS error
// code with `temporary` empty and lastFileError saying why (3 when the directory is missing).
int createSaveTemporary(const std::string& path, std::string& temporary);

// When `ok`, syncs `temporary` and renames it over the file `path` stands for; otherwise, or
// when that fails, deletes it. 0 (also for a file written in place when `ok`) or a DOS error code.
int commitSaveTemporary(const std::string& temporary, const std::string& path, bool ok);

// The two around one write: the file `path` stands for becomes `bytes` whole or stays as it was.
// 0 or a DOS error code (3 when the directory does not exist, 5 when it may not be written,
// 29 for a full disk or a failed write).
int saveWholeFile(const std::string& path, const std::string& bytes);

// For a handler of SIGINT or SIGTERM: deletes the temporaries of the saves in progress.
// Async-signal-safe.
void deletePendingTemporaries();

}  // namespace platform
