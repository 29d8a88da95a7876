/*
 * Pins down how CProfile reads, looks up, edits and writes back INI text. A typical test puts a
 * text into a temporary directory with load(), opens it as a SavedProfile, changes a key and
 * compares the bytes of the file afterwards. The profile sits in an inner block because its
 * destructor saves pending changes, so the file may be read only after that block ends. An
 * unchanged profile is not written, so tests of the written form set some key first. Where a save
 * is meant to fail, the test may call discardChanges() so that the destructor does not try again.
 */
#include "ui/classlib/profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/save_file.h"
#include "tests/save_temporaries.h"
#include "temp_dir.h"

namespace {

// A profile as the programs make one: saved through the program's own save.
struct SavedProfile : CProfile {
  // The writer is installed during construction so that it is in place before any save, the
  // destructor's included.
  explicit SavedProfile(const char* fileName) : CProfile(fileName) { setWriter(platform::saveWholeFile); }
};

class Profile : public testing::Test {
 protected:
  // Each call overwrites the same TEST.INI, so a test that loads several texts must be done with
  // the earlier profile's file.
  std::string load(const std::string& text) {
    std::string path = dir.file("TEST.INI");
    writeFile(path, text);
    return path;
  }
  TempDir dir;
};

// Everything the syntax keeps: comments in all places, blank lines, quotes with ; and = inside,
// escaped quotes, a key with a blank before "=", leading blanks of a value, unknown sections,
// lines without "=", an empty value and a line before the first section.
const char* const kRoundTrip =
    "; leading comment before any section\n"
    "loose line\n"
    "\n"
    "[Video]\n"
    "AX=0x7F\n"
    "Key =with blank before equals\n"
    "Key=plain\n"
    "Lead=   three leading blanks\n"
    "Empty=\n"
    ";comment only\n"
    "Quoted=\"a;b=c\"\t; after quotes\n"
    "Escaped=\"say \\\"hi; there\\\"\"\n"
    "Path=C:\\MUSIC\t; songs\n"
    "\n"
    "\n"
    "[SoundDrivers]\n"
    "speaker.drv\n"
    "wave.drv\t;a comment after a text line\n"
    "[]\n"
    "[Video]\n"
    "AX=1\n";

TEST_F(Profile, LoadAndSaveKeepTheFileByteForByte) {
  std::string path = load(kRoundTrip);
  {
    SavedProfile profile(path.c_str());
    ASSERT_EQ(profile.openError(), 0);
    // Marks the profile as changed, without which save() would write nothing. The new section goes
    // to the end, with no blank line put before it.
    profile.setString("New", "Key", "Value");
    ASSERT_EQ(profile.save(), 0);
    // A successful save clears the mark, so the destructor has nothing left to write.
    EXPECT_FALSE(profile.modified());
  }
  EXPECT_EQ(readFile(path), std::string(kRoundTrip) + "[New]\nKey=Value\n");
  EXPECT_TRUE(saveTemporaries(dir.path()).empty());
}

TEST_F(Profile, LookupsFollowTheSyntax) {
  SavedProfile profile(load(kRoundTrip).c_str());
  // The blank before "=" belongs to the name, so "Key " and "Key" are two different keys.
  EXPECT_STREQ(profile.getString("Video", "Key ", "-"), "with blank before equals");
  EXPECT_STREQ(profile.getString("Video", "Key", "-"), "plain");
  EXPECT_STREQ(profile.getString("Video", "Lead", "-"), "   three leading blanks");
  // An empty value counts as no value, so the caller gets the default.
  EXPECT_STREQ(profile.getString("Video", "Empty", "default"), "default");
  // The quotes stay part of the value. They only keep the ; inside from starting a comment; the
  // one after the tab still does.
  EXPECT_STREQ(profile.getString("Video", "Quoted", "-"), "\"a;b=c\"");
  // An escaped quote does not end the quoted part, so "; there" is still text and not a comment.
  EXPECT_STREQ(profile.getString("Video", "Escaped", "-"), "\"say \\\"hi; there\\\"\"");
  EXPECT_STREQ(profile.getString("Video", "Path", "-"), "C:\\MUSIC");
  EXPECT_STREQ(profile.getString("video", "Key", "case"), "case");  // names are case-sensitive
  EXPECT_STREQ(profile.getString("SoundDrivers", "speaker.drv", "no value"), "no value");
  // The first of two sections of the same name wins.
  EXPECT_EQ(profile.getLong("Video", "AX", 0), 127);
  EXPECT_STREQ(profile.getString(CProfile::kDummySection, "loose line", "none"), "none");
}

TEST_F(Profile, ValueCommentComesBackAfterATab) {
  std::string path = load("Path=C:\\MUSIC ; songs\n");
  {
    SavedProfile profile(path.c_str());
    // A null section name means the lines before the first section header.
    EXPECT_STREQ(profile.getString(nullptr, "Path", "-"), "C:\\MUSIC");
    // A save rewrites the whole file, so the untouched Path line changes too: the blank before its
    // comment comes back as a tab.
    profile.setString(nullptr, "Other", "1");
  }
  EXPECT_EQ(readFile(path), "Path=C:\\MUSIC\t; songs\nOther=1\n");
}

TEST_F(Profile, CommentsAndBlankLinesSurviveANewSection) {
  const std::string text = "; only comments\n\n;\n   \n  ; indented\n";
  std::string path = load(text);
  {
    SavedProfile profile(path.c_str());
    profile.setString("Sound", "Boost", "64");
  }
  // Blank-only lines and indentation before a comment-only line are trimmed like any text.
  EXPECT_EQ(readFile(path), "; only comments\n\n;\n\n; indented\n[Sound]\nBoost=64\n");
}

TEST_F(Profile, SectionLineKeepsOnlyItsName) {
  // A header without its closing bracket still opens a section and is written back closed. A
  // comment behind a header is dropped.
  std::string path = load("[Video] ; monitor\nAX=1\n[Open\nB=2\n");
  {
    SavedProfile profile(path.c_str());
    EXPECT_EQ(profile.getLong("Open", "B", 0), 2);
    profile.setLong("Video", "AX", 3);
  }
  EXPECT_EQ(readFile(path), "[Video]\nAX=3\n[Open]\nB=2\n");
}

TEST_F(Profile, GetLong) {
  struct Case {
    const char* value;
    int32_t expected;
  };
  // Decimal values must fit a signed 32-bit integer, so 2147483648 is refused. Hex values may use
  // all 32 bits and are taken as a bit pattern, so 0xFFFFFFFF reads as -1. Leading blanks are
  // skipped, but anything left over after the digits makes the value invalid.
  const std::vector<Case> cases = {
      {"0x40", 64}, {"64", 64}, {"0X40", 64}, {"-12", -12}, {" 7", 7},
      {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"0xFFFFFFFF", -1},
      // Not a number, or not a 32-bit one: the default.
      {"2147483648", -5}, {"0x100000000", -5}, {"abc", -5}, {"12abc", -5}, {"0x", -5},
      {"-", -5}, {"1 2", -5}, {"0x4G", -5},
  };
  for (const Case& c : cases) {
    SavedProfile profile(load(std::string("[Sound]\nBoost=") + c.value + "\n").c_str());
    // The default of -5 is no valid case's result, so a refused value cannot be mistaken for a
    // parsed one.
    EXPECT_EQ(profile.getLong("Sound", "Boost", -5), c.expected) << c.value;
  }
  SavedProfile profile(load("[Sound]\nOther=1\n").c_str());
  EXPECT_EQ(profile.getLong("Sound", "Boost", 99), 99);
  EXPECT_EQ(profile.getLong("Missing", "Boost", 98), 98);
}

// The result has three states plus the default: 1 and 0 for exactly "true" and "false", -1 for
// other text, and the default for a missing key or an empty value. The default of 7 is none of the
// three. Unlike getLong, a leading blank is not skipped, so " true" gives -1.
TEST_F(Profile, GetBool) {
  SavedProfile profile(load("[V]\nA=true\nB=false\nC=TRUE\nD=1\nE=\nF= true\n").c_str());
  EXPECT_EQ(profile.getBool("V", "A", 7), 1);
  EXPECT_EQ(profile.getBool("V", "B", 7), 0);
  EXPECT_EQ(profile.getBool("V", "C", 7), -1);
  EXPECT_EQ(profile.getBool("V", "D", 7), -1);
  EXPECT_EQ(profile.getBool("V", "E", 7), 7);
  EXPECT_EQ(profile.getBool("V", "F", 7), -1);
  EXPECT_EQ(profile.getBool("V", "Missing", 7), 7);
}

TEST_F(Profile, SetStringForms) {
  std::string path = load("[S]\nKey=old\t;kept\nText\nKey=second\n");
  {
    SavedProfile profile(path.c_str());
    profile.setString("S", "Key", "new");     // first key=value line, comment stays
    profile.setString("S", "Text", "value");  // a text line of that name is left alone
    // A null value writes the key alone, as a text line without "=".
    profile.setString("S", "Alone", nullptr);
    // A null key writes the value as a whole line of its own, here a comment.
    profile.setString("S", nullptr, "; raw line");
    profile.setBool("S", "Yes", 1);
    profile.setBool("S", "No", 0);
    // Values other than 0 and 1 are written as "?".
    profile.setBool("S", "What", 2);
    profile.setLong("S", "Minus", -42);
    profile.setString(nullptr, "Lead", "1");  // creates the leading section at the front
  }
  EXPECT_EQ(readFile(path),
            "Lead=1\n[S]\nKey=new\t;kept\nText\nKey=second\nText=value\nAlone\n; raw line\n"
            "Yes=true\nNo=false\nWhat=?\nMinus=-42\n");
}

TEST_F(Profile, DeleteKeyRemovesTheFirstLineOfThatName) {
  std::string path = load("[G]\nDrums\n;c\nBass\nDrums\n");
  {
    SavedProfile profile(path.c_str());
    // Text lines without "=" can be deleted by name as well. The result is 1 when a line was
    // removed and 0 when the section or the key is missing; the second Drums line stays.
    EXPECT_EQ(profile.deleteKey("G", "Drums"), 1);
    EXPECT_EQ(profile.deleteKey("G", "Nothing"), 0);
    EXPECT_EQ(profile.deleteKey("None", "Drums"), 0);
  }
  EXPECT_EQ(readFile(path), "[G]\n;c\nBass\nDrums\n");
}

TEST_F(Profile, ReplaceKeyRenamesTheFirstLineWhereItStands) {
  std::string path = load("[G]\nDrums\n;c\nBass ;low\nDrums\nKey=v\n");
  {
    SavedProfile profile(path.c_str());
    // Only the name changes. The comment of this line stays, as does the value of Key=v further
    // down.
    EXPECT_EQ(profile.replaceKey("G", "Bass", "Lead"), 1);
    EXPECT_EQ(profile.replaceKey("G", "Drums", "Kit"), 1);
    EXPECT_EQ(profile.replaceKey("G", "Key", "Other"), 1);
    EXPECT_EQ(profile.replaceKey("G", "Nothing", "x"), 0);
    EXPECT_EQ(profile.replaceKey("None", "Drums", "x"), 0);
  }
  EXPECT_EQ(readFile(path), "[G]\nKit\n;c\nLead\t;low\nDrums\nOther=v\n");
}

TEST_F(Profile, EnumeratesTextLinesInFileOrder) {
  SavedProfile profile(load("[SoundDrivers]\nspeaker.drv\n\n; comment\nwave.drv ; writer\nKey=v\n"
                        "[MidiDrivers]\nnomidi.drv\n")
                       .c_str());
  std::string name;
  EXPECT_EQ(profile.nextKey(name), 0);  // nothing selected
  // Selecting a section puts the reading position at its start. nextKey and nextLine move it on,
  // so the section has to be selected again before the second loop.
  ASSERT_EQ(profile.selectSection("SoundDrivers"), 1);
  std::vector<std::string> names;
  while (profile.nextKey(name)) names.push_back(name);
  // Blank lines and comment lines are passed over, Key=v yields just its name, and the next
  // section header ends the list.
  EXPECT_EQ(names, (std::vector<std::string>{"speaker.drv", "wave.drv", "Key"}));
  // Whole lines, as help texts are read: the value and the comment stay with their key.
  ASSERT_EQ(profile.selectSection("SoundDrivers"), 1);
  names.clear();
  while (profile.nextLine(name)) names.push_back(name);
  // The comment follows the text directly here: the blank that stood before the ; in the file is
  // gone.
  EXPECT_EQ(names, (std::vector<std::string>{"speaker.drv", "wave.drv; writer", "Key=v"}));
  EXPECT_EQ(profile.selectSection("Nowhere"), 0);
  EXPECT_EQ(profile.nextKey(name), 0);
}

TEST_F(Profile, LongLinesAreSplitAt255Characters) {
  const std::string exact(255, 'a');
  const std::string longer = std::string(255, 'b') + "tail";
  // The last line has no line feed; the save adds one so that [X] starts on its own line.
  std::string path = load(exact + "\n" + longer + "\n" + exact);
  {
    SavedProfile profile(path.c_str());
    profile.setString("X", "Y", "Z");
  }
  // A line of exactly 255 characters stays one line; a longer one becomes two.
  EXPECT_EQ(readFile(path), exact + "\n" + std::string(255, 'b') + "\ntail\n" + exact + "\n[X]\nY=Z\n");
}

TEST_F(Profile, CrLfFilesAreWrittenBackWithCrLf) {
  std::string path = load("[Sound]\r\nBoost=64 \r\n; c\r\n");
  {
    SavedProfile profile(path.c_str());
    // Neither the blank after 64 nor the carriage return counts as part of the number.
    EXPECT_EQ(profile.getLong("Sound", "Boost", 0), 64);
    profile.setLong("Sound", "Boost", 32);
  }
  EXPECT_EQ(readFile(path), "[Sound]\r\nBoost=32\r\n; c\r\n");
}

TEST_F(Profile, TrailingCtrlZEndsTheFile) {
  // 0x1A is the DOS end-of-file mark. It must not be written back, or B=2 would land behind it.
  std::string path = load("A=1\n\x1a");
  {
    SavedProfile profile(path.c_str());
    profile.setLong(nullptr, "B", 2);
  }
  EXPECT_EQ(readFile(path), "A=1\nB=2\n");
}

TEST_F(Profile, MissingFileIsEmptyAndCreatedOnSave) {
  std::string path = dir.file("NEW.INI");
  {
    SavedProfile profile(path.c_str());
    // A missing file is reported but does no harm: lookups give their defaults and a later save
    // may create it. The other open errors tested below block saving.
    EXPECT_EQ(profile.openError(), kProfileFileNotFound);
    EXPECT_EQ(profile.getLong("Sound", "Boost", 64), 64);
    EXPECT_EQ(profile.save(), 0);  // nothing set: nothing written
    EXPECT_FALSE(std::filesystem::exists(path));
    // Setting a key counts as a change even though 64 is also the default used above.
    profile.setLong("Sound", "Boost", 64);
  }
  EXPECT_EQ(readFile(path), "[Sound]\nBoost=64\n");
}

TEST_F(Profile, ExistingFileIsFoundWhateverTheCaseAndSavedInPlace) {
  writeFile(dir.file("korvan.ini"), "[Sound]\nBoost=32\n");
  {
    // The string behind c_str() is gone once this statement ends, while the save happens later in
    // the destructor, so CProfile must not go back to this pointer.
    SavedProfile profile(dir.file("KORVAN.INI").c_str());
    EXPECT_EQ(profile.openError(), 0);
    EXPECT_EQ(profile.getLong("Sound", "Boost", 0), 32);
    profile.setLong("Sound", "Boost", 16);
  }
  EXPECT_EQ(readFile(dir.file("korvan.ini")), "[Sound]\nBoost=16\n");
  // One entry means that no second file KORVAN.INI was created and no temporary file stayed
  // behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(Profile, SaveFailureKeepsTheProfileModified) {
  std::string path = dir.file("no-such-dir/X.INI");
  SavedProfile profile(path.c_str());
  profile.setString("A", "B", "C");
  EXPECT_EQ(profile.save(), kProfilePathNotFound);
  EXPECT_TRUE(profile.modified());
  // Without this the destructor would try the failed save once more.
  profile.discardChanges();
}

TEST_F(Profile, UnreadableTargetIsNeverOverwritten) {
  // A directory cannot be read as a file even by root, whom permission bits would not stop.
  std::filesystem::create_directory(dir.file("DIR.INI"));
  SavedProfile profile(dir.file("DIR.INI").c_str());
  EXPECT_EQ(profile.openError(), kProfileAccessDenied);
  profile.setString("A", "B", "C");
  EXPECT_NE(profile.save(), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("DIR.INI")));
  profile.discardChanges();
}

