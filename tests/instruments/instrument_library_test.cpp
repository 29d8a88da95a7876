/*
 * Drives the instrument library dialog with scripted keys and checks what it leaves in the library
 * INI, the instrument folder and the song's slots. A test queues its first keys with key, adds
 * later steps with then, and calls runLibrary last, since the script plays while the dialog runs.
 * A step runs when the program waits for more input, so the steps must match the boxes that open,
 * in their order. LibraryTest gives each test its own temporary folder and INI. Strings shared
 * with steps that capture nothing are static.
 */
#include "instruments/instrument_library.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "config/options.h"
#include "engine/model/undo_journal.h"
#include "instrument_fixture.h"
#include "platform/process.h"

using namespace uitest;
namespace K = platform::key;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a check for contents also fails when
// the file is missing.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

[[maybe_unused]] void dump() {
  for (int y = 0; y < 34; ++y) {
    std::string row = textAt(0, y, 132);
    for (char& c : row)
      if (uint8_t(c) < 32 || uint8_t(c) > 126) c = '#';
    std::fprintf(stderr, "%2d|%s\n", y, row.c_str());
  }
}

// Replaces the whole file. The temporary stream closes at the end of the statement, so the dialog
// or a converter can read the bytes at once.
void writeAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Starts each test with one group, Drums, whose single entry Kick points to a raw sample of 500
// bytes. Tests that need another library overwrite the INI before they run the dialog.
class LibraryTest : public InstrumentScreen {
 protected:
  void SetUp() override {
    InstrumentScreen::SetUp();
    std::random_device random;
    // The random part keeps test processes that run at the same time out of each other's folder.
    root = fs::temp_directory_path() / ("korvan-library-" + std::to_string(random()));
    fs::create_directories(root / "inst");
    ini = (root / "INSTLIB.INI").string();
    inst = (root / "inst").string();
    // Entries name their files without a folder; the dialog finds them through this option.
    config::options.InstrumentDirectory = inst;
    writeAll(ini, "[Tools]\n[Import]\nWAV=wavin\nSND=pcin\n[Export]\nWAV=wavout\n[Groups]\nDrums\n[Drums]\n"
                  "Kick,KICK.NTI,11025\n");
    writeAll(inst + "/KICK.NTI", std::string(500, '\x10'));
  }
  void TearDown() override {
    std::error_code ec;
    // The error code overload does not throw, so the screen and heap are still taken down if the
    // folder cannot be removed.
    fs::remove_all(root, ec);
    InstrumentScreen::TearDown();
  }
  // The keyboard holds 15 keys: a longer text is typed a part at a time, each part when the
  // program waits for more, before any later step of the test.
  static void type(const std::string& text, std::vector<uint16_t> after = {}) {
    size_t n = std::min<size_t>(text.size(), 12);
    for (size_t i = 0; i < n; ++i) key(uint8_t(text[i]));
    if (n < text.size()) {
      std::string rest = text.substr(n);
      // The rest goes to the front of the script, ahead of steps that are already queued for later
      // boxes.
      gScript.push_front([rest, after] { type(rest, after); });
      return;
    }
    for (uint16_t k : after) key(k);
  }
  // Focus moves from the group list (where the dialog opens) by Tab.
  static void tabs(int n) {
    for (int i = 0; i < n; ++i) key(K::kTab);
  }
  void runLibrary() { instrumentLibraryDialog(ini.c_str()); }
  // A message box on the way: its text is kept and it is answered with `answer`.
  static void expectMessage(std::string& seen, uint16_t answer) {
    then([&seen, answer] {
      seen.clear();
      for (int y = 4; y < 14; ++y) seen += textAt(0, y, 132) + "\n";
      key(answer);
    });
  }
  // False both when sox cannot be started and when it fails, so a caller can skip its test in
  // either case.
  bool sox(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"sox"};
    argv.insert(argv.end(), args.begin(), args.end());
    int exitCode = 0;
    std::string output;
    platform::SpawnOptions options;
    options.output = &output;
    return platform::spawnAndWait(argv, exitCode, options) == 0 && exitCode == 0;
  }
  fs::path root;
  std::string ini, inst;
};

