/*
 * Checks the text side of the sample library: parsing a comma-separated line into an entry,
 * writing one back, and working out sample paths. Parsing does not fail on a bad line; each field
 * falls back or is limited by itself.
 */
#include "instruments/library_entry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(LibraryEntry, FieldsAndTheirDefaults) {
  struct Case {
    const char* line;
    const char* name;
    const char* file;
    uint32_t rate;
    int32_t volume;
    uint32_t loopStart, loopEnd;
  };
  // A rate that is missing, unreadable or 0 becomes 8288, while a real number is limited to
  // 4000..65535, so 1000 gives 4000. A lone field serves as both name and file.
  const std::vector<Case> cases = {
      {"Kick,KICK.NTI,11025", "Kick", "KICK.NTI", 11025, 64, 0, 0},
      {"Pad,/samples/PAD.WAV,22050,40,8,100,900", "Pad", "/samples/PAD.WAV", 22050, 40, 100, 900},
      {"Two,TWO.NTI", "Two", "TWO.NTI", 8288, 64, 0, 0},
      {"Bad,B.NTI,fast,loud,x,1,2", "Bad", "B.NTI", 8288, 64, 1, 2},  // each field on its own
      {"Big,B.NTI,99999,200,0,-5,7", "Big", "B.NTI", 65535, 64, 0, 7},
      {"Slow,S.NTI,1000", "Slow", "S.NTI", 4000, 64, 0, 0},
      {"Zero,Z.NTI,0", "Zero", "Z.NTI", 8288, 64, 0, 0},
      {"Blank,B.NTI, 9000 ,", "Blank", "B.NTI", 9000, 64, 0, 0},
      {"LONE.NTI", "LONE.NTI", "LONE.NTI", 8288, 64, 0, 0},
      {",,,", "", "", 8288, 64, 0, 0},
  };
  for (const auto& c : cases) {
    LibraryEntry e = parseEntry(c.line);
    EXPECT_EQ(e.name, c.name) << c.line;
    EXPECT_EQ(e.file, c.file) << c.line;
    EXPECT_EQ(e.c2Rate, c.rate) << c.line;
    EXPECT_EQ(e.volume, c.volume) << c.line;
    EXPECT_EQ(e.loopStart, c.loopStart) << c.line;
    EXPECT_EQ(e.loopEnd, c.loopEnd) << c.line;
  }
}

TEST(LibraryEntry, LinesThatReadBackTheSame) {
  LibraryEntry e;
  e.name = "Hit;1,=2";
  e.file = "HIT.NTI";
  e.c2Rate = 16000;
  e.volume = 50;
  // Characters with a meaning in an INI line become '_' one for one, so ",=" gives two.
  EXPECT_EQ(entryLine(e), "Hit_1__2,HIT.NTI,16000,50,0,0,0");
  e.name = "[x";
  EXPECT_EQ(entryLine(e).substr(0, 3), "_x,");
  EXPECT_TRUE(fileFieldFits("dir/a b.wav"));
  // A comma would split the file field in two when the line is read back.
  EXPECT_FALSE(fileFieldFits("a,b.wav"));
  EXPECT_EQ(withFileField("Kick,KICK.NTI,8288,64,0,0,0", "BD.VOC"), "Kick,BD.VOC,8288,64,0,0,0");
  // Only the second field is replaced; a short line is not filled up with defaults.
  EXPECT_EQ(withFileField("Kick,KICK.NTI", "BD.VOC"), "Kick,BD.VOC");
}

TEST(LibraryEntry, PathsAndExtensions) {
  EXPECT_EQ(samplePath("KICK.NTI", "/home/u/inst"), "/home/u/inst/KICK.NTI");
  EXPECT_EQ(samplePath("KICK.NTI", "/home/u/inst/"), "/home/u/inst/KICK.NTI");
  EXPECT_EQ(samplePath("/opt/s/KICK.NTI", "/home/u/inst"), "/opt/s/KICK.NTI");
  // A slash anywhere means the path is used as it is, without the instrument folder.
  EXPECT_EQ(samplePath("drums/KICK.NTI", "/i"), "drums/KICK.NTI");
  EXPECT_EQ(upperExtension("a/drum.voc"), "VOC");
  EXPECT_EQ(upperExtension("a.b/drum"), "");
  EXPECT_EQ(withoutExtension("a.b/drum.voc"), "a.b/drum");
  EXPECT_EQ(withoutExtension("a.b/drum"), "a.b/drum");
  EXPECT_EQ(namePart("a/b/c.wav"), "c.wav");
}

}  // namespace
