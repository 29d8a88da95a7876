// Saves that fail: a full disk (a small tmpfs in a mount namespace of the test's own), a
// read-only directory and a directory that vanished after the song was opened from it. Every
// save of the program (Save of KVS and S3M songs, block files, the options, the instrument
// library, instrument samples, renders) gets its message or its error code, leaves the previous
// file as it was and leaves no temporary file behind; the song stays marked unsaved. And saves
// that work: each keeps the mode, owner and group of the file it replaces, writes the file a
// symbolic link points to, and removes the temporaries a killed save of the same file left.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "config/options.h"
#include "editors/block.h"
#include "editors/block_file.h"
#include "editors/editor_state.h"
#include "engine/model/effect_numbers.h"
#include "engine/model/song.h"
#include "instruments/instrument_library.h"
#include "formats/readers.h"
#include "shell/commands.h"
#include "shell/file_commands.h"
#include "tests/save_temporaries.h"
#include "tests/shell/mount_namespace.h"
#include "tests/ui/ui_test_support.h"

using namespace uitest;
namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A mount namespace of this process's own, so that the tmpfs goes with it; without the right to
// mount, a user namespace that keeps our identity gives it. False when neither can be had.
bool ownMountNamespace() {
  static int state = -1;
  if (state >= 0) return state == 1;
  state = 0;
  if (!testns::enterOwnMountNamespace()) return false;
  state = 1;
  return true;
}

// While it lives, the thread's effective capabilities lack the two that let root write where the
// permissions forbid it, so that a read-only directory is read-only for root too.
class WithoutDacOverride {
 public:
  WithoutDacOverride() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    active_ = ::syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~WithoutDacOverride() {
    if (active_) ::syscall(SYS_capset, &header_, saved_);
  }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};

// Four channels, a note and an instrument with a sample: something for every save to write.
bool makeSong() {
  if (newSong(4) != kSongOk) return false;
  setCell(0, 0, 49, 1, 65, 12, 0x40);
  if (allocateInstrumentSample(1, 3000) != kSongOk) return false;
  std::strcpy(instrumentSlot(1).name, "bass");
  countInstruments();
  return true;
}

enum class Fault { fullDisk, readOnly, vanished };
const char* faultName(Fault f) { return f == Fault::fullDisk ? "full disk" : f == Fault::readOnly ? "read-only" : "vanished"; }

// One way the program saves: the file it writes in `dir`, and the save itself, which returns the
// error code or, for the commands that tell the user, the message they showed.
struct Saver {
  const char* name;
  const char* file;
  bool marksSong;  // a song save: songModified must stay set
  bool makesFolder; // saves into a folder of its own, which it makes when it is missing
  std::function<std::string(const std::string& path)> save;
};

class SaveFaultTest : public Headless {
 protected:
  void SetUp() override {
    Headless::SetUp();
    char pattern[] = "/tmp/korvan-faults-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    setenv("KORVAN_XMS_KB", "16384", 1);
    heapShutdown();
    ASSERT_EQ(heapInit(), kHeapOk);
    ASSERT_TRUE(makeSong());
    config::options = config::defaultOptions(config::OptionsProgram::tracker);
  }
  void TearDown() override {
    if (mounted_) ::umount2(full_.c_str(), MNT_DETACH);
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(root_, ec))
      if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
    clearSong();
    heapShutdown();
    songModified = false;
    songFileName.clear();
    Headless::TearDown();
  }

  // `dir` made and a tmpfs of `size` ("size=56k") mounted on it, which the test's tear-down
  // takes away again; false (and a line saying what is left out) when none can be mounted.
  bool mountSmallDisk(const fs::path& dir, const char* size) {
    fs::create_directory(dir);
    if (!ownMountNamespace() || ::mount("small", dir.c_str(), "tmpfs", 0, size) != 0) {
      std::printf("no tmpfs can be mounted here: the render on a full disk is left out\n");
      return false;
    }
    full_ = dir;
    mounted_ = true;
    return true;
  }
  void unmountSmallDisk() {
    ::umount2(full_.c_str(), MNT_DETACH);
    mounted_ = false;
  }
  // korvan --render with `args`; its exit code, with what it said in `said`.
  static int render(std::vector<std::string> args, std::string& said) {
    args.insert(args.begin(), {"korvan", "--render"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    testing::internal::CaptureStderr();
    const int rc = runRenderCommand(int(argv.size()), argv.data());
    said = testing::internal::GetCapturedStderr();
    return rc;
  }

  // The directory for a fault, with `file` in it holding `old` (not for a vanished directory).
  bool prepare(Fault fault, const std::string& file, const std::string& old, fs::path& dir) {
    dir = root_ / faultName(fault);
    fs::create_directory(dir);
    if (fault == Fault::fullDisk) {
      if (!ownMountNamespace() || ::mount("full", dir.c_str(), "tmpfs", 0, "size=64k") != 0) return false;
      full_ = dir;
      mounted_ = true;
    }
    if (fault != Fault::vanished) std::ofstream(dir / file, std::ios::binary) << old;
    if (fault == Fault::fullDisk) {
      // Filled to the last byte: the next write gets "No space left on device".
      std::ofstream filler(dir / "filler", std::ios::binary);
      std::string block(4096, 'x');
      while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
      }
    }
    if (fault == Fault::readOnly) fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    if (fault == Fault::vanished) fs::remove_all(dir);
    return true;
  }

  fs::path root_, full_;
  bool mounted_ = false;
};

