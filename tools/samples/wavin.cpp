// wavin: WAVE file (8- or 16-bit PCM, mono or stereo) to the instrument format, with its .HDR.
#include <cstring>

#include "tools/samples/frame.h"
#include "tools/samples/pcm.h"

namespace {

using namespace tools;

// Walks the chunks from the current position to the one named `id`, skipping the others by
// their sizes (no pad byte is assumed after an odd size). Gives false at the end of the file or
// when a size points past it; otherwise `size` is the chunk's size and lies within the file.
bool findChunk(SourceFile& src, const char* id, uint32_t& size) {
  for (;;) {
    uint8_t h[8];
    if (src.read(h, 8) != 8) return false;
    size = le32(h + 4);
    if (size > src.remaining()) return false;
    if (std::memcmp(h, id, 4) == 0) return true;
    src.skip(size);
  }
}

int convert(Conversion& c) {
  SourceFile& src = c.source;
  uint8_t h[16];
  if (src.read(h, 8) != 8 || std::memcmp(h, "RIFF", 4) != 0) return formatError("Source is no RIFF-file!\n");
  if (src.read(h, 4) != 4 || std::memcmp(h, "WAVE", 4) != 0) return formatError("Source is no WAVE-file!\n");

  uint32_t size = 0;
  if (!findChunk(src, "fmt ", size) || size < 16 || src.read(h, 16) != 16) {
    return formatError("Format chunk not found!\n");
  }
  src.skip(size - 16);
  if (le16(h) != 1) return formatError("Only PCM waves supported!\n");
  int channels = le16(h + 2);
  uint32_t rate = le32(h + 4);
  int bits = le16(h + 14);
  // Anything else would be copied as if it were one of these and come out as noise.
  if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16)) {
    return formatError("Only 8- and 16-bit mono or stereo waves supported!\n");
  }

  if (!findChunk(src, "data", size)) return formatError("Data chunk not found!\n");
  // The .HDR holds 16 bits; a higher rate is kept at the highest it can hold rather than wrapped.
  c.hdrRate = static_cast<uint16_t>(rate > 65535 ? 65535 : rate);
  copyPcmFrames(src, c.output, size, channels, bits);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  static const ConverterTexts texts{"Convert WAVE-file to AMIGA-8bit mono format\n\n",
                                    "Usage: wavin <file[.WAV]> [<file[.NTI]>]\n", ".WAV", ".NTI"};
  return runConverter(argc, argv, texts, convert);
}