TEST_F(LibraryTest, GroupsAndClipboard) {
  // New group "Bass"; Paste with an empty clipboard; back to Drums, copy Kick, to Bass, paste.
  tabs(1);
  key(K::kEnter);  // New
  then([] {
    type("Bass");
    key(K::kEnter);
  });
  static std::string message;
  then([] {
    tabs(10);  // New -> Paste
    key(K::kEnter);
  });
  expectMessage(message, K::kEnter);
  then([] {
    EXPECT_NE(message.find("Unable to Paste"), std::string::npos);
    EXPECT_NE(message.find("Clipboard is empty"), std::string::npos);
    // The new group is the selected one after New, so one Up reaches Drums and one Down returns to
    // Bass.
    key(altKeyOf('R'));
    key(K::kUp);  // Drums
    key(altKeyOf('I'));
    key(K::kCtrlIns);  // copy
    key(altKeyOf('R'));
    key(K::kDown);  // Bass
    key(altKeyOf('I'));
    key(K::kIns);  // paste
    key(K::kIns);  // and once more
    key(altKeyOf('O'));
    key(K::kEnter);
  });
  runLibrary();
  std::string file = readAll(ini);
  EXPECT_NE(file.find("[Groups]\nDrums\nBass\n"), std::string::npos) << file;
  // Pasting leaves the clipboard filled, hence two lines from one copy. They keep the three fields
  // of the original, with no defaults written in.
  EXPECT_NE(file.find("[Bass]\nKick,KICK.NTI,11025\nKick,KICK.NTI,11025\n"), std::string::npos) << file;
}

TEST_F(LibraryTest, CutAndDeletingAGroupKeepsItsSection) {
  static std::string warning;
  key(altKeyOf('I'));
  key(K::kCtrlIns);  // copy Kick
  key(altKeyOf('R'));
  tabs(2);
  key(K::kEnter);  // Delete: the group has entries
  expectMessage(warning, 'n');
  then([] {
    EXPECT_NE(warning.find("! WARNING !"), std::string::npos);
    EXPECT_NE(warning.find("The group contains instruments!"), std::string::npos);
    // The answer n left the focus on Delete, so Enter alone asks again.
    key(K::kEnter);  // Delete again, answered Yes
  });
  expectMessage(warning, 'y');
  then([] { key(altKeyOf('O')); key(K::kEnter); });
  runLibrary();
  std::string file = readAll(ini);
  // Only the name under [Groups] goes; the section and its entries stay in the file.
  EXPECT_NE(file.find("[Groups]\n[Drums]\nKick,KICK.NTI,11025\n"), std::string::npos) << file;

  // Cut takes the entry out of its group.
  writeAll(ini, "[Groups]\nDrums\n[Drums]\nKick,KICK.NTI\nSnare,SN.NTI\n");
  key(altKeyOf('I'));
  key(K::kCtrlDel);
  key(altKeyOf('O'));
  key(K::kEnter);
  runLibrary();
  EXPECT_EQ(readAll(ini), "[Groups]\nDrums\n[Drums]\nSnare,SN.NTI\n");
}

TEST_F(LibraryTest, PutIntoSongLoadsTheEntryWithItsDefaults) {
  {
    UndoStep step("Earlier edit");
    instrumentSlot(3).volume = 5;
  }
  ASSERT_EQ(undoStepCount(), 1u);
  key(altKeyOf('I'));
  key(altKeyOf('P'));
  key(K::kEnter);  // Put into Song
  then([] {
    EXPECT_EQ(textAt(32, 10, 19), " Select Instrument ");
    key(K::kDown);
    key(K::kDown);
    key(K::kEnter);  // slot 3
  });
  then([] {
    key(altKeyOf('O'));
    key(K::kEnter);
  });
  runLibrary();
  const Instrument& in = instrumentSlot(3);
  EXPECT_EQ(in.length, 500u);
  EXPECT_EQ(in.c2Rate, 11025);
  // Kick's line gives only a rate, so volume 64 and no loop are the defaults; the volume of 5 set
  // above must not survive.
  EXPECT_EQ(in.volume, 64);
  EXPECT_EQ(in.loopStart, -1);
  EXPECT_STREQ(in.name, "Kick");
  EXPECT_STREQ(in.fileName, "KICK.NTI");
  EXPECT_EQ(flatPointer(in.sample)[0], 0x10);
  EXPECT_TRUE(songModified);
  EXPECT_STREQ(instrumentList().box.lines.stringAt(2)->str(), "03 Kick");
  // A new sample cannot be undone, and no older step may be undone onto it.
  EXPECT_EQ(undoStepCount(), 0u);
  EXPECT_EQ(readAll(ini).find("Bass"), std::string::npos);  // nothing changed in the library
}