// Presses Enter on the message box the next wait shows and keeps its text.
void answerMessage(std::string& text) {
  then([&text] {
    for (int y = 0; y < platform::screenRows(); ++y) text += textAt(0, y, platform::screenColumns()) + "\n";
    key(platform::key::kEnter);
  });
}

std::string songSave(const std::string& path) {
  songFileName = path;
  songModified = true;
  std::string shown;
  answerMessage(shown);
  saveSongCommand();
  return shown.find("Can't save") != std::string::npos ? "message" : "no message";
}

std::vector<Saver> savers() {
  return {
      {"song as KVS", "TUNE.KVS", true, false, songSave},
      {"song as S3M", "TUNE.S3M", true, false, songSave},
      {"block file", "PART.BLK", false, false,
       [](const std::string& path) {
         EditorState state;
         state.row = 0;
         quickMarkBlock(state);
         int error = 0;
         int rc = saveBlockFile(state, path, error);
         return rc == kBlockFileCantSave && !blockFileMessage(rc, path, error).empty() ? "message" : "rc " + std::to_string(rc);
       }},
      {"options", "KORVAN.INI", false, false,
       [](const std::string& path) {
         int rc = config::saveOptions(config::OptionsProgram::tracker, path.c_str());
         return rc != 0 ? std::string("message") : "rc 0";
       }},
      {"instrument library", "INSTLIB.INI", false, true,
       [](const std::string& path) {
         InstrumentLibrary library(path.c_str());
         library.profile().setString("Drums", "kick.nti", "Kick");
         std::string shown;
         if (fs::is_directory(fs::path(path).parent_path())) answerMessage(shown);
         int rc = library.save();
         return rc != 0 && shown.find("Can't write") != std::string::npos ? std::string("message") : "rc " + std::to_string(rc);
       }},
      {"instrument sample", "BASS.NTI", false, false,
       [](const std::string& path) { return saveInstrumentSample(1, path) != 0 ? std::string("message") : "rc 0"; }},
      // Last: the render loads its module in place of the song, which is then made again.
      {"render", "MIX.WAV", false, false,
       [](const std::string& path) {
         const std::string module = (fs::path(path).parent_path().parent_path() / "render.kvs").string();
         if (writeKvs(module) != 0) return std::string("no module");
         std::string args[] = {"korvan", "--render", path, "--seconds", "0.1", module};
         char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), args[5].data()};
         testing::internal::CaptureStderr();
         const int rc = runRenderCommand(6, argv);
         const std::string said = testing::internal::GetCapturedStderr();
         makeSong();
         return rc != 0 && said.find("Can't save") != std::string::npos ? std::string("message") : "rc " + std::to_string(rc);
       }},
  };
}

TEST_F(SaveFaultTest, EverySaveFailsCleanlyAndKeepsTheOldFile) {
  const std::string old = "the previous file, which must survive";
  for (Fault fault : {Fault::fullDisk, Fault::readOnly, Fault::vanished}) {
    for (const Saver& s : savers()) {
      SCOPED_TRACE(std::string(faultName(fault)) + ", " + s.name);
      fs::path dir;
      if (!prepare(fault, s.file, old, dir)) {
        std::printf("no tmpfs can be mounted here: the full-disk cases are left out\n");
        break;
      }
      std::string outcome;
      {
        WithoutDacOverride guard;
        outcome = s.save((dir / s.file).string());
      }
      // A save that makes its own folder makes a vanished one again and saves there.
      const bool remade = fault == Fault::vanished && s.makesFolder;
      EXPECT_EQ(outcome, remade ? "rc 0" : "message");
      if (s.marksSong) {
        EXPECT_TRUE(songModified);
      }
      if (remade) {
        EXPECT_TRUE(fs::exists(dir / s.file));
      } else if (fault != Fault::vanished) {
        EXPECT_EQ(readAll(dir / s.file), old);
        // Nothing left beside it: the temporary file went with the failure.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
          if (e.path().filename() != s.file && e.path().filename() != "filler") names.push_back(e.path().filename());
        EXPECT_TRUE(names.empty()) << names.front();
      } else {
        EXPECT_FALSE(fs::exists(dir));
      }
      if (mounted_) {
        ::umount2(full_.c_str(), MNT_DETACH);
        mounted_ = false;
      }
      fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
      std::error_code ec;
      fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
      fs::remove_all(dir, ec);
    }
  }
}

