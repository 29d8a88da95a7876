// Which corpus files korvan opens and which it refuses, against the format a peer player
// (openmpt123 --info, "Type") finds in each: a file the peer takes for one of korvan's formats
// opens, any other file is refused. Skipped without the corpus or without openmpt123.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/readers.h"
#include "formats/recognize.h"
#include "platform/process.h"
#include "tests/engine/engine_fixture.h"

namespace {

namespace fs = std::filesystem;
const fs::path kCorpus = KORVAN_CORPUS;
constexpr int kShards = 8;

// Where korvan's verdict differs from the peer's on purpose.
struct Exception {
  const char* file;
  bool opens;
  const char* why;
};
const Exception kExceptions[] = {
    {"fallback/mod.loving_is_easy.pp", false, "packed by PowerPacker; the peer unpacks it"},
    {"fallback/the_new_beginning.pt36", false, "an IFF-wrapped MOD; the peer unwraps it"},
    {"fallback/super_ski_2_special.mod", false, "its name is \"SONG\", which is KVS's signature"},
    {"fallback/load_mod_no_null_terminator.mod", true,
     "a 6CHN signature; a signature MOD is read however short (the peer refuses it)"},
    // Damaged MED files (a pointer or a count leading outside the file): the peer plays what is
    // left, korvan says the file is corrupt.
    {"fallback/load_mmd0_invalid_block.med", false, "damaged"},
    {"fallback/load_mmd2_invalid_block.med", false, "damaged"},
    {"fallback/load_mmd2_invalid_blocklines.med", false, "damaged"},
    {"fallback/load_mmd2_invalid_blockptr.med", false, "damaged"},
    {"fallback/load_mmd2_invalid_instptr.med", false, "damaged"},
    {"fallback/load_mmd2_invalid_smplarr2.med", false, "damaged"},
    {"fallback/load_mmd3_invalid_mmdinfo.med", false, "damaged"},
    {"fallback/load_mmd3_truncated.med", false, "damaged"},
    // Damaged where korvan does not look (expansion data, an instrument count it clips): the
    // peer refuses them, korvan plays them.
    {"fallback/load_mmd2_invalid_expdata.med", true, "damage korvan does not read"},
    {"fallback/load_mmd2_invalid_expdata3.med", true, "damage korvan does not read"},
    {"fallback/load_mmd2_instrument_count.med", true, "damage korvan does not read"},
};

// The peer's "Type" line, e.g. "mod (ProTracker MOD (M.K.))"; empty when it knows no format.
std::string peerType(const fs::path& file) {
  std::string out;
  int exitCode = 0;
  platform::SpawnOptions options;
  options.output = &out;
  if (platform::spawnAndWait({"openmpt123", "--info", file.string()}, exitCode, options) != 0) return {};
  size_t at = out.find("\nType.......: ");
  if (at == std::string::npos) return {};
  at += 14;
  return out.substr(at, out.find('\n', at) - at);
}

bool korvanFormat(const std::string& type) {
  for (const char* prefix : {"mod ", "stk ", "s3m ", "stm ", "mtm ", "669 ", "okt ", "med (OctaMED (MMD"})
    if (type.rfind(prefix, 0) == 0) return true;
  return false;
}

bool peerAvailable() {
  int exitCode = 0;
  std::string out;
  platform::SpawnOptions options;
  options.output = &out;
  return platform::spawnAndWait({"openmpt123", "--version"}, exitCode, options) == 0 && exitCode == 0;
}

bool isKvsName(const fs::path& file) {
  std::string ext = file.extension().string();
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".kvs";
}

class Verdicts : public EngineTest, public testing::WithParamInterface<int> {};

TEST_P(Verdicts, EachFileOpensWhenThePeerFindsAFormatKorvanReads) {
  if (!fs::exists(kCorpus)) GTEST_SKIP() << "no corpus";
  if (!peerAvailable()) GTEST_SKIP() << "no openmpt123";
  std::vector<fs::path> files;
  for (const char* folder : {"mod", "s3m", "stm", "mtm", "669", "okt", "med", "fallback"})
    if (fs::exists(kCorpus / folder))
      for (const auto& entry : fs::directory_iterator(kCorpus / folder))
        // KVS files are korvan's own, which the peer cannot know.
        if (entry.is_regular_file() && !isKvsName(entry.path())) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  int checked = 0;
  for (size_t i = GetParam(); i < files.size(); i += kShards) {
    const fs::path& file = files[i];
    const std::string name = file.parent_path().filename().string() + "/" + file.filename().string();
    const std::string type = peerType(file);
    bool want = korvanFormat(type);
    for (const Exception& e : kExceptions)
      if (name == e.file) want = e.opens;
    int rc = loadModuleFile(file.string());
    EXPECT_EQ(rc == 0, want) << name << ": the peer says \"" << type << "\", korvan gives " << rc
                             << " " << moduleRefusalText();
    // Refusals of foreign files say why.
    if (rc == kReadForeign || rc == kReadNotModule) {
      EXPECT_NE(moduleRefusalText().find("korvan reads MOD, S3M"), std::string::npos) << name;
    }
    clearSong();
    ++checked;
  }
  EXPECT_GT(checked, 0);
}
INSTANTIATE_TEST_SUITE_P(Shards, Verdicts, testing::Range(0, kShards));

}  // namespace