TEST_F(LibraryTest, FailedLoadsLeaveTheSlotAsItWas) {
  // Slot 1 holds a sample; entries that cannot be loaded into it leave it alone.
  ASSERT_EQ(allocateInstrumentSample(1, 10), kSongOk);
  name(1, "Old");
  FILE* big = std::fopen((inst + "/BIG.NTI").c_str(), "wb");
  ASSERT_NE(big, nullptr);
  // ftruncate sets the size without writing 32 MB of data.
  ASSERT_EQ(ftruncate(fileno(big), 32 << 20), 0);  // more than the 16 MB test heap
  std::fclose(big);
  writeAll(inst + "/BAD.WAV", "this is no wave file");
  writeAll(ini, "[Import]\nWAV=wavin\nSND=korvan-no-such-converter\n[Groups]\nG\n[G]\nBig,BIG.NTI\n"
                "Gone,GONE.NTI\nBad,BAD.WAV\nVoc,X.VOC\nMissing,X.SND\n");
  // `line` is the entry's place in group G and `answer` the key that closes its box; n declines to
  // see the converter's output. X.VOC and X.SND do not exist, yet the converter is what the
  // message names, so it is looked up before the file.
  struct Case {
    int line;
    const char* message;
    uint16_t answer;
    const char* more = "";
  } cases[] = {
      {0, "Not enough memory", K::kEnter},
      {1, "Unable to open/create file", K::kEnter},
      {2, "Converter returned with error 2", 'n'},
      {3, "No import converter for .VOC-files", K::kEnter},
      // Not built or not installed: the box names the program and the places searched.
      {4, "Converter korvan-no-such-converter not found", K::kEnter, "nor along PATH"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    songModified = false;  // saved: a failed load gives nothing to save
    static std::string message;
    key(altKeyOf('I'));
    for (int i = 0; i < c.line; ++i) key(K::kDown);
    key(altKeyOf('P'));
    key(K::kEnter);
    then([] { key(K::kEnter); });  // slot 1
    expectMessage(message, c.answer);
    then([] {
      key(altKeyOf('O'));
      key(K::kEnter);
    });
    runLibrary();
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_NE(message.find(c.more), std::string::npos) << message;
    // The old sample may be given up only once the new one has been loaded, so length and name are
    // compared after every failure.
    EXPECT_EQ(instrumentSlot(1).length, 10u);
    EXPECT_STREQ(instrumentSlot(1).name, "Old");
    EXPECT_FALSE(songModified);
  }
}

TEST_F(LibraryTest, ConverterErrorShowsItsOutputOnRequest) {
  writeAll(inst + "/BAD.WAV", "this is no wave file");
  writeAll(ini, "[Import]\nWAV=wavin\n[Groups]\nG\n[G]\nBad,BAD.WAV\n");
  static std::string output;
  key(altKeyOf('I'));
  key(altKeyOf('P'));
  key(K::kEnter);
  then([] { key(K::kEnter); });
  then([] { key('y'); });  // see the output
  then([] {
    // Read while the output is on display; the space then closes it.
    output.clear();
    for (int y = 2; y < 32; ++y) output += textAt(0, y, 132) + "\n";
    key(' ');
  });
  then([] {
    key(altKeyOf('O'));
    key(K::kEnter);
  });
  runLibrary();
  EXPECT_NE(output.find("Source is no RIFF-file!"), std::string::npos) << output;
  EXPECT_EQ(instrumentSlot(1).length, 0u);
}

TEST_F(LibraryTest, ImportThroughWavinWithTheRateItReports) {
  // 0.1 seconds at 22050 Hz are 2205 samples, the length expected in the slot below.
  std::string wav = inst + "/tone.wav";
  if (!sox({"-n", "-r", "22050", "-b", "16", "-c", "1", wav, "synth", "0.1", "sine", "440"}))
    GTEST_SKIP() << "sox is not installed";
  static std::string path;
  path = wav;
  // Import File: the file dialog, then the name.
  key(altKeyOf('M'));
  key(K::kEnter);
  then([] {
    type(path, {K::kEnter});
  });
  then([] {
    // The name box opens with the file's name without its extension; End puts the cursor behind
    // it, so the typed text is added.
    EXPECT_EQ(textAt(44, 17, 4), "tone");
    key(K::kEnd);
    type(" A4");
    key(K::kEnter);
  });
  // Then put it into slot 2.
  then([] {
    key(altKeyOf('P'));
    key(K::kEnter);
  });
  then([] {
    key(K::kDown);
    key(K::kEnter);
  });
  then([] {
    key(altKeyOf('O'));
    key(K::kEnter);
  });
  runLibrary();
  EXPECT_NE(readAll(ini).find("[Drums]\nKick,KICK.NTI,11025\ntone A4,tone.wav,22050,64,0,0,0\n"), std::string::npos)
      << readAll(ini);
  const Instrument& in = instrumentSlot(2);
  EXPECT_EQ(in.c2Rate, 22050);
  EXPECT_EQ(in.length, 2205u);
  EXPECT_STREQ(in.name, "tone A4");
  // The slot gets the name of the converted sample, while the library line keeps tone.wav.
  EXPECT_STREQ(in.fileName, "tone.NTI");
  // Nothing of the conversion is left beside the sample.
  std::vector<std::string> files;
  for (const auto& f : fs::directory_iterator(inst)) files.push_back(f.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"KICK.NTI", "tone.wav"}));
}

