#pragma once
// Files as DOS handles: every call returns 0 or a DOS error code (2 file not found, 3 path not
// found, 4 too many open files, 5 access denied, 6 invalid handle, 29 write fault, 30 read fault).
#include <cstdint>
#include <string>

namespace platform {

using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

enum class OpenMode { read, write, readWrite };
enum class SeekFrom { start, current, end };

// Opening for reading finds an existing file whatever the case of its name.
int fileOpen(const std::string& path, OpenMode mode, FileHandle& handle);
// Creates (or truncates) a file with the name exactly as given.
int fileCreate(const std::string& path, FileHandle& handle);
int fileRead(FileHandle handle, void* buffer, uint32_t count, uint32_t& got);
int fileWrite(FileHandle handle, const void* buffer, uint32_t count, uint32_t& put);
int fileSeek(FileHandle handle, int64_t offset, SeekFrom from, uint32_t& position);
int fileClose(FileHandle handle);
int fileDelete(const std::string& path);
int fileRename(const std::string& from, const std::string& to);

// A disk failure that a retry may cure (a write-protected or missing medium, a device I/O error)
// is first offered to the critical-error hook, the way DOS offered it to its INT 24h handler: the
// hook gets the path involved (empty when unknown), the DOS critical error code (0 write
// protected, 2 drive not ready, 10 write error, 11 read error, 12 general failure) and the actions
// it may choose (0x10 retry, 0x08 fail), and answers 1 to repeat the call or 3 to let it fail.
// Without a hook the call fails at once with its DOS error code.
using CriticalErrorHook = int (*)(const std::string& path, int errorCode, int allowed);
void setCriticalErrorHook(CriticalErrorHook hook);

// The existing path that names `path` when its components are compared without regard to case;
// `path` itself when it exists as written or nothing matches.
std::string resolveCaseInsensitive(const std::string& path);

}  // namespace platform
