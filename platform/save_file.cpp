#include "platform/save_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/file.h"
#include "platform/file_error.h"

namespace platform {

namespace {

// Between the saved file's name and the number of the process that saves it.
constexpr char kMark[] = ".korvan-";
constexpr int kRandomChars = 6;
// The longest process number, written in decimal.
constexpr std::size_t kPidChars = 10;

// The temporaries of the saves in progress, where a signal handler can read them: a render
// keeps one per channel until all are done.
constexpr int kPendingSlots = 40;
char gPending[kPendingSlots][PATH_MAX];
volatile sig_atomic_t gPendingUsed[kPendingSlots];

void addPending(const std::string& path) {
  if (path.size() >= PATH_MAX) return;
  for (int i = 0; i < kPendingSlots; ++i) {
    if (gPendingUsed[i]) continue;
    std::memcpy(gPending[i], path.c_str(), path.size() + 1);
    gPendingUsed[i] = 1;
    return;
  }
}

void dropPending(const std::string& path) {
  for (int i = 0; i < kPendingSlots; ++i)
    if (gPendingUsed[i] && path == gPending[i]) gPendingUsed[i] = 0;
}

bool isPending(const std::string& path) {
  for (int i = 0; i < kPendingSlots; ++i)
    if (gPendingUsed[i] && path == gPending[i]) return true;
  return false;
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// How every temporary of a save of the file `name` begins: hidden, so that the file dialogs do
// not list it, and short enough that the whole name stays within NAME_MAX.
std::string temporaryPrefix(const std::string& name) {
  constexpr std::size_t kRoom = NAME_MAX - 1 - (sizeof kMark - 1) - kPidChars - 1 - kRandomChars;
  return "." + name.substr(0, kRoom) + kMark;
}

// The rest of a temporary's name after its prefix, "PID-XXXXXX"; the process number, or -1 when
// `rest` has another form.
long temporaryOwner(const char* rest) {
  long pid = 0;
  std::size_t digits = 0;
  for (; rest[digits] >= '0' && rest[digits] <= '9'; ++digits) {
    if (digits == kPidChars) return -1;
    pid = pid * 10 + (rest[digits] - '0');
  }
  if (digits == 0 || rest[digits] != '-' || std::strlen(rest + digits + 1) != kRandomChars) return -1;
  return pid;
}

// The temporaries of earlier saves of the same file whose process has ended (killed half-way):
// deleted, while those of a save still running elsewhere are left to it.
void deleteStaleTemporaries(const std::string& dir, const std::string& prefix) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  const long self = ::getpid();
  while (dirent* e = ::readdir(d)) {
    if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    const long pid = temporaryOwner(e->d_name + prefix.size());
    if (pid <= 0) continue;
    const std::string path = joinPath(dir, e->d_name);
    const bool ended = pid == self ? !isPending(path) : ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
    if (ended) ::unlink(path.c_str());
  }
  ::closedir(d);
}

std::string randomChars() {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kRandomChars] = {};
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
    // No entropy yet (early boot): the exclusive create still keeps names apart.
    static unsigned counter = 0;
    unsigned n = ++counter * 2654435761u ^ unsigned(::getpid());
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(n >>= 5);
  }
  std::string text;
  for (unsigned char b : bytes) text += kAlphabet[b % (sizeof kAlphabet - 1)];
  return text;
}

// Gives the new file `fd` the owner, group and mode of `old`. The owner and group go first,
// since changing them clears the set-user-ID and set-group-ID bits; a user may not give a file
// away (EPERM), and then keeps it, with the old group where a member of it. 0 or an errno value.
int takeIdentity(int fd, const struct stat& old) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return errno;
  if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      if (errno != EPERM) return errno;
      if (now.st_gid != old.st_gid && ::fchown(fd, uid_t(-1), old.st_gid) != 0 && errno != EPERM) return errno;
    }
  }
  return ::fchmod(fd, old.st_mode & 07777) == 0 ? 0 : errno;
}