TEST_F(LibraryTest, ImportTakesTheRateFromAHdrBeside) {
  writeAll(inst + "/X.VOC", "whatever");
  // The rate is stored low byte first: 0x22, 0x56 is 0x5622, or 22050. No import converter for VOC
  // is set, so the rate can only come from here.
  writeAll(inst + "/X.HDR", std::string("\x22\x56", 2));  // 22050
  writeAll(inst + "/Y.NTI", "abc");
  // The dialog runs once for each file, and the second run adds to the library the first one
  // saved. Y.NTI has no HDR file and gets the rate 8288.
  for (const char* file : {"X.VOC", "Y.NTI"}) {
    static std::string path;
    path = inst + "/" + file;
    key(altKeyOf('M'));
    key(K::kEnter);
    then([] {
      type(path, {K::kEnter});
    });
    then([] { key(K::kEnter); });
    then([] {
      key(altKeyOf('O'));
      key(K::kEnter);
    });
    runLibrary();
  }
  EXPECT_NE(readAll(ini).find("X,X.VOC,22050,64,0,0,0\nY,Y.NTI,8288,64,0,0,0\n"), std::string::npos) << readAll(ini);
}

TEST_F(LibraryTest, GetFromSongSavesTheSlotAndEntersIt) {
  ASSERT_EQ(allocateInstrumentSample(4, 300), kSongOk);
  Instrument& in = instrumentSlot(4);
  for (uint32_t i = 0; i < 300; ++i) flatPointer(in.sample)[i] = uint8_t(i);
  in.c2Rate = 16000;
  in.volume = 33;
  in.loopStart = 10;
  in.loopEnd = 200;
  name(4, "Lead");
  std::snprintf(in.fileName, 13, "LEAD.NTI");
  // An empty answer accepts the file name the box offers, which is the slot's own; the other one
  // replaces it and leads through the WAV converter. In the expected line, rate and volume follow
  // the file, and the loop's start and end come last.
  struct Case {
    const char* answer;
    const char* file;
    const char* line;
  } cases[] = {
      {"", "LEAD.NTI", "Lead,LEAD.NTI,16000,33,8,10,200"},
      {"LEAD.WAV", "LEAD.WAV", "Lead,LEAD.WAV,16000,33,8,10,200"},
  };
  for (const auto& c : cases) {
    static const char* answer;
    answer = c.answer;
    key(altKeyOf('G'));
    key(K::kEnter);
    then([] {  // slot 4
      // Home makes the count independent of where the list opens; three Downs from slot 1 reach
      // slot 4.
      key(K::kHome);
      key(K::kHome);
      key(K::kDown);
      key(K::kDown);
      key(K::kDown);
      key(K::kEnter);
    });
    then([] {
      if (*answer) type(answer);
      key(K::kEnter);
    });
    then([] {
      key(altKeyOf('O'));
      key(K::kEnter);
    });
    runLibrary();
    EXPECT_NE(readAll(ini).find(c.line), std::string::npos) << readAll(ini);
    ASSERT_TRUE(fs::exists(inst + "/" + c.file)) << c.file;
  }
  EXPECT_EQ(readAll(inst + "/LEAD.NTI").size(), 300u);
  std::string wave = readAll(inst + "/LEAD.WAV");
  // A 44 byte WAV header and 300 samples of one byte each. Bytes 24 and 25 are the low half of the
  // header's rate, which is enough for 16000.
  ASSERT_EQ(wave.size(), 344u);
  EXPECT_EQ(uint8_t(wave[24]) | uint8_t(wave[25]) << 8, 16000);  // the slot's rate
  EXPECT_FALSE(fs::exists(inst + "/LEAD.HDR"));
}

