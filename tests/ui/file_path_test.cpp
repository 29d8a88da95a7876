#include "ui/file_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class FilePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/korvan_fp_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root = templ;
    fs::create_directories(root + "/SUB/deeper");
    fs::create_directories(root + "/.hidden");
    touch("/TUNE.MOD");
    touch("/other.mod");
    touch("/song.kvs");
    touch("/README");
    touch("/.secret.mod");
    touch("/SUB/inner.kvs");
  }
  void TearDown() override { fs::remove_all(root); }
  void touch(const std::string& name) { std::ofstream(root + name) << "x"; }
  std::string root;
};

TEST(NormalisePath, DotsAndSlashes) {
  EXPECT_EQ(normalisePath("/a/b/../c/"), "/a/c/");
  EXPECT_EQ(normalisePath("/a//b/./c"), "/a/b/c");
  EXPECT_EQ(normalisePath("/../.."), "/");
  EXPECT_EQ(normalisePath("/a/.hidden/x/"), "/a/.hidden/x/");
  EXPECT_EQ(normalisePath("/a/b/../../"), "/");
}

TEST_F(FilePathTest, ResolvesDirectoriesPatternsAndFiles) {
  std::string pattern = root + "/*.*";
  std::string result;
  // A sub-directory keeps the name's case and resets the file part.
  EXPECT_EQ(resolveName("SUB/", pattern, fdOpen, result), rnPattern);
  EXPECT_EQ(pattern, root + "/SUB/*.*");
  // ".." climbs back; a typed directory without a slash is found as a directory too.
  EXPECT_EQ(resolveName("..", pattern, fdOpen, result), rnPattern);
  EXPECT_EQ(pattern, root + "/*.*");
  EXPECT_EQ(resolveName("sub", pattern, fdOpen, result), rnPattern);
  EXPECT_EQ(pattern, root + "/SUB/*.*");
  EXPECT_EQ(resolveName(root + "/", pattern, fdOpen, result), rnPattern);
  // A pattern without regard to case.
  EXPECT_EQ(resolveName("*.MOD", pattern, fdOpen, result), rnPattern);
  EXPECT_EQ(pattern, root + "/*.MOD");
  // An existing file, typed in another case, resolves to its real name.
  EXPECT_EQ(resolveName("tune.mod", pattern, fdOpen, result), rnExisting);
  EXPECT_EQ(pattern, root + "/TUNE.MOD");
  // A file without an extension is itself, not "README.*".
  pattern = root + "/*.*";
  EXPECT_EQ(resolveName("README", pattern, fdOpen, result), rnExisting);
  EXPECT_EQ(pattern, root + "/README");
}

TEST_F(FilePathTest, RefusalsKeepThePattern) {
  std::string pattern = root + "/*.MOD";
  std::string result;
  for (const char* text : {"NEW.KVS", "*.XYZ", "NOSUCH/", "NOSUCH/NEW.KVS", ""}) {
    EXPECT_EQ(resolveName(text, pattern, fdOpen, result), rnRefused) << text;
    EXPECT_EQ(pattern, root + "/*.MOD");
  }
}

TEST_F(FilePathTest, SaveModeProbesANewName) {
  std::string pattern = root + "/*.*";
  std::string result;
  EXPECT_EQ(resolveName("NEW.KVS", pattern, fdSave, result), rnNewFile);
  EXPECT_EQ(result, root + "/NEW.KVS");
  EXPECT_EQ(pattern, root + "/*.*");
  EXPECT_FALSE(fs::exists(root + "/NEW.KVS"));  // the probe leaves nothing behind
  // The probe never touches what is already there, whatever it is.
  fs::create_symlink(root + "/nowhere", root + "/dangling.kvs");
  EXPECT_EQ(resolveName("dangling.kvs", pattern, fdSave, result), rnRefused);
  EXPECT_TRUE(fs::is_symlink(root + "/dangling.kvs"));
  EXPECT_FALSE(fs::exists(root + "/nowhere"));
  // A missing directory cannot hold the new file.
  EXPECT_EQ(resolveName("NOSUCH/NEW.KVS", pattern, fdSave, result), rnRefused);
  // A path far longer than 80 characters is kept whole.
  std::string longDir = root + "/" + std::string(100, 'd');
  fs::create_directories(longDir);
  EXPECT_EQ(resolveName(longDir + "/a_rather_long_file_name.kvs", pattern, fdSave, result),
            rnNewFile);
  EXPECT_EQ(result, longDir + "/a_rather_long_file_name.kvs");
}

TEST_F(FilePathTest, ListsFilesAndDirectories) {
  std::vector<std::string> files, dirs;
  listForPattern(root + "/*.MOD", files, dirs);
  EXPECT_EQ(files, (std::vector<std::string>{"TUNE.MOD", "other.mod"}));
  EXPECT_EQ(dirs, (std::vector<std::string>{"..", "SUB"}));
  listForPattern(root + "/*.*", files, dirs);
  EXPECT_EQ(files, (std::vector<std::string>{"README", "TUNE.MOD", "other.mod", "song.kvs"}));
  listForPattern("/*.*", files, dirs);
  EXPECT_EQ(std::count(dirs.begin(), dirs.end(), ".."), 0);
}

}  // namespace

TEST(FileNameGlyphs, NearestCodePageGlyphOrPlaceholder) {
  struct Case {
    const char *bytes, *shown;
  } cases[] = {
      {"plain.mod", "plain.mod"},
      {"M\xC3\xBCller.mod", "M\x81ller.mod"},           // in the code page: its own glyph
      {"\xC3\x89t\xC3\xA9", "\x90t\x82"},                // É and é
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "L\xA2" "dz"},  // Ł and ź lack glyphs: the base letter
      {"a \xE2\x80\x93 b \xE2\x80\x9Cq\xE2\x80\x9D", "a - b \"q\""},
      {"\xE6\x97\xA5\xE6\x9C\xAC.mod", "??.mod"},        // no glyph near
      {"\xFF\xFE.mod", "??.mod"},                        // no UTF-8
      {"\xC3", "?"},                                     // cut short
      {"\xC0\xAF", "??"},                                // an overlong "/"
  };
  for (const Case& c : cases) EXPECT_EQ(fileNameGlyphs(c.bytes), c.shown) << c.bytes;
}

TEST(TypedFileName, CodePageKeysBecomeUtf8AndUtf8Stays) {
  struct Case {
    const char *typed, *bytes;
  } cases[] = {
      {"plain.kvs", "plain.kvs"},
      {"M\x81ller.kvs", "M\xC3\xBCller.kvs"},                       // typed ü
      {"M\xC3\xBCller \xE2\x80\x93 a.kvs", "M\xC3\xBCller \xE2\x80\x93 a.kvs"},  // chosen before
      {"\xE1\x9B", "\xC3\x9F\xC2\xA2"},                             // ß and ¢ typed
  };
  for (const Case& c : cases) EXPECT_EQ(typedFileName(c.typed), c.bytes) << c.typed;
}

TEST(NameLineText, GlyphsOnlyWhereTheyGiveTheSameBytesBack) {
  EXPECT_EQ(nameLineText("/m/M\xC3\xBCller.kvs"), "/m/M\x81ller.kvs");
  EXPECT_EQ(nameLineText("/m/a \xE2\x80\x93 b.kvs"), "/m/a \xE2\x80\x93 b.kvs");  // no glyph for the dash
  EXPECT_EQ(nameLineText("/m/\xFF.kvs"), "/m/\xFF.kvs");                      // no UTF-8
  EXPECT_EQ(nameLineText("/m/plain.kvs"), "/m/plain.kvs");
}