// Replacing a file keeps what it was: its mode stays and keeps its owner and
// group, a link stays a link to the file that was saved, and of the temporaries earlier saves of
// the file left only those of a process still running stay.
TEST_F(SaveFaultTest, EverySaveKeepsTheFilesModeOwnerAndLinks) {
  const bool root = ::geteuid() == 0;
  const std::string old = "the previous file";
  for (const Saver& s : savers()) {
    SCOPED_TRACE(s.name);
    const fs::path dir = root_ / "identity", real = dir / "real";
    fs::create_directories(real);
    const fs::path target = real / s.file, link = dir / s.file;
    std::ofstream(target, std::ios::binary) << old;
    fs::create_symlink(fs::path("real") / s.file, link);
    ::chmod(target.c_str(), 0640);
    // As root, a file of someone else's: it must stay theirs.
    if (root) {
      ASSERT_EQ(::chown(target.c_str(), 1234, 5678), 0);
    }
    const std::string stale = "." + std::string(s.file) + ".korvan-2147483647-AbCdEf";
    const std::string running = "." + std::string(s.file) + ".korvan-1-AbCdEf";
    for (const std::string& name : {stale, running}) std::ofstream(real / name) << "half a save";
    ::chmod((real / stale).c_str(), 0666);

    const std::string outcome = s.save(link.string());
    EXPECT_TRUE(outcome == "rc 0" || outcome == "no message") << outcome;
    uitest::gScript.clear();  // a save that works shows no message to answer

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_NE(readAll(target), old);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
      EXPECT_EQ(st.st_uid, 1234u);
      EXPECT_EQ(st.st_gid, 5678u);
    }
    EXPECT_EQ(saveTemporaries(real), std::vector<std::string>{running});
    EXPECT_TRUE(saveTemporaries(dir).empty());
    fs::remove_all(dir);
  }
}

// A render that runs out of disk half-way through its stems: the files it wrote before are gone
// again, a stem that was there before is as it was, and the reason is the system's, for FLAC
// as for WAVE.
TEST_F(SaveFaultTest, ARenderThatFailsLeavesNothing) {
  const std::string module = (root_ / "render.kvs").string();
  ASSERT_EQ(writeKvs(module), 0);
  // Room for the mix and one stem of the four: a WAVE file of the song takes 6 pages of 4 KB, a
  // FLAC file of it one.
  const std::pair<const char*, const char*> cases[] = {{"wav", "size=56k"}, {"flac", "size=12k"}};
  for (const auto& [extension, size] : cases) {
    SCOPED_TRACE(extension);
    const fs::path dir = root_ / "stems";
    if (!mountSmallDisk(dir, size)) return;
    const std::string oldStem = "a stem from before";
    std::ofstream(dir / (std::string("channel04.") + extension)) << oldStem;
    std::string said;
    const int rc = render({(dir / (std::string("mix.") + extension)).string(), "--seconds", "0.5", "--stems",
                           dir.string(), module},
                          said);
    makeSong();
    EXPECT_EQ(rc, 1);
    EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{std::string("channel04.") + extension});
    EXPECT_TRUE(readAll(dir / (std::string("channel04.") + extension)) == oldStem);
    unmountSmallDisk();
  }
}

// A render of hours of song into a tmpfs with room for a few pieces of it: the write that finds
// the disk full stops the mixing there (a render that went on would mix for hours), with the
// system's reason, no file and no temporary left, and no writer thread still running.
TEST_F(SaveFaultTest, ARenderThatFillsTheDiskStopsThere) {
  // 255 entries of a pattern at speed 31 and 13 ticks a second: about eleven hours of song.
  setCell(0, 0, 49, 1, 65, kFxSpeed, 31 * 256 + 13);
  for (int e = 1; e < 255; ++e) ASSERT_EQ(insertSequenceEntry(e), 0);
  const std::string module = (root_ / "long.kvs").string();
  ASSERT_EQ(writeKvs(module), 0);
  auto threads = [] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/task")) ++n;
    return n;
  };
  // A joined thread may stay listed for a moment after the join returns: a count above is looked
  // at again (many times, never for ever).
  auto threadsAfterJoin = [&threads](std::size_t expected) {
    std::size_t n = threads();
    for (int i = 0; i < 100000 && n > expected; ++i) {
      std::this_thread::yield();
      n = threads();
    }
    return n;
  };
  const std::size_t before = threads();
  // The WAVE file fills a megabyte in four pieces; the FLAC file, of a tone that packs well, in
  // some minutes of song, so that its disk is smaller.
  const std::pair<const char*, const char*> cases[] = {{"mix.wav", "size=1m"}, {"mix.flac", "size=32k"}};
  for (const auto& [name, size] : cases) {
    SCOPED_TRACE(name);
    const fs::path dir = root_ / "small";
    if (!mountSmallDisk(dir, size)) return;
    std::string said;
    const int rc = render({(dir / name).string(), "--seconds", "86400", module}, said);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_EQ(threadsAfterJoin(before), before);
    unmountSmallDisk();
  }
  makeSong();
}

}  // namespace