TEST_F(LibraryTest, GetFromSongRefusesASlotWithoutSampleData) {
  writeAll(ini, "[Groups]\nG\n[G]\n");
  static std::string message;
  key(altKeyOf('G'));
  key(K::kEnter);
  then([] { key(K::kEnter); });  // slot 1, empty
  expectMessage(message, K::kEnter);
  then([] {
    key(altKeyOf('O'));
    key(K::kEnter);
  });
  runLibrary();
  EXPECT_NE(message.find("This instrument has no sample data"), std::string::npos) << message;
  // A refused slot must add no entry, and no sample file may appear in the folder either.
  EXPECT_EQ(readAll(ini), "[Groups]\nG\n[G]\n");
  std::vector<std::string> files;
  for (const auto& f : fs::directory_iterator(inst)) files.push_back(f.path().filename().string());
  EXPECT_EQ(files, (std::vector<std::string>{"KICK.NTI"}));
}

TEST_F(LibraryTest, ExportWithoutConverterLeavesNothingBehind) {
  ASSERT_EQ(allocateInstrumentSample(1, 100), kSongOk);
  name(1, "Kick");
  writeAll(ini, "[Groups]\nG\n[G]\n");
  static std::string message;
  key(altKeyOf('G'));
  key(K::kEnter);
  then([] { key(K::kEnter); });  // slot 1
  then([] {
    // The extension chooses the converter, and the INI written above has no [Export] section at
    // all, so the export stops there.
    type("KICK.VOC");
    key(K::kEnter);
  });
  expectMessage(message, K::kEnter);
  then([] {
    key(altKeyOf('O'));
    key(K::kEnter);
  });
  runLibrary();
  EXPECT_NE(message.find("No export converter for .VOC-files"), std::string::npos) << message;
  EXPECT_EQ(readAll(ini), "[Groups]\nG\n[G]\n");
  std::vector<std::string> files;
  for (const auto& f : fs::directory_iterator(inst)) files.push_back(f.path().filename().string());
  EXPECT_EQ(files, (std::vector<std::string>{"KICK.NTI"}));
}

