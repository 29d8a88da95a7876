// wavin: WAVE file (8- or 16-bit PCM, mono or stereo) to the instrument format, with its .HDR.
#include <cstring>

#include "tools/samples/frame.h"
#include "tools/samples/pcm.h"

namespace {

using namespace tools;

bool looksLikeChunkId(SourceFile& src, uint32_t at) {
  uint8_t id[4];
  if (!src.seek(at) || src.read(id, 4) != 4) return false;
  for (uint8_t c : id) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// Walks the chunks from the current position to the one named `id`, skipping the others by
// their sizes. Writers disagree about the pad byte after an odd size: the next chunk is taken
// right behind the odd one unless only the padded position holds something like a chunk id.
// Gives false at the end of the file or when a size points past it; otherwise `size` is the
// chunk's size and lies within the file.
bool findChunk(SourceFile& src, const char* id, uint32_t& size) {
  for (;;) {
    uint8_t h[8];
    if (src.read(h, 8) != 8) return false;
    size = le32(h + 4);
    if (size > src.remaining()) return false;
    if (std::memcmp(h, id, 4) == 0) return true;
    uint32_t next = src.position() + size;
    if (size % 2 == 1 && !looksLikeChunkId(src, next) && looksLikeChunkId(src, next + 1)) ++next;
    if (!src.seek(next)) return false;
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
