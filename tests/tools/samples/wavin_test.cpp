// wavin: the chunk search, 8- and 16-bit mono and stereo data, and damaged files.
#include <gtest/gtest.h>

#include "fixtures.h"

namespace {

using namespace tooltest;

// Lays out 16-bit samples low byte first, as a WAVE data chunk holds them.
Bytes words(std::initializer_list<unsigned> values) {
  Bytes b;
  for (unsigned v : values) put16le(b, v);
  return b;
}

// Each case is a whole file with the points and the rate expected from it. Together with the
// padded file, the unpadded "LIST" chunk means the chunk search has to cope with both ways of
// ending an odd chunk.
TEST(Wavin, DataBecomesSigned8BitMonoAndTheRateGoesToTheHdr) {
  Bytes chunksBeforeFmt;
  riffChunk(chunksBeforeFmt, "LIST", {'a', 'b', 'c'});  // odd size, no pad byte follows
  riffChunk(chunksBeforeFmt, "fmt ", [] {
    // Two extra bytes make the chunk 18 bytes long, so the next chunk is found only by using the
    // stored size and not a fixed 16.
    Bytes f = fmtBody(1, 1, 11025, 8);
    f.push_back(0);  // a longer format chunk: the rest is skipped
    f.push_back(0);
    return f;
  }());
  riffChunk(chunksBeforeFmt, "fact", {4, 0, 0, 0});
  riffChunk(chunksBeforeFmt, "data", {0x80, 0x00, 0xFF, 0x81});

  Bytes padded;
  riffChunk(padded, "fmt ", fmtBody(1, 1, 8000, 8));
  // A body of one byte, so the search meets the pad byte where the next chunk's id could start.
  riffChunk(padded, "LIST", {'x'});
  padded.push_back(0);  // the pad byte of the standard
  riffChunk(padded, "data", {0x90});

  struct Case {
    const char* what;
    Bytes file;
    Bytes nti;
    // The .HDR has room for 16 bits, which is why 96000 Hz is expected as 65535 and not as its low
    // 16 bits, 30464.
    uint16_t hdr;
  } cases[] = {
      {"an odd chunk followed by a pad byte", riffWave(padded), {0x10}, 8000},
      {"8-bit mono: same length as the data", simpleWave(1, 8000, 8, {0x80, 0x00, 0xFF, 0x81}),
       {0x00, 0x80, 0x7F, 0x01}, 8000},
      {"other chunks around fmt are skipped by their sizes", riffWave(chunksBeforeFmt),
       {0x00, 0x80, 0x7F, 0x01}, 11025},
      {"8-bit stereo: values averaged rounding down",
       simpleWave(2, 22050, 8, {0x81, 0x82, 0x7F, 0x80, 0x00, 0xFF}), {0x01, 0xFF, 0xFF}, 22050},
      {"16-bit mono: high byte, rounded by the low byte, at most 127",
       simpleWave(1, 44100, 16, words({0x0000, 0x0080, 0x7FFF, 0x8000, 0xFF7F, 0x1234})),
       {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x12}, 44100},
      {"16-bit stereo: four bytes a frame become one; a cut frame is dropped",
       [] {
         Bytes d = words({0x1000, 0x2000, 0xFF00, 0x0000});
         // Nine bytes are two whole frames of four and one left over, so two points are expected.
         d.push_back(0x55);
         return simpleWave(2, 32000, 16, d);
       }(),
       {0x18, 0xFF}, 32000},
      {"a rate above 65535 Hz is kept at 65535 in the .HDR", simpleWave(1, 96000, 8, {0x80}), {0x00}, 65535},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir / "W.WAV", c.file);
    RunResult r = runTool("wavin", {"W"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(readFile(dir / "W.NTI"), c.nti);
    Bytes hdr = readFile(dir / "W.HDR");
    // Stops the test before get16le would read past a .HDR that is missing or short.
    ASSERT_EQ(hdr.size(), 2u);
    EXPECT_EQ(get16le(hdr, 0), c.hdr);
  }
}

// Each file breaks one thing, and the message has to name the first check that fails. The message
// is compared with the end of the output, and neither output file may exist afterwards.
TEST(Wavin, DamagedOrUnsupportedFilesExit2WithTheirMessage) {
  Bytes noData;
  riffChunk(noData, "fmt ", fmtBody(1, 1, 8000, 8));
  Bytes shortFmt;
  // 14 bytes are two short of the 16 that fmtBody writes, so the bit depth is absent.
  riffChunk(shortFmt, "fmt ", Bytes(14, 0));
  riffChunk(shortFmt, "data", {1});
  Bytes float32;
  // Tag 3 is IEEE float. Its 32 bits are unsupported as well, so the expected message shows that
  // the tag is judged before the bit depth.
  riffChunk(float32, "fmt ", fmtBody(3, 1, 8000, 32));
  riffChunk(float32, "data", {1, 2, 3, 4});
  Bytes pcm24;
  riffChunk(pcm24, "fmt ", fmtBody(1, 1, 8000, 24));
  riffChunk(pcm24, "data", {1, 2, 3});
  Bytes six;
  // The 8 bits are fine here; the channel count alone has to cause the refusal.
  riffChunk(six, "fmt ", fmtBody(1, 6, 8000, 8));
  riffChunk(six, "data", {1, 2, 3, 4, 5, 6});
  Bytes dataPastEnd = simpleWave(1, 8000, 8, {1, 2, 3, 4});
  // Offset 40 is the low byte of the data size: 12 bytes of RIFF header, 24 of format chunk and 4
  // of chunk id come before it.
  dataPastEnd[40] = 200;  // the data chunk claims 200 bytes
  Bytes skipPastEnd;
  riffChunk(skipPastEnd, "LIST", {1, 2});
  // These offsets count from the start of the chunk, as riffWave has not yet put its 12 bytes in
  // front. The size becomes 0x7F0000FF.
  skipPastEnd[4] = 0xFF;  // a chunk before "fmt " whose size points far past the end
  skipPastEnd[7] = 0x7F;
  struct Case {
    const char* what;
    Bytes file;
    const char* message;
  } cases[] = {
      {"too short", {'R', 'I', 'F', 'F'}, "Source is no RIFF-file!\n"},
      {"RIFX", [] { Bytes b = simpleWave(1, 8000, 8, {1}); b[3] = 'X'; return b; }(), "Source is no RIFF-file!\n"},
      {"AVI ", [] { Bytes b = simpleWave(1, 8000, 8, {1}); b[8] = 'X'; return b; }(), "Source is no WAVE-file!\n"},
      {"no format chunk", riffWave({}), "Format chunk not found!\n"},
      {"format chunk too short", riffWave(shortFmt), "Format chunk not found!\n"},
      {"a skipped chunk points past the end", riffWave(skipPastEnd), "Format chunk not found!\n"},
      {"float data", riffWave(float32), "Only PCM waves supported!\n"},
      {"24-bit data", riffWave(pcm24), "Only 8- and 16-bit mono or stereo waves supported!\n"},
      {"six channels", riffWave(six), "Only 8- and 16-bit mono or stereo waves supported!\n"},
      {"no data chunk", riffWave(noData), "Data chunk not found!\n"},
      {"data chunk past the end", dataPastEnd, "Data chunk not found!\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir / "W.WAV", c.file);
    RunResult r = runTool("wavin", {"W"}, dir.path());
    EXPECT_EQ(r.exitCode, 2);
    std::string m = c.message;
    // Without this check a short output would make the start of the substr below wrap around.
    ASSERT_GE(r.output.size(), m.size());
    EXPECT_EQ(r.output.substr(r.output.size() - m.size()), m) << r.output;
    EXPECT_FALSE(exists(dir / "W.NTI"));
    EXPECT_FALSE(exists(dir / "W.HDR"));
  }
}

}  // namespace