TEST_F(Profile, OversizedFileIsRefusedAndKept) {
  std::string text(CProfile::kMaxFileSize + 1, 'x');
  std::string path = load(text);
  {
    SavedProfile profile(path.c_str());
    EXPECT_EQ(profile.openError(), kProfileNotEnoughMemory);
    EXPECT_EQ(profile.getLong("a", "b", 3), 3);
    profile.setString("A", "B", "C");
    // What is in memory is only the new key, so writing it would replace the whole large file with
    // a few bytes.
    EXPECT_NE(profile.save(), 0);
  }
  // Checked after the block, so this covers the destructor as well as the explicit save.
  EXPECT_EQ(std::filesystem::file_size(path), text.size());
}

TEST_F(Profile, SaveThroughASymlinkReplacesItsTarget) {
  writeFile(dir.file("real.ini"), "A=1\n");
  std::filesystem::create_symlink("real.ini", dir.file("LINK.INI"));
  {
    SavedProfile profile(dir.file("LINK.INI").c_str());
    profile.setLong(nullptr, "A", 2);
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("LINK.INI")));
  EXPECT_EQ(readFile(dir.file("real.ini")), "A=2\n");
}

TEST_F(Profile, TheProfileDestroyedLastWins) {
  std::string path = load("A=0\n");
  {
    SavedProfile first(path.c_str());
    // Each profile holds its own state and saves the whole file without merging: second writes
    // A=2, then first writes its A=1 over it.
    SavedProfile second(path.c_str());
    first.setLong(nullptr, "A", 1);
    second.setLong(nullptr, "A", 2);
    // second is destroyed first, then first.
  }
  EXPECT_EQ(readFile(path), "A=1\n");
}

