/*
 * Runs one child program to its end and translates the outcome into a DOS error code or an exit
 * code. Pipe and signal settings are prepared before the spawn; afterwards captured output is read
 * to its end, and only then is the child waited for. That order matters, since a child blocked on
 * a full pipe would never exit.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

extern char** environ;

namespace platform {

namespace {

int dosSpawnError(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return 2;
    case EACCES:
    case EPERM: return 5;
    case ENOMEM:
    case EAGAIN: return 8;
    case ENOEXEC: return 11;
    default: return 31;
  }
}

}  // namespace

int spawnAndWait(const std::vector<std::string>& argv, int& exitCode, const SpawnOptions& options) {
  exitCode = 0;
  if (argv.empty() || argv[0].empty()) return 2;
  // The pointers refer to argv's own strings, which must stay unchanged until the spawn; the list
  // ends with a null pointer.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int pipeFd[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.output) {
    options.output->clear();
    // Close-on-exec keeps the pipe's original descriptors out of the child; the copies made by
    // dup2 stay open.
    if (::pipe2(pipeFd, O_CLOEXEC) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      return 8;
    }
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  struct sigaction ignore {}, oldInt {}, oldQuit {};
  if (options.interactive) {
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    // Ignored signals stay ignored across exec, so the child needs an explicit reset to the
    // default.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &oldInt);
    ::sigaction(SIGQUIT, &ignore, &oldQuit);
  }
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  auto restoreSignals = [&]() {
    if (!options.interactive) return;
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
  };
  // The parent's write end must be closed first, or read would never report the end of the output.
  if (options.output) {
    ::close(pipeFd[1]);
    if (rc == 0) {
      char buf[4096];
      for (;;) {
        ssize_t n = ::read(pipeFd[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        options.output->append(buf, size_t(n));
        // Drops the oldest bytes after each read, so at most kMaxChildOutput remain.
        if (options.output->size() > kMaxChildOutput)
          options.output->erase(0, options.output->size() - kMaxChildOutput);
      }
    }
    ::close(pipeFd[0]);
  }
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (rc != 0) {
    restoreSignals();
    return dosSpawnError(rc);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      restoreSignals();
      return 31;
    }
  }
  restoreSignals();
  // A child killed by signal 9 gives 137.
  if (WIFEXITED(status))
    exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    exitCode = 128 + WTERMSIG(status);
  return 0;
}

}  // namespace platform
