// Module and INI files that are cut short, or that change while they are read: Open reports the
// file as corrupt (or reads what is there) and never crashes, and the song model stays sound.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "config/options.h"
#include "engine/model/flat_heap.h"
#include "engine/model/song.h"
#include "formats/recognize.h"
#include "shell/commands.h"
#include "engine/model/song_invariants.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CutShortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvan-cut-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("KORVAN_XMS_KB", "65536", 1);
    heapShutdown();
    ASSERT_EQ(heapInit(), kHeapOk);
  }
  void TearDown() override {
    clearSong();
    heapShutdown();
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

std::vector<fs::path> wellFormedModules() {
  std::vector<fs::path> files;
  const fs::path corpus = KORVAN_CORPUS;
  for (const char* format : {"mod", "s3m", "stm", "mtm", "669", "okt", "med"})
    if (fs::is_directory(corpus / format))
      for (const auto& e : fs::directory_iterator(corpus / format)) files.push_back(e.path());
  return files;
}

// Every well-formed module cut at twelve places: each open either reads what is there or says
// "File is corrupt" (or another Open message), and leaves a sound song or an empty one.
TEST_F(CutShortTest, ModulesCutShortAreReadOrRefusedNeverCrash) {
  const std::vector<fs::path> files = wellFormedModules();
  if (files.empty()) GTEST_SKIP() << "no corpus at " << KORVAN_CORPUS;
  int refused = 0, read = 0;
  for (const fs::path& file : files) {
    const std::string bytes = readAll(file);
    const size_t n = bytes.size();
    for (size_t cut : {size_t(0), size_t(1), size_t(4), size_t(20), size_t(48), size_t(100), size_t(600), size_t(1084),
                       n / 4, n / 2, n * 3 / 4, n ? n - 1 : 0}) {
      if (cut >= n) continue;
      SCOPED_TRACE(file.string() + " cut at " + std::to_string(cut));
      const fs::path shortFile = dir_ / file.filename();
      std::ofstream(shortFile, std::ios::binary).write(bytes.data(), std::streamsize(cut));
      int rc = loadModuleFile(shortFile.string());
      ASSERT_EQ(invariants::songInvariantFault(), "");
      if (rc == 0) {
        ++read;
      } else {
        ++refused;
        EXPECT_EQ(song.trackCount, 0) << "a refused file leaves an empty song";
        if (rc == 2) {
          EXPECT_EQ(openErrorText(rc, shortFile.string()), "File is corrupt");
        }
      }
      clearSong();
    }
  }
  std::printf("cut-short modules: %d refused, %d read as far as they go\n", refused, read);
  EXPECT_GT(refused, 0);
}

// A module rewritten while it is read (cut short and put back, again and again, under the open
// file): every open ends with a sound song or an empty one.
TEST_F(CutShortTest, ModulesChangingWhileReadNeverCrash) {
  const std::vector<fs::path> files = wellFormedModules();
  if (files.empty()) GTEST_SKIP() << "no corpus at " << KORVAN_CORPUS;
  for (size_t i = 0; i < files.size(); i += 4) {
    SCOPED_TRACE(files[i].string());
    const std::string bytes = readAll(files[i]);
    const fs::path path = dir_ / "changing.mod";
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    std::atomic<bool> stop{false};
    std::thread writer([&] {
      int fd = ::open(path.c_str(), O_WRONLY);
      for (size_t round = 0; fd >= 0 && !stop.load(); ++round) {
        // Cut at a moving place, then the whole file back with some bytes turned over.
        if (::ftruncate(fd, off_t(bytes.size() * (round % 7) / 7)) != 0) break;
        std::string changed = bytes;
        for (size_t k = round % 13; k < changed.size(); k += 97) changed[k] = char(~changed[k]);
        if (::pwrite(fd, changed.data(), changed.size(), 0) < 0) break;
      }
      if (fd >= 0) ::close(fd);
    });
    for (int round = 0; round < 20; ++round) {
      loadModuleFile(path.string());
      ASSERT_EQ(invariants::songInvariantFault(), "");
      clearSong();
    }
    stop = true;
    writer.join();
  }
}

// KORVAN.INI cut short at every byte: the options read are the file's as far as it goes and the
// defaults for the rest, never a crash.
TEST_F(CutShortTest, OptionsFileCutShortGivesDefaultsForTheRest) {
  const fs::path ini = dir_ / "KORVAN.INI";
  config::options = config::defaultOptions(config::OptionsProgram::tracker);
  config::options.Boost = 100;
  config::options.Samplerate = 44100;
  ASSERT_EQ(config::saveOptions(config::OptionsProgram::tracker, ini.c_str()), 0);
  const std::string full = readAll(ini);
  ASSERT_GT(full.size(), 100u);
  const size_t boostLine = full.find("Boost=100");
  ASSERT_NE(boostLine, std::string::npos);
  for (size_t cut = 0; cut < full.size(); ++cut) {
    std::ofstream(ini, std::ios::binary | std::ios::trunc).write(full.data(), std::streamsize(cut));
    config::Options read = config::defaultOptions(config::OptionsProgram::tracker);
    config::loadOptions(read, config::OptionsProgram::tracker, ini.c_str());
    // A value cut in the middle is what the file says; a line that is all there is read whole.
    EXPECT_GE(read.Boost, 4) << cut;
    EXPECT_LE(read.Boost, 256) << cut;
    if (cut > boostLine + 9) {
      EXPECT_EQ(read.Boost, 100) << cut;
    }
  }
}

}  // namespace
