/*
 * Gives each test a directory of its own, runs a program in it and hands back its exit code and
 * output. A test writes its input with writeFile, calls runTool, which builds the path and passes
 * it to run, and then looks at the results with readFile and exists. The put and get helpers write
 * and read the numbers in those files byte by byte, so they do not depend on the byte order of the
 * machine.
 */
#pragma once
// Running the command-line tools as child processes in a temporary directory, for the tests of
// tools/lyzconv and tools/samples.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tooltest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Owns a new directory and deletes it with all its contents at the end of its scope. Copying is
// ruled out because two owners would delete the same directory.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "korvan-tools-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, hence the writable data(). If it fails, path_
    // stays empty and the destructor has nothing to remove.
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    // The overload with an error code does not throw for file system errors, which matters in a
    // destructor.
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

struct RunResult {
  // Stays -1 if the program could not be started or was ended by a signal.
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

// Runs `args` (args[0] is looked up along PATH unless it holds a "/") in the directory `cwd`.
inline RunResult run(const std::vector<std::string>& args, const fs::path& cwd) {
  RunResult r;
  // Output goes to a file and not a pipe, so the child cannot block on a full pipe while the
  // parent sits in waitpid.
  std::string outPath = (cwd / ".tool-output").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child in this order, so the test's own working directory does not
  // change. Descriptor 2 has to be copied after 1 is opened, or errors would go to the old output.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  // The pointers borrow from args, which outlives the call. The list must end with a null pointer.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return r;
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  std::ifstream in(outPath, std::ios::binary);
  r.output.assign(std::istreambuf_iterator<char>(in), {});
  std::error_code ec;
  // Removes the capture file so that it does not stay among the files of the test.
  fs::remove(outPath, ec);
  return r;
}

// KORVAN_BIN_DIR has to be a string literal defined by the build. The "/" in the result keeps run
// from searching PATH.
inline std::string tool(const std::string& name) { return std::string(KORVAN_BIN_DIR) + "/" + name; }

inline RunResult runTool(const std::string& name, const std::vector<std::string>& args, const fs::path& cwd) {
  std::vector<std::string> all{tool(name)};
  all.insert(all.end(), args.begin(), args.end());
  return run(all, cwd);
}

// Checks each directory of PATH in turn for a file that may be executed. Empty entries are
// skipped, and an unset PATH falls back to two usual directories.
inline bool haveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && ::access((fs::path(dir) / name).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

// Replaces an existing file. The directory has to exist already.
inline void writeFile(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A missing file gives empty bytes, just as an empty file does; use exists to tell them apart.
inline Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline bool exists(const std::string& path) { return fs::exists(path); }

// Little builders for fixtures.
inline void put8(Bytes& b, unsigned v) { b.push_back(static_cast<uint8_t>(v)); }
// Keeps the low 16 bits and drops the rest: 0x12345 is stored as 45 23.
inline void put16le(Bytes& b, unsigned v) {
  put8(b, v & 0xFF);
  put8(b, (v >> 8) & 0xFF);
}
inline void put24le(Bytes& b, unsigned v) {
  put16le(b, v & 0xFFFF);
  put8(b, (v >> 16) & 0xFF);
}
inline void put32le(Bytes& b, uint32_t v) {
  put16le(b, v & 0xFFFF);
  put16le(b, v >> 16);
}
inline void put16be(Bytes& b, unsigned v) {
  put8(b, (v >> 8) & 0xFF);
  put8(b, v & 0xFF);
}
inline void put32be(Bytes& b, uint32_t v) {
  put16be(b, v >> 16);
  put16be(b, v & 0xFFFF);
}
inline void putText(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
inline void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// at() throws when the index is past the end, so output that is too short fails the test instead
// of reading stray memory.
inline uint16_t get16le(const Bytes& b, size_t at) { return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8); }
inline uint32_t get32le(const Bytes& b, size_t at) {
  // The upper half is made unsigned before the shift, since shifting a promoted int could reach
  // the sign bit.
  return get16le(b, at) | static_cast<uint32_t>(get16le(b, at + 2)) << 16;
}
inline uint16_t get16be(const Bytes& b, size_t at) { return static_cast<uint16_t>(b.at(at) << 8 | b.at(at + 1)); }

}  // namespace tooltest