// Binary garbage, NUL bytes, stray quotes and brackets never fail a load; a save keeps the
// key that was set, and for text made of the syntax's own characters what the first save wrote
// is a fixed point of load and save.
TEST_F(Profile, HostileFilesLoadAndSettle) {
  // The standard fixes the sequence of mt19937 for a given seed, so a failing round can be
  // repeated.
  std::mt19937 random(1234);
  // The NUL is added as a string of its own, because appending a plain literal would stop at it.
  const std::string alphabet = std::string("[]=;\"\\ \t\nab", 11) + std::string(1, '\0') + "\xff\x80";
  for (int round = 0; round < 40; ++round) {
    const bool binary = round % 2;
    std::string text;
    // Lengths run from 0 to 2999, so an empty file is possible.
    int length = static_cast<int>(random() % 3000);
    for (int i = 0; i < length; ++i)
      text += binary ? static_cast<char>(random() & 0xFF) : alphabet[random() % alphabet.size()];
    std::string path = load(text);
    {
      SavedProfile profile(path.c_str());
      ASSERT_EQ(profile.openError(), 0);
      // The results do not matter; the lookups only have to cope with whatever was loaded.
      profile.getLong("a", "b", 0);
      profile.getString("[", "=", "x");
      profile.setString("Z", "K", "V");
    }
    std::string once = readFile(path);
    {
      SavedProfile profile(path.c_str());
      ASSERT_STREQ(profile.getString("Z", "K", "-"), "V") << "round " << round;
      // Setting the same value again triggers the second save, whose output is compared with the
      // first.
      profile.setString("Z", "K", "V");
    }
    // Binary rounds can hold bytes the alphabet lacks, such as carriage returns and 0x1A, so only
    // the even rounds are held to the fixed point.
    if (!binary) {
      ASSERT_EQ(readFile(path), once) << "round " << round;
    }
  }
}

}  // namespace