// The temporary for a save of `path`, created and open in `fd`; 0 or a DOS error code (3 when the
// directory is missing, as a create there reports it).
int createTemporary(const std::string& path, std::string& temporary, int& fd) {
  fd = -1;
  const std::string target = saveTarget(path);
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  if (replacing && S_ISDIR(old.st_mode)) return recordFileError(EISDIR);
  const std::string dir = directoryOf(target);
  const std::string prefix = temporaryPrefix(nameOf(target));
  deleteStaleTemporaries(dir, prefix);
  const std::string start = joinPath(dir, prefix) + std::to_string(::getpid()) + "-";
  // A new file is made as any other (its mode from the umask); one that replaces a file starts
  // private and takes the old file's mode before anything is written to it.
  const mode_t mode = replacing ? 0600 : 0666;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = start + randomChars();
    // Known to the signal handlers before the file exists, so that a signal arriving just after
    // the create still finds it to delete.
    addPending(temporary);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) break;
    const int openError = errno;
    dropPending(temporary);
    errno = openError;
    if (errno == EEXIST || errno == EINTR || retryFileCall(errno, temporary, true)) continue;
    const int err = errno;
    temporary.clear();
    return err == ENOENT ? (recordFileError(err), 3) : recordFileError(err);
  }
  if (fd < 0) {
    temporary.clear();
    return recordFileError(EEXIST);
  }
  if (replacing) {
    if (const int err = takeIdentity(fd, old)) {
      ::close(fd);
      ::unlink(temporary.c_str());
      dropPending(temporary);
      temporary.clear();
      fd = -1;
      return recordFileError(err);
    }
  }
  return 0;
}

// A rename is only lasting once the directory that holds it is on the disk too.
void syncDirectoryOf(const std::string& path) {
  const std::string dir = directoryOf(path);
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string saveTarget(const std::string& path) {
  std::string p = path;
  // As many links as the system itself follows before it gives up (ELOOP).
  for (int hops = 0; hops < 40; ++hops) {
    char link[PATH_MAX];
    const ssize_t n = ::readlink(p.c_str(), link, sizeof link - 1);
    if (n <= 0) break;
    const std::string to(link, std::size_t(n));
    p = to[0] == '/' ? to : joinPath(directoryOf(p), to);
  }
  return p;
}

int createSaveTemporary(const std::string& path, std::string& temporary) {
  temporary.clear();
  if (writesInPlace(path)) {
    temporary = path;
    return 0;
  }
  int fd = -1;
  const int rc = createTemporary(path, temporary, fd);
  if (rc == 0) ::close(fd);
  return rc;
}

int commitSaveTemporary(const std::string& temporary, const std::string& path, bool ok) {
  if (temporary == path) return ok ? 0 : 29;  // written in place: nothing to rename or delete
  if (temporary.empty()) return 29;
  int rc = ok ? 0 : 29;
  if (ok) {
    // The data first: a crash after the rename must not leave an empty file in the old one's place.
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) rc = recordFileError(errno);
    if (fd >= 0) ::close(fd);
  }
  const std::string target = saveTarget(path);
  if (rc == 0) rc = fileRename(temporary, target);
  if (rc == 0) syncDirectoryOf(target);
  else ::unlink(temporary.c_str());
  dropPending(temporary);
  return rc;
}

int saveWholeFile(const std::string& path, const std::string& bytes) {
  std::string temporary;
  FileHandle handle = kNoFile;
  int rc;
  if (writesInPlace(path)) {
    temporary = path;
    rc = fileCreate(path, handle);
  } else {
    rc = createTemporary(path, temporary, handle);
  }
  if (rc != 0) return rc;
  uint32_t put = 0;
  rc = fileWrite(handle, bytes.data(), uint32_t(bytes.size()), put);
  if (rc == 0 && put != bytes.size()) rc = 29;  // a full disk writes short
  if (::close(handle) != 0 && rc == 0) {
    recordFileError(errno);  // a delayed write error (a full disk, a lost network file system)
    rc = 29;
  }
  const int committed = commitSaveTemporary(temporary, path, rc == 0);
  return rc != 0 ? rc : committed;
}

void deletePendingTemporaries() {
  for (int i = 0; i < kPendingSlots; ++i)
    if (gPendingUsed[i]) ::unlink(gPending[i]);
}

}  // namespace platform
