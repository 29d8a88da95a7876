#pragma once
// Child programs: started from an argument vector (never through a shell) and waited for, as
// DOS's spawn-and-wait did.
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

struct SpawnOptions {
  // When set, the child's standard output and error are collected here instead of reaching the
  // terminal (what went to the second text page on DOS).
  std::string* output = nullptr;
  // The child talks to the user on the program's terminal (a command shell): Ctrl-C and
  // Ctrl-Backslash belong to it, so the program ignores SIGINT and SIGQUIT while it waits, and
  // the child starts with their default handling.
  bool interactive = false;
};

// The most output kept from one child: the end of it, where a failing program says why.
inline constexpr size_t kMaxChildOutput = 256 * 1024;

// Runs argv[0] (looked up in PATH when it holds no "/") with the arguments argv and waits for
// it. Returns 0 and the child's exit code, or a DOS error code when it could not be started:
// 2 program not found, 5 access denied, 8 not enough memory, 11 not a program, 31 other.
// A child ended by a signal gives exit code 128 + the signal number.
int spawnAndWait(const std::vector<std::string>& argv, int& exitCode, const SpawnOptions& options = {});

}  // namespace platform
