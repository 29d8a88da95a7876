#include "platform/file.h"

#include "platform/file_error.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <unordered_map>

namespace platform {

namespace {

// Set by the threads that write a render beside the main one as well (read after they have told
// the main one their end).
std::atomic<int> gLastError{0};

int dosError(int err) {
  gLastError = err;
  switch (err) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST: return 5;
    case EBADF: return 6;
    case ENOSPC: return 29;
    default: return 31;  // general failure
  }
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Finds `name` in directory `dir` without regard to case.
bool findEntry(const std::string& dir, const std::string& name, std::string& found) {
  // An empty dir is the first step of a relative path in resolveCaseInsensitive.
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool ok = false;
  while (dirent* e = ::readdir(d)) {
    // When several names differ only in case, the first one the file system returns wins.
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      ok = true;
      break;
    }
  }
  ::closedir(d);
  return ok;
}

CriticalErrorHook gCriticalHook = nullptr;
bool gInCriticalHook = false;
std::unordered_map<int, std::string> gHandlePaths;  // for the critical-error box

// The critical error code of an errno that a retry may cure, or -1 for any other failure.
int criticalCode(int err, bool writing) {
  switch (err) {
    case EROFS: return 0;
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV: return 2;
    case EIO: return writing ? 10 : 11;
    case ETIMEDOUT:
    case EREMOTEIO:
    case ESTALE: return 12;
    default: return -1;
  }
}

// True when the hook asks for the failed call to be repeated. Ignore is never offered: DOS
// then pretended the call had worked, and a failed read or write must not pass for a good one. The hook may itself touch files
// (it never should, but a nested failure must not ask again), so nested calls fail at once.
bool retryAfter(int err, const std::string& path, bool writing) {
  int code = criticalCode(err, writing);
  if (code < 0 || !gCriticalHook || gInCriticalHook) return false;
  gInCriticalHook = true;
  int answer = gCriticalHook(path, code, 0x18);
  gInCriticalHook = false;
  // The hook may have made system calls of its own, and the callers still turn errno into their
  // result after a refusal.
  errno = err;
  return answer == 1;
}

std::string pathOf(FileHandle handle) {
  auto it = gHandlePaths.find(handle);
  return it == gHandlePaths.end() ? std::string() : it->second;
}

}  // namespace

void setCriticalErrorHook(CriticalErrorHook hook) { gCriticalHook = hook; }

int recordFileError(int err) { return dosError(err); }

bool retryFileCall(int err, const std::string& path, bool writing) { return retryAfter(err, path, writing); }

std::string resolveCaseInsensitive(const std::string& path) {
  // An exact match is returned untouched, so differing case matters only when the path as written
  // does not exist.
  if (path.empty() || exists(path)) return path;
  std::string built;
  size_t pos = 0;
  if (path[0] == '/') {
    built = "/";
    pos = 1;
  }
  // With a closing slash pos reaches path.size(), where substr still gives a valid empty part.
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    if (!part.empty()) {
      std::string candidate = built + part;
      if (!exists(candidate)) {
        std::string found;
        // One missing component gives back the path as it came, so the caller's own system call
        // then fails under the name the user gave.
        if (!findEntry(built, part, found)) return path;
        candidate = built + found;
      }
      built = candidate;
    }
    if (slash == std::string::npos) break;
    if (!built.empty() && built.back() != '/') built += '/';
    pos = slash + 1;
  }
  return built.empty() ? path : built;
}

int fileOpen(const std::string& path, OpenMode mode, FileHandle& handle) {
  handle = kNoFile;
  int flags = mode == OpenMode::read ? O_RDONLY : mode == OpenMode::write ? O_WRONLY : O_RDWR;
  // Only reading searches for another spelling; the modes that write use the name exactly as
  // given.
  std::string real = mode == OpenMode::read ? resolveCaseInsensitive(path) : path;
  int fd;
  while ((fd = ::open(real.c_str(), flags | O_CLOEXEC)) < 0 &&
         retryAfter(errno, real, mode != OpenMode::read)) {
  }
  if (fd < 0) return dosError(errno);
  struct stat st;
  // The system allows a directory to be opened for reading, so it is turned away here with the
  // code that EISDIR gets.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return 5;
  }
  handle = fd;
  // The system reuses descriptor numbers, so this replaces any older path under the same one.
  gHandlePaths[fd] = real;
  return 0;
}

