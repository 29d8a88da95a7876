// The song file commands and the Info menu on the headless screen, driven by keys: Open of every
// format and of damaged files, Save and Save as with their messages, the unsaved-changes
// question, New, the command shell, the rescue file, the memory report and the help topics.
#include "shell/file_commands.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/options.h"
#include "editors/value_list.h"
#include "engine/model/flat_heap.h"
#include "engine/model/song.h"
#include "formats/readers.h"
#include "formats/recognize.h"
#include "platform/text_screen.h"
#include "platform/termination.h"
#include "platform/window_requests.h"
#include "shell/desktop.h"
#include "shell/info_commands.h"
#include "shell/main_loop.h"
#include "shell/main_menu.h"
#include "shell/song_state.h"
#include "tests/ui/ui_test_support.h"
#include "ui/file_dialog.h"

using namespace uitest;
namespace K = platform::key;
namespace fs = std::filesystem;

namespace {

// Keys go out through uint8_t because the text may hold code page 437 bytes: where char is signed,
// '\x81' would widen to 0xFF81 instead of 0x0081.
void typeText(const std::string& text) {
  for (char c : text) key(uint16_t(uint8_t(c)));
}

// The screen row that holds `text`, -1 when none does.
int rowWith(const std::string& text) {
  // Scans from the top and returns the first match. The text must stand within one row, so a
  // message that wraps can be looked for by one of its lines.
  for (int y = 0; y < platform::screenRows(); ++y)
    if (textAt(0, y, platform::screenColumns()).find(text) != std::string::npos) return y;
  return -1;
}

// The Song title's own flag stands in for "a song is open" in these tests.
bool songMenusEnabled() { return !(mainMenuBar().titleFlags(mtSong) & miDisabled); }

// Each test works in a fresh temporary folder that is also the current directory, so relative
// names such as NONAME.KVS land there and go away with it. The song, its name, the modified flag
// and the command handlers are globals, hence the resets on both sides.
class FileCommandsTest : public Headless {
 protected:
  void SetUp() override {
    Headless::SetUp();
    // The heap outlives a single test: TearDown clears the song but does not shut the heap down,
    // so a later test may find it ready.
    if (!heapReady()) {
      ASSERT_EQ(heapInit(), kHeapOk);
    }
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char templ[] = "/tmp/korvan_fc_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = templ;
    old = fs::current_path();
    fs::current_path(dir);
    config::options = config::defaultOptions(config::OptionsProgram::tracker);
    config::options.SongDirectory = dir.string();
    clearSong();
    songModified = false;
    songFileName.clear();
    buildMainMenu();
    registerFileCommands();
    registerInfoCommands();
    platform::watchTermination(nullptr);
    drawDesktop();
  }
  void TearDown() override {
    Headless::TearDown();
    // Handlers sit in a global table; those left behind would still be reachable from later tests
    // in the same process.
    for (int id = 0; id < 100; ++id) setCommandHandler(id, nullptr);
    clearSong();
    // Step out of the folder before it is deleted, or the process would be left in a directory
    // that no longer exists.
    fs::current_path(old);
    fs::remove_all(dir);
  }
  // A small saved song of `channels` channels named `name`.
  std::string songFile(const std::string& file, const char* name, int channels = 4) {
    // EXPECT and not ASSERT, since ASSERT needs a function that returns void. The helper replaces
    // the song in memory and ends with none, so a test calls it before it builds the song it wants
    // to keep.
    EXPECT_EQ(newSong(channels), 0);
    // strcpy checks no length: the name and its ending zero must fit song.songName.
    std::strcpy(song.songName, name);
    std::string path = (dir / file).string();
    EXPECT_EQ(writeKvs(path), 0);
    clearSong();
    return path;
  }
  fs::path dir, old;
};

std::vector<fs::path> corpusFiles(const std::string& folder) {
  std::vector<fs::path> files;
  fs::path root = fs::path(KORVAN_CORPUS) / folder;
  // A missing folder gives an empty list, which lets callers skip or loop zero times.
  if (!fs::exists(root)) return files;
  for (const auto& e : fs::directory_iterator(root))
    if (e.is_regular_file()) files.push_back(e.path());
  // directory_iterator promises no order; sorting makes a test pick the same file on each run.
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(FileCommandsTest, OpensEveryFormatWithTheSongMenusOn) {
  int opened = 0;
  for (const char* folder : {"mod", "s3m", "stm", "mtm", "669", "okt", "med"}) {
    for (const fs::path& file : corpusFiles(folder)) {
      // A trial load picks a file that is known to open, because the steps queued below have no
      // answer for an error message.
      if (loadModuleFile(file.string()) != 0) continue;  // refused: the readers' tests say why
      clearSong();
      songModified = true;  // answered No: the song in memory is given up
      // Steps are queued before the command, which does not return until its question is answered.
      // A failed ASSERT in here leaves just this lambda, so the 'n' is then not sent.
      then([] {
        ASSERT_GE(rowWith("not saved, save now ?"), 0);
        key('n');
      });
      openSongCommand(file.c_str());
      EXPECT_EQ(songFileName, file.string());
      EXPECT_FALSE(songModified);
      EXPECT_TRUE(songMenusEnabled()) << file;
      EXPECT_GE(song.channelCount, 1) << file;
      ++opened;
      // One file per format is enough, so opened counts formats and can reach 7.
      break;
    }
  }
  // The skip returns from the test, so without a corpus the KVS check further down does not run
  // either.
  if (opened == 0) GTEST_SKIP() << "no corpus at " << KORVAN_CORPUS;
  // One of the seven formats may be without a loadable file; a corpus that yields one to five
  // fails here.
  EXPECT_GE(opened, 6);
  // And the program's own format.
  std::string own = songFile("own.kvs", "own song");
  openSongCommand(own.c_str());
  EXPECT_STREQ(song.songName, "own song");
  // Continue has its own flag: it stays greyed under an enabled Song title, as nothing has been
  // played.
  EXPECT_EQ(mainPullDown(mtSong).itemFlags(cmContinue) & miDisabled, miDisabled);
}

// The song as its KVS file would hold it, for telling whether anything of it changed.
std::string kvsBytes(const fs::path& scratch) {
  EXPECT_EQ(writeKvs(scratch.string()), 0);
  std::ifstream in(scratch, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file that cannot be opened, or is damaged (every damaged module of the corpus), gives its
// message and leaves the song in memory as it was: its notes, its name, its unsaved changes
// and its menus. Answering No to the save question gives nothing up until a song has been read.
TEST_F(FileCommandsTest, AFailedOpenSaysWhyAndKeepsTheSong) {
  std::string good = songFile("good.kvs", "good");
  std::ofstream((dir / "damaged.kvs").string()) << "SONG and then nothing a reader could use";
  struct Case {
    std::string path, message;
  } cases[] = {
      {(dir / "damaged.kvs").string(), "File is corrupt"},
      {(dir / "missing.mod").string(), "Can't open " + (dir / "missing.mod").string()},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  for (const char* folder : {"mod", "s3m", "stm", "mtm", "669", "okt", "med"})
    for (const fs::path& file : corpusFiles(std::string("malformed/") + folder)) all.push_back({file.string(), ""});
  int refused = 0;
  for (const Case& c : all) {
    songModified = false;  // the last case's edit is given up without a question
    openSongCommand(good.c_str());
    ASSERT_TRUE(songMenusEnabled());
    setCell(0, 7, 40, 1, 0, 0, 0);  // a note typed
    ASSERT_TRUE(songModified);
    const std::string before = kvsBytes(dir / "before.kvs");
    then([] {
      ASSERT_GE(rowWith("not saved, save now ?"), 0);
      key('n');
    });
    then([&c] {
      EXPECT_GE(rowWith(c.message), 0) << c.message;
      EXPECT_GE(rowWith(" File Open "), 0);
      key(K::kEnter);
    });
    openSongCommand(c.path.c_str());
    if (!gScript.empty()) {  // it loaded after all: a damaged file the readers mend
      gScript.clear();
      continue;
    }
    ++refused;
    EXPECT_EQ(kvsBytes(dir / "after.kvs"), before) << c.path;
    EXPECT_TRUE(songModified) << c.path;
    EXPECT_EQ(songFileName, good) << c.path;
    EXPECT_TRUE(songMenusEnabled()) << c.path;
    EXPECT_STREQ(song.songName, "good") << c.path;
  }
  EXPECT_GE(refused, 2);
}

TEST_F(FileCommandsTest, CancellingTheQuestionKeepsTheSongAndAFailedSaveStopsOpen) {
  std::string other = songFile("other.kvs", "other");
  std::string mine = songFile("mine.kvs", "mine");
  openSongCommand(mine.c_str());
  songModified = true;
  then([] {
    EXPECT_GE(rowWith("mine.kvs not saved, save now ?"), 0);
    // The box carries this title even though Open is the command that asks.
    EXPECT_GE(rowWith(" New Song "), 0);
    key(K::kEscape);
  });
  openSongCommand(other.c_str());
  EXPECT_STREQ(song.songName, "mine");
  EXPECT_EQ(songFileName, mine);
  EXPECT_TRUE(songModified);
  // Yes with a save that fails: the message, then the command stops with the song kept.
  songFileName = (dir / "gone" / "mine.kvs").string();
  // The folder "gone" is never created, so this chain runs: 'y' asks for a save, the save fails,
  // Enter closes the message, and Open gives up before it touches the song.
  then([] { key('y'); });
  then([this] {
    EXPECT_GE(rowWith("Can't save " + (dir / "gone" / "mine.kvs").string() + ": No such file or directory"), 0);
    key(K::kEnter);
  });
  openSongCommand(other.c_str());
  EXPECT_STREQ(song.songName, "mine");
  EXPECT_TRUE(songModified);
}

TEST_F(FileCommandsTest, SaveAsModSaysSoNowAndOnEverySave) {
  ASSERT_EQ(newSong(4), 0);
  songModified = true;
  songFileName = "NONAME.KVS";
  then([] {
    typeText("tune.mod");
    key(K::kEnter);
  });
  then([] {
    EXPECT_GE(rowWith(".MOD module format can not be saved!"), 0);
    EXPECT_GE(rowWith(" Save File "), 0);
    key(K::kEnter);
  });
  saveSongAsCommand();
  // The typed name is taken over although nothing was written, which is why the plain Save below
  // meets the same refusal without asking for a name.
  EXPECT_EQ(songFileName, (dir / "tune.mod").string());
  EXPECT_TRUE(songModified);
  EXPECT_FALSE(fs::exists(dir / "tune.mod"));
  then([] {
    EXPECT_GE(rowWith(".MOD module format can not be saved!"), 0);
    key(K::kEnter);
  });
  saveSongCommand();
  EXPECT_TRUE(songModified);
}

// The one file dialog also picks samples and blocks; Save as offers the song's name, so that
// Enter saves the song and never takes the name of the last sample imported.
TEST_F(FileCommandsTest, SaveAsOffersTheSongsOwnName) {
  ASSERT_EQ(newSong(4), 0);
  songModified = true;
  songFileName = "NONAME.KVS";
  // Puts the dialog in the state a sample import would leave it in, with a name that Save as must
  // replace.
  fileDialog().offerName((dir / "saw.wav").string());
  then([] {
    EXPECT_GE(rowWith("NONAME.KVS"), 0);
    EXPECT_LT(rowWith("saw.wav"), 0);
    // Nothing is typed, so the file saved below can only come from the name the dialog offers.
    key(K::kEnter);
  });
  saveSongAsCommand();
  EXPECT_FALSE(songModified);
  EXPECT_TRUE(fs::exists(dir / "NONAME.KVS"));
  EXPECT_EQ(songFileName, (dir / "NONAME.KVS").string());
}

TEST_F(FileCommandsTest, SaveAsUnderAUtf8NameWithDotsAndOpenItAgain) {
  ASSERT_EQ(newSong(6), 0);
  std::strcpy(song.songName, "round trip");
  songModified = true;
  // The keys are code page 437 (ü is 0x81); the file gets the UTF-8 name. The key queue holds 15
  // keys, so the name comes in two steps.
  then([] { typeText("M\x81ller Intro"); });
  // The name has 12 characters here and 7 more with Enter in this step: 20 keys, too many for the
  // queue at once.
  then([] {
    typeText(".v2.kvs");
    key(K::kEnter);
  });
  saveSongAsCommand();
  const std::string name = "M\xC3\xBCller Intro.v2.kvs";
  ASSERT_TRUE(fs::exists(dir / name));  // a KVS after the last dot
  EXPECT_FALSE(songModified);
  EXPECT_EQ(songFileName, (dir / name).string());
  clearSong();
  // Chosen from the list, where it shows in code page 437 glyphs.
  then([] {
    EXPECT_GE(rowWith("M\x81ller Intro"), 0);
    // Alt+F moves to the file list, where the file just saved is the one to take.
    key(altKeyOf('F'));
    key(K::kEnter);
  });
  // A null path makes Open ask through the file dialog.
  openSongCommand(nullptr);
  EXPECT_STREQ(song.songName, "round trip");
  EXPECT_EQ(song.channelCount, 6);
  EXPECT_EQ(songFileName, (dir / name).string());
  // Messages and questions name it in glyphs too.
  songModified = true;
  then([] {
    EXPECT_GE(rowWith("M\x81ller Intro.v2.kvs not saved, save now ?"), 0);
    key(K::kEscape);
  });
  // This path does not exist, but with unsaved changes the question comes first and Esc ends the
  // command before the file is tried.
  openSongCommand((dir / "M\xC3\xA9lodie.mod").c_str());
  then([] {
    EXPECT_GE(rowWith("Can't open " + fs::current_path().string() + "/M\x82lodie.mod"), 0);
    key(K::kEnter);
  });
  // With the flag off there is no question, so the queued step meets the "Can't open" message
  // instead; é is 0x82 on the screen and C3 A9 in the file name.
  songModified = false;
  openSongCommand((dir / "M\xC3\xA9lodie.mod").c_str());
  // The failed Open left an empty song, so one is loaded again. Its file is then removed to keep
  // the folder down to the one name checked at the end.
  ASSERT_EQ(loadModuleFile(songFile("again.kvs", "round trip", 6)), 0);
  fs::remove(dir / "again.kvs");
  songFileName = (dir / name).string();
  // Save writes it back under the same bytes.
  songModified = true;
  saveSongCommand();
  EXPECT_FALSE(songModified);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Comparing the whole listing also shows that Save made no second file under another spelling of
  // the name.
  EXPECT_EQ(names, std::vector<std::string>{name});
}

TEST_F(FileCommandsTest, AFailedSaveKeepsTheFlagAndSaysWhy) {
  ASSERT_EQ(newSong(4), 0);
  songModified = true;
  fs::create_directories(dir / "locked");
  std::ofstream((dir / "locked" / "old.kvs").string()) << "the old file";
  // The folder loses its write permission, not old.kvs, so the expected refusal is about changing
  // the folder's entries.
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  // Root passes the access check whatever the mode bits say; the "Permission denied" case is then
  // left out.
  bool permissionsHold = ::access((dir / "locked").c_str(), W_OK) != 0;  // not so for root
  struct Case {
    std::string path, reason;
  } cases[] = {
      {(dir / "no" / "such" / "x.kvs").string(), "No such file or directory"},
      {(dir / "locked" / "old.kvs").string(), "Permission denied"},
      {(dir / "noext").string(), "No module format in the name"},
  };
  for (const Case& c : cases) {
    if (c.reason == "Permission denied" && !permissionsHold) continue;
    songFileName = c.path;
    then([&c] {
      EXPECT_GE(rowWith(c.reason), 0) << c.path;
      key(K::kEnter);
    });
    saveSongCommand();
    EXPECT_TRUE(songModified) << c.path;
  }
  // Write permission comes back before TearDown, which could not delete old.kvs from the locked
  // folder otherwise.
  fs::permissions(dir / "locked", fs::perms::owner_all);
  // This local stream hides the fixture's member of the same name, the directory to return to.
  std::ifstream old((dir / "locked" / "old.kvs").string());
  std::string text;
  std::getline(old, text);
  // The failed save must not have emptied or replaced the file that was there.
  EXPECT_EQ(text, "the old file");
}

TEST_F(FileCommandsTest, TheShellGetsTheScreenAndGivesItBack) {
  const fs::path script = dir / "shell.sh";
  std::ofstream(script.string()) << "#!/bin/sh\necho ran > \"" << (dir / "ran").string() << "\"\n";
  fs::permissions(script, fs::perms::owner_all);
  setenv("SHELL", script.c_str(), 1);
  writeText(5, 5, 0x1E, "before the shell", 16);
  // A glyph drawn since the start (as the play screen's scope draws its own) comes back too.
  const uint8_t drawn[platform::kGlyphHeight] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
  platform::fontSetGlyph(1, 130, drawn);
  std::vector<uint16_t> before(platform::screenCells(), platform::screenCells() + 132 * 34);
  dosShellCommand(false);
  unsetenv("SHELL");
  EXPECT_TRUE(fs::exists(dir / "ran"));
  ASSERT_EQ(platform::screenColumns(), 132);
  ASSERT_EQ(platform::screenRows(), 34);
  std::vector<uint16_t> after(platform::screenCells(), platform::screenCells() + 132 * 34);
  EXPECT_EQ(after, before);
  EXPECT_EQ(std::memcmp(platform::fontGlyph(1, 130), drawn, platform::kGlyphHeight), 0);
  // A shell that cannot be started says so.
  setenv("SHELL", (dir / "none").c_str(), 1);
  then([] {
    EXPECT_GE(rowWith("Can't run none"), 0);
    key(K::kEnter);
  });
  dosShellCommand(false);
  unsetenv("SHELL");
}

TEST_F(FileCommandsTest, NewAsksForTheChannelsAndQuitThenAsksToSave) {
  then([] {
    EXPECT_GE(rowWith("How many channels do you want (1-16) ? "), 0);
    key(K::kEscape);  // Esc cancels New
  });
  dispatchCommand(cmNew);
  EXPECT_FALSE(songMenusEnabled());
  EXPECT_EQ(song.channelCount, 0);
  // The next steps answer a single New command in order: 17 is over the limit of 16 and brings the
  // error box, 0 brings the prompt back, 4 is accepted.
  then([] {
    typeText("17");
    key(K::kEnter);
  });
  then([] {
    EXPECT_GE(rowWith("Sorry, this version of Korvan only"), 0);
    EXPECT_GE(rowWith(" Error "), 0);
    key(K::kEnter);
  });
  then([] {
    typeText("0");  // asked again without a word
    key(K::kEnter);
  });
  then([] {
    // The absent text shows that 0 was turned down without the error box.
    EXPECT_EQ(rowWith("Sorry, this version"), -1);
    typeText("4");
    key(K::kEnter);
  });
  dispatchCommand(cmNew);
  EXPECT_EQ(song.channelCount, 4);
  EXPECT_EQ(songFileName, "NONAME.KVS");
  EXPECT_TRUE(songModified);  // although nothing was edited
  EXPECT_TRUE(songMenusEnabled());
  then([] {
    EXPECT_GE(rowWith("NONAME.KVS not saved, save now ?"), 0);
    key(K::kEscape);
  });
  // The result 0 means the program goes on, since Esc cancelled the quit.
  EXPECT_EQ(dispatchCommand(cmQuit), 0);
  EXPECT_EQ(song.channelCount, 4);
  EXPECT_TRUE(songModified);
}

TEST_F(FileCommandsTest, AFileDroppedOnTheWindowOpensAfterTheQuestion) {
  // Made before newSong, because the helper clears the song in memory.
  std::string dropped = songFile("dropped.kvs", "dropped");
  ASSERT_EQ(newSong(2), 0);
  songModified = true;
  songFileName = "NONAME.KVS";
  // The request is only left here; mainLoop picks it up and runs the Open.
  platform::requestOpen(dropped);
  then([] {
    EXPECT_GE(rowWith("NONAME.KVS not saved, save now ?"), 0);
    key('n');
  });
  then([&dropped] {
    EXPECT_EQ(songFileName, dropped);
    EXPECT_STREQ(song.songName, "dropped");
    // The dropped song is unmodified, so Quit from the File menu asks its own question, answered
    // by the 'y' below, and none about saving.
    key(altKeyOf('F'));
    key('q');
  });
  then([] { key('y'); });
  EXPECT_EQ(mainLoop(), 1);
}

TEST_F(FileCommandsTest, OptimizeTracksMergesCopiesAndMarksTheSong) {
  ASSERT_EQ(newSong(2), 0);
  // The new song already has track 0, so these two become tracks 1 and 2 and the merge brings the
  // count from 3 down to 2.
  ASSERT_EQ(createTrack(), 0);
  ASSERT_EQ(createTrack(), 0);
  setCell(1, 5, 37, 1, -1, -1, -1);
  setCell(2, 5, 37, 1, -1, -1, -1);  // the same rows as track 1
  setPatternTrack(0, 0, 1);
  setPatternTrack(0, 1, 2);
  songModified = false;
  dispatchCommand(cmOptimizeTracks);
  EXPECT_EQ(song.trackCount, 2);
  // The two channels must share a track; which number it has is left open.
  EXPECT_EQ(patternTrack(0, 0), patternTrack(0, 1));
  EXPECT_EQ(getCell(patternTrack(0, 1), 5).note, 37);
  EXPECT_TRUE(songModified);
  // Nothing left to merge: the song stays as it is, and so does its flag.
  songModified = false;
  dispatchCommand(cmOptimizeTracks);
  EXPECT_EQ(song.trackCount, 2);
  EXPECT_FALSE(songModified);
}

TEST_F(FileCommandsTest, RescueFileBesideTheSongOrHere) {
  struct Case {
    const char *song, *rescue;
  } cases[] = {
      {"/music/song.mod", "/music/song.rescue.KVS"},
      {"/music/my.song.kvs", "/music/my.song.rescue.KVS"},
      {"NONAME.KVS", "NONAME.rescue.KVS"},
      {"", "NONAME.rescue.KVS"},
      {"/music/.hidden", "/music/.hidden.rescue.KVS"},
  };
  // Only the text after the last dot is replaced, and a leading dot starts a name, not an
  // extension. The paths are just computed, so /music need not exist.
  for (const Case& c : cases) EXPECT_EQ(rescuePathFor(c.song), c.rescue) << c.song;
  std::string path;
  ASSERT_EQ(newSong(3), 0);
  fs::create_directories(dir / "music");
  songFileName = (dir / "music" / "tune.mod").string();
  // A return of 0 covers "nothing to do" as well, so a caller has to look at the path to know
  // whether a file was written.
  EXPECT_EQ(writeRescueFile(path), 0);
  EXPECT_TRUE(path.empty());  // nothing unsaved, nothing written
  songModified = true;
  std::strcpy(song.songName, "rescued");
  ASSERT_EQ(writeRescueFile(path), 0);
  EXPECT_EQ(path, (dir / "music" / "tune.rescue.KVS").string());
  EXPECT_NE(rescueFilesNotice((dir / "music" / "tune.mod").c_str()).find(path), std::string::npos);
  ASSERT_EQ(loadModuleFile(path), 0);
  EXPECT_STREQ(song.songName, "rescued");
  // A folder that is gone: the current directory takes the rescue file.
  songFileName = (dir / "gone" / "lost.mod").string();
  // "gone" was never created, so the write falls back to a bare name, relative to the current
  // directory.
  ASSERT_EQ(writeRescueFile(path), 0);
  EXPECT_EQ(path, "lost.rescue.KVS");
  ASSERT_TRUE(fs::remove(dir / "lost.rescue.KVS"));
  EXPECT_EQ(rescueFilesNotice(nullptr), "");  // none in the current directory...
  songFileName.clear();
  ASSERT_EQ(writeRescueFile(path), 0);  // ...until an untitled song is rescued
  EXPECT_EQ(path, "NONAME.rescue.KVS");
  EXPECT_NE(rescueFilesNotice(nullptr).find("\nRescue:\tNONAME.rescue.KVS"), std::string::npos);
}

// A value of 10000 or more is shifted right by 10 until it is below that: 16777216 becomes 16384,
// still too large, then 16 with unit M. 10000 becomes 9 K, cut and not rounded. Negative values
// are below the limit and stay in bytes.
TEST(MemoryReport, ValuesAreScaledByTensOfBits) {
  struct Case {
    int64_t bytes;
    long shown;
    char unit;
  } cases[] = {
      {123456, 120, 'K'}, {9999, 9999, ' '}, {10240, 10, 'K'}, {0, 0, ' '},
      {10000, 9, 'K'}, {16 * 1024 * 1024, 16384 >> 10, 'M'}, {-20000, -20000, ' '},
  };
  for (const Case& c : cases) {
    // Start values that no case expects, so an output left unset fails.
    long shown = -1;
    char unit = 0;
    scaleMemoryValue(c.bytes, shown, unit);
    EXPECT_EQ(shown, c.shown) << c.bytes;
    EXPECT_EQ(unit, c.unit) << c.bytes;
  }
  // Right after start nothing is used yet.
  std::string text = memoryReportText(500000, 64 << 20, 500000, 64 << 20);
  EXPECT_NE(text.find(" XMS memory used:       0  B \n"), std::string::npos) << text;
  EXPECT_NE(text.find(" Free XMS memory:      64 MB \n"), std::string::npos) << text;
  // 64 MB and 500000 bytes are 67608864 bytes, then 66024 K, then 64 M: the smaller part vanishes
  // in the cut.
  EXPECT_NE(text.find(" Total free memory:    64 MB"), std::string::npos) << text;
  EXPECT_NE(text.find(" " + std::string(27, '\xC4') + "\n Total memory used:     0  B "), std::string::npos);
}

TEST_F(FileCommandsTest, HelpTopicsShowSixteenOfTwenty) {
  {
    // The inner block closes the stream, so the file is complete before the command reads it.
    std::ofstream help((dir / "many.hlp").string());
    help << "[Help]\n";
    for (int i = 1; i <= 20; ++i) help << "Topic " << i << "\n";
  }
  setHelpTopicsFile((dir / "many.hlp").string());
  then([] {
    for (int i = 1; i <= 16; ++i) {
      std::string item = "Topic " + std::to_string(i);
      // Topics start at row 2, column 37. One cell more than the name is read, so that "Topic 1"
      // cannot match the start of "Topic 10".
      EXPECT_EQ(textAt(37, 1 + i, int(item.size()) + 1), item + " ");
    }
    EXPECT_EQ(rowWith("Topic 17"), -1);
    key(K::kEscape);
  });
  helpTopicsCommand();
  // A chosen topic opens its section in the value-list viewer.
  {
    std::ofstream help((dir / "one.hlp").string());
    help << "[Help]\nKeys\n\n[Keys]\nF1 does one thing\nF2 another\n";
  }
  setHelpTopicsFile((dir / "one.hlp").string());
  setHelpFilePath((dir / "one.hlp").c_str());
  // Enter takes the first topic, Keys, which is also the name of the section to show.
  then([] { key(K::kEnter); });
  then([] {
    EXPECT_GE(rowWith(" Keys "), 0);
    EXPECT_GE(rowWith("F1 does one thing"), 0);
    key(K::kEscape);
  });
  helpTopicsCommand();
  setHelpFilePath(nullptr);
  // Without the section, or without the file, the message.
  for (const char* file : {"empty.hlp", "missing.hlp"}) {
    // Just empty.hlp is created, with a section other than [Help]; missing.hlp stays absent and
    // must give the same message.
    if (std::string(file) == "empty.hlp") std::ofstream((dir / file).string()) << "[Other]\nline\n";
    setHelpTopicsFile((dir / file).string());
    then([] {
      EXPECT_GE(rowWith("No [Help] found in KORVAN.HLP!"), 0);
      EXPECT_GE(rowWith(" Help Topics "), 0);
      key(K::kEnter);
    });
    helpTopicsCommand();
  }
  // The path is global and would otherwise point into the folder that TearDown deletes.
  setHelpTopicsFile("");
}

}  // namespace
