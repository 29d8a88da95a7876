#pragma once
// Files as DOS handles: every call returns 0 or a DOS error code (2 file not found, 3 path not
// found, 4 too many open files, 5 access denied, 6 invalid handle, 29 write fault, 30 read fault).
#include <cstdint>
#include <string>
#include <vector>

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
// fileWrite at `offset` from the file's start, leaving the handle's position where it was; safe to
// call from several threads on one handle at once for parts that do not overlap.
int fileWriteAt(FileHandle handle, int64_t offset, const void* buffer, uint32_t count, uint32_t& put);
int fileSeek(FileHandle handle, int64_t offset, SeekFrom from, uint32_t& position);
int fileClose(FileHandle handle);
// Starts writing `bytes` bytes of the file from `offset` to the disk and returns without waiting,
// so that a sync later has only what came after left to wait for.
void fileStartWriteback(FileHandle handle, int64_t offset, int64_t bytes);
// True when the open file lives in memory only (tmpfs, ramfs): it has no disk to write back to.
bool fileInMemory(FileHandle handle);
int fileDelete(const std::string& path);
int fileRename(const std::string& from, const std::string& to);
// True when `path` names a device, a pipe or a socket: a save writes straight into it, since a
// temporary file renamed over it would replace the device node itself (/dev/null, say).
bool writesInPlace(const std::string& path);

// The system's reason (an errno value) for the last file call that failed, for messages that say
// why ("No space left on device"); 0 when none failed since clearFileError.
int lastFileError();
void clearFileError();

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

// Directory search as DOS's find first / find next. Attribute bits as DOS: 0x01 read-only,
// 0x02 hidden (names beginning with "."), 0x10 directory. Plain files are always found;
// directories and hidden entries only when their bit is in the search attributes.
inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrDirectory = 0x10;

struct FindData {
  std::string name;       // the entry's name as the disk holds it
  uint8_t attribute = 0;
  uint32_t size = 0;      // bytes, at most 0xFFFFFFFF
  int64_t modified = 0;   // seconds since 1970
  // Search state.
  std::vector<FindData> pending;
};

// `pattern` is a directory part (optional, up to the last "/") and a name pattern with "*" and
// "?" compared without regard to case; "*.*" matches every name, also one without a dot.
// Returns 0 with the first entry in name order, 3 when the directory does not exist, 18 when
// nothing matches.
int findFirst(const std::string& pattern, uint8_t attributes, FindData& data);
// 0 with the next entry, 18 when there are no more.
int findNext(FindData& data);
// The match findFirst uses (exposed for the file dialog's own filters).
bool matchPattern(const std::string& pattern, const std::string& name);

// The current directory as an absolute path ("/" separated, no closing "/" except for the root).
std::string currentDirectory();
// 0, or 3 when the directory does not exist, 5 when it cannot be entered.
int changeDirectory(const std::string& path);
bool isDirectory(const std::string& path);

}  // namespace platform
