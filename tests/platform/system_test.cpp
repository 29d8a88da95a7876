/*
 * Runs the platform layer's file search, directory changes, child processes and data file lookup
 * against real files and programs. Tests that need files make a temporary folder, fill it, call
 * the platform functions on it and compare names, result codes and output. The codes are plain
 * numbers here: 0 is success, 2 a program not found, 3 a missing folder, 5 a file that cannot be
 * run, 18 no further match. The current directory belongs to the whole process, so a test that
 * changes it reads it first and puts it back at the end.
 */
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace {

// Owns one folder under /tmp for the length of a test. The path stays empty when the folder could
// not be made, and the destructor then removes nothing.
class TempDir {
 public:
  TempDir() {
    // A writable array, because mkdtemp puts the final name over the X characters in place.
    char pattern[] = "/tmp/korvan-system-XXXXXX";
    const char* d = mkdtemp(pattern);
    path = d ? d : "";
  }
  ~TempDir() {
    std::string cmd = "rm -rf '" + path + "'";
    if (!path.empty() && std::system(cmd.c_str()) != 0) ADD_FAILURE();
  }
  void file(const std::string& name, const std::string& text) { std::ofstream(path + "/" + name) << text; }
  std::string path;
};

// Gives the matches in the order the search yields them, and the code of findFirst through first,
// so a caller can tell a missing folder (3) from no match (18). FindData carries the search from
// one call to the next.
std::vector<std::string> findAll(const std::string& pattern, uint8_t attributes, int& first) {
  std::vector<std::string> names;
  platform::FindData f;
  first = platform::findFirst(pattern, attributes, f);
  for (int rc = first; rc == 0; rc = platform::findNext(f)) names.push_back(f.name);
  return names;
}

// A file in memory (memfd files live where tmpfs files do) skips the writeback hints a render
// gives a disk; a pipe and a closed handle are no such file.
TEST(FileInMemory, MemoryFilesOnlyAreInMemory) {
  const int memory = memfd_create("korvan-test", MFD_CLOEXEC);
  ASSERT_GE(memory, 0);
  EXPECT_TRUE(platform::fileInMemory(memory));
  close(memory);
  // This comes before pipe(), which could be given the same descriptor number again and make it an
  // open one.
  EXPECT_FALSE(platform::fileInMemory(memory));
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  EXPECT_FALSE(platform::fileInMemory(pipeEnds[1]));
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

TEST(FindFiles, PatternsAttributesAndOrder) {
  TempDir t;
  t.file("Song.KVS", "12345");
  t.file("tune.mod", "");
  t.file("README", "");
  t.file(".hidden", "");
  ASSERT_EQ(mkdir((t.path + "/sub").c_str(), 0755), 0);
  using V = std::vector<std::string>;
  struct Case {
    std::string pattern;
    uint8_t attributes;
    V names;
    int rc;
  } cases[] = {
      {"*.*", 0, {"README", "Song.KVS", "tune.mod"}, 0},
      {"*.kvs", 0, {"Song.KVS"}, 0},
      {"T?NE.MOD", 0, {"tune.mod"}, 0},
      {"README.*", 0, {"README"}, 0},  // a name without an extension matches NAME.*
      {"*.*", platform::kAttrDirectory, {".", "..", "README", "Song.KVS", "sub", "tune.mod"}, 0},
      {"*", platform::kAttrHidden, {".hidden", "README", "Song.KVS", "tune.mod"}, 0},
      {"*.xm", platform::kAttrDirectory, {}, 18},
  };
  // The files were made in another order than the names listed, so the comparison covers order
  // too. The attribute adds directories or hidden files to the plain ones and does not filter
  // those out.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    int rc = -1;
    EXPECT_EQ(findAll(t.path + "/" + c.pattern, c.attributes, rc), c.names);
    EXPECT_EQ(rc, c.rc);
  }
  int rc = -1;
  EXPECT_TRUE(findAll(t.path + "/nowhere/*.*", 0, rc).empty());
  EXPECT_EQ(rc, 3);

  platform::FindData f;
  ASSERT_EQ(platform::findFirst(t.path + "/*.KVS", 0, f), 0);
  EXPECT_EQ(f.size, 5u);
  EXPECT_EQ(f.attribute, 0);
  ASSERT_EQ(platform::findFirst(t.path + "/S*", platform::kAttrDirectory, f), 0);
  EXPECT_EQ(f.name, "Song.KVS");
  ASSERT_EQ(platform::findNext(f), 0);
  EXPECT_EQ(f.name, "sub");
  EXPECT_EQ(f.attribute, platform::kAttrDirectory);
  EXPECT_EQ(platform::findNext(f), 18);
  // A finished search keeps answering 18 when asked again.
  EXPECT_EQ(platform::findNext(f), 18);
}

TEST(FindFiles, WildcardMatching) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.MOD", "a.mod", true},     {"*.MOD", "a.mod.bak", false}, {"*a*b", "xaxxb", true},
      {"*a*b", "xaxxbc", false},    {"??", "ab", true},            {"??", "abc", false},
      {"*.*", "noext", true},       {"a*", "", false},             {"*", "", true},
  };
  // A pattern has to cover the whole name: in "*a*b" the stars take "x" and "xx" of "xaxxb", but
  // the "c" of "xaxxbc" is left over.
  for (const Case& c : cases) EXPECT_EQ(platform::matchPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(CurrentDirectory, ChangeAndRead) {
  TempDir t;
  ASSERT_EQ(mkdir((t.path + "/Songs").c_str(), 0755), 0);
  std::string before = platform::currentDirectory();
  char real[PATH_MAX];
  // The temporary folder may be reached through a link, so the expected directory is the resolved
  // path.
  ASSERT_NE(realpath(t.path.c_str(), real), nullptr);
  ASSERT_EQ(platform::changeDirectory(t.path), 0);
  EXPECT_EQ(platform::currentDirectory(), real);
  EXPECT_EQ(platform::changeDirectory("SONGS"), 0);  // found whatever the case
  EXPECT_EQ(platform::currentDirectory(), std::string(real) + "/Songs");
  EXPECT_EQ(platform::changeDirectory("missing"), 3);
  EXPECT_EQ(platform::currentDirectory(), std::string(real) + "/Songs");
  ASSERT_EQ(platform::changeDirectory("/"), 0);
  EXPECT_EQ(platform::currentDirectory(), "/");
  ASSERT_EQ(platform::changeDirectory(before), 0);
}

TEST(SpawnAndWait, ExitCodesAndStartFailures) {
  TempDir t;
  // A file written through a stream gets no execute permission, which gives code 5 below.
  t.file("notexec", "#!/bin/sh\nexit 0\n");
  struct Case {
    std::vector<std::string> argv;
    int rc, exitCode;
  } cases[] = {
      {{"true"}, 0, 0},
      {{"false"}, 0, 1},
      {{"sh", "-c", "exit 42"}, 0, 42},
      {{"sh", "-c", "kill -9 $$"}, 0, 128 + 9},
      {{"no-such-program-korvan"}, 2, 0},
      {{t.path + "/missing"}, 2, 0},
      {{t.path + "/notexec"}, 5, 0},
      {{}, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv.empty() ? "(none)" : c.argv.back());
    // Starts at -1 so that the 0 expected after a failed start must have been written by the call.
    // A child killed by signal 9 reports 128 + 9 = 137.
    int exitCode = -1;
    EXPECT_EQ(platform::spawnAndWait(c.argv, exitCode), c.rc);
    EXPECT_EQ(exitCode, c.exitCode);
  }
}

// Arguments reach the child exactly as given: nothing is interpreted by a shell.
TEST(SpawnAndWait, ArgumentVectorAndCapturedOutput) {
  std::string out;
  platform::SpawnOptions options;
  options.output = &out;
  int exitCode = -1;
  // printf repeats its format for each argument, so three arguments give three bars and show where
  // each one ended.
  ASSERT_EQ(platform::spawnAndWait({"printf", "%s|", "a b", "$(echo x); *", "'q'"}, exitCode, options), 0);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(out, "a b|$(echo x); *|'q'|");
  ASSERT_EQ(platform::spawnAndWait({"sh", "-c", "echo err >&2; exit 3"}, exitCode, options), 0);
  EXPECT_EQ(exitCode, 3);
  // Error output is captured as well, and the text of the earlier run is replaced, not added to.
  EXPECT_EQ(out, "err\n");
}

TEST(DataFiles, CurrentDirectoryFirstThenBesideTheProgram) {
  TempDir t;
  std::string before = platform::currentDirectory();
  ASSERT_EQ(platform::changeDirectory(t.path), 0);
  // The driver files lie beside the programs in the build.
  std::string beside = platform::findDataFile("speaker.drv");
  EXPECT_EQ(beside, platform::executableDirectory() + "/speaker.drv");
  EXPECT_EQ(platform::findDataFile("SPEAKER.DRV"), beside);
  t.file("speaker.drv", "mine");
  // The copy in the current directory now wins, and the name comes back without a folder.
  EXPECT_EQ(platform::findDataFile("speaker.drv"), "speaker.drv");
  EXPECT_EQ(platform::findDataFile("nothing.drv"), "nothing.drv");
  // A name with a folder comes back unchanged, although that folder does not exist and a
  // speaker.drv lies beside the program.
  EXPECT_EQ(platform::findDataFile("./sub/speaker.drv"), "./sub/speaker.drv");
  ASSERT_EQ(platform::changeDirectory(before), 0);
}

}  // namespace