int fileCreate(const std::string& path, FileHandle& handle) {
  handle = kNoFile;
  int fd;
  while ((fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) < 0 &&
         retryAfter(errno, path, true)) {
  }
  if (fd < 0) return dosError(errno);
  handle = fd;
  gHandlePaths[fd] = path;
  return 0;
}

int fileRead(FileHandle handle, void* buffer, uint32_t count, uint32_t& got) {
  got = 0;
  auto* p = static_cast<char*>(buffer);
  while (got < count) {
    ssize_t n = ::read(handle, p + got, count - got);
    if (n < 0) {
      // An interrupted call is repeated without asking. Either way reading resumes at p + got, so
      // bytes already read are kept.
      if (errno == EINTR || retryAfter(errno, pathOf(handle), false)) continue;
      gLastError = errno;
      return errno == EBADF ? 6 : 30;
    }
    // The end of the file is no error: the result is 0 with got below count.
    if (n == 0) break;
    got += static_cast<uint32_t>(n);
  }
  return 0;
}

namespace {

// All `count` bytes through `call(done)`, which writes from byte `done` on: again after an
// interruption or when the critical-error hook asks for a retry. A full disk is a short write.
template <class Call>
int writeWhole(FileHandle handle, uint32_t count, uint32_t& put, Call call) {
  put = 0;
  while (put < count) {
    ssize_t n = call(put);
    if (n < 0) {
      if (errno == EINTR || retryAfter(errno, pathOf(handle), true)) continue;
      gLastError = errno;
      return errno == EBADF ? 6 : errno == ENOSPC ? 0 : 29;
    }
    if (n == 0) break;
    put += static_cast<uint32_t>(n);
  }
  return 0;
}

}  // namespace

int fileWrite(FileHandle handle, const void* buffer, uint32_t count, uint32_t& put) {
  auto* p = static_cast<const char*>(buffer);
  return writeWhole(handle, count, put, [&](uint32_t done) { return ::write(handle, p + done, count - done); });
}

int fileWriteAt(FileHandle handle, int64_t offset, const void* buffer, uint32_t count, uint32_t& put) {
  auto* p = static_cast<const char*>(buffer);
  return writeWhole(handle, count, put,
                    [&](uint32_t done) { return ::pwrite(handle, p + done, count - done, offset + done); });
}

int fileSeek(FileHandle handle, int64_t offset, SeekFrom from, uint32_t& position) {
  int whence = from == SeekFrom::start ? SEEK_SET : from == SeekFrom::current ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(handle, offset, whence);
  if (r < 0) {
    gLastError = errno;
    return errno == EBADF ? 6 : 25;
  }
  position = static_cast<uint32_t>(r);
  return 0;
}

int fileClose(FileHandle handle) {
  gHandlePaths.erase(handle);
  // Not repeated on failure: Linux has released the descriptor by then, and its number may already
  // belong to another file.
  if (::close(handle) == 0) return 0;
  gLastError = errno;  // a delayed write error (a full disk, a lost network file system)
  return 6;
}

void fileStartWriteback(FileHandle handle, int64_t offset, int64_t bytes) {
  // Only a hint: a file system that cannot do it writes at the sync instead.
  ::sync_file_range(handle, offset, bytes, SYNC_FILE_RANGE_WRITE);
}

bool fileInMemory(FileHandle handle) {
  struct statfs fs {};
  return ::fstatfs(handle, &fs) == 0 && (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC);
}

int lastFileError() { return gLastError; }

void clearFileError() { gLastError = 0; }

int fileDelete(const std::string& path) {
  while (::unlink(path.c_str()) != 0) {
    if (!retryAfter(errno, path, true)) return dosError(errno);
  }
  return 0;
}

bool writesInPlace(const std::string& path) {
  struct stat st {};
  // True for devices, pipes and the like, such as /dev/null, and false for a path that does not
  // exist.
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

int fileRename(const std::string& from, const std::string& to) {
  while (std::rename(from.c_str(), to.c_str()) != 0) {
    // The hook is given the target path, not the source.
    if (!retryAfter(errno, to, true)) return dosError(errno);
  }
  return 0;
}

}  // namespace platform