TEST_F(LibraryTest, SettingsAndFilenameRewriteTheEntry) {
  // Settings: the entry in the scratch slot, volume 20, Ok; the slot is empty again afterwards.
  key(altKeyOf('I'));
  key(altKeyOf('S'));
  key(K::kEnter);
  then([] {
    EXPECT_EQ(instrumentList().selectedSlot(), kScratchSlot);
    // The row follows from the list's scroll position: with box.top at 40, slot 65 would be on row
    // 9 + 64 - 40 = 33.
    EXPECT_EQ(textAt(19, 9 + (kScratchSlot - 1) - instrumentList().box.top, 7), "65 Kick");
    key(altKeyOf('V'));
    type("20");
    key(K::kEnter);
  });
  // Filename: the file field of the line is replaced.
  then([] {
    key(altKeyOf('F'));
    // Three Backspaces from the end take off NTI and leave "KICK." for the new extension.
    key(K::kEnd);
    key(K::kBackspace);
    key(K::kBackspace);
    key(K::kBackspace);
    type("WAV");
    key(K::kTab);
    key(altKeyOf('O'));
    key(K::kEnter);
  });
  runLibrary();
  EXPECT_NE(readAll(ini).find("[Drums]\nKick,KICK.WAV,11025,20,8,0,0\n"), std::string::npos) << readAll(ini);
  // The scratch slot is only borrowed for the settings: it must end up empty and hidden, and the
  // song must not count as changed.
  EXPECT_EQ(instrumentSlot(kScratchSlot).length, 0u);
  EXPECT_FALSE(instrumentList().scratchLineShown());
  EXPECT_FALSE(songModified);
}

TEST_F(LibraryTest, SamplerGetsTheEntrysPath) {
  // A "sampler" that copies a file to the path it is given; none is set at first.
  writeAll(root / "recorded.raw", "RECORDED");
  writeAll(ini, "[Groups]\nG\n[G]\nNew,NEW.NTI\n");
  static std::string command;
  // The entry's path is added behind this command, which makes it a complete cp from the recording
  // to NEW.NTI.
  command = "cp " + (root / "recorded.raw").string();
  static std::string question;
  key(altKeyOf('I'));
  key(altKeyOf('A'));
  key(K::kEnter);
  expectMessage(question, 'y');
  then([] {
    type(command, {K::kEnter});
  });
  then([] {
    key(altKeyOf('O'));
    key(K::kEnter);
  });
  runLibrary();
  EXPECT_NE(question.find("No sampler set in INSTLIB.INI!"), std::string::npos) << question;
  EXPECT_EQ(readAll(inst + "/NEW.NTI"), "RECORDED");
  // The command typed in is kept for later runs; the [Tools] section is made for it, as the INI
  // had none.
  EXPECT_NE(readAll(ini).find("[Tools]\nSampler=" + command + "\n"), std::string::npos) << readAll(ini);
}

TEST_F(LibraryTest, AMissingLibraryIsEmptyAndMadeOnTheFirstChange) {
  ini = (root / "new" / "INSTLIB.INI").string();  // neither the file nor its folder exist
  then([] {
    // The place where the first group's name would be. No message step comes before this one,
    // because a missing library is no error.
    EXPECT_EQ(textAt(12, 7, 5), "     ");  // no groups
    tabs(1);
    key(K::kEnter);
  });
  then([] { type("Pads", {K::kEnter}); });
  then([] {
    key(altKeyOf('O'));
    key(K::kEnter);
  });
  runLibrary();
  // An empty group is listed under [Groups] but gets no section of its own.
  EXPECT_EQ(readAll(ini), "[Groups]\nPads\n");
}

TEST_F(LibraryTest, UnreadableLibraryIsNeverOverwritten) {
  // Larger than a profile may be: it is refused, and so is saving over it.
  std::string huge = "[Groups]\nDrums\n" + std::string(3 << 20, ';') + "\n";
  writeAll(ini, huge);
  static std::string first, second;
  // This box comes up as the dialog opens. The dialog can still be used afterwards, so the new
  // group reaches the save, which has to fail with the second box.
  expectMessage(first, K::kEnter);
  then([] {
    tabs(1);
    key(K::kEnter);  // New group
  });
  then([] {
    type("More");
    key(K::kEnter);
  });
  then([] {
    key(altKeyOf('O'));
    key(K::kEnter);
  });
  expectMessage(second, K::kEnter);
  runLibrary();
  EXPECT_NE(first.find("cannot be read"), std::string::npos) << first;
  EXPECT_NE(second.find("Can't write"), std::string::npos) << second;
  // The file must match byte for byte, or groups the dialog never got to read would be lost.
  EXPECT_EQ(readAll(ini), huge);
}

}  // namespace
