/*
 * Reduces interleaved PCM to one signed byte per frame, working in blocks of up to 16384 frames.
 */
#include "tools/samples/pcm.h"

#include <vector>

namespace tools {

void copyPcmFrames(SourceFile& source, OutputFile& output, uint32_t count, int channels, int bits) {
  const uint32_t frameBytes = static_cast<uint32_t>(channels * bits / 8);
  const uint32_t bufferFrames = 16384;
  std::vector<uint8_t> in(bufferFrames * frameBytes);
  std::vector<uint8_t> out(bufferFrames);
  while (count >= frameBytes) {
    // Asks for whole frames only: with 4-byte frames and a count of 10, 8 bytes are read and 2 are
    // left.
    uint32_t want = count < in.size() ? count - count % frameBytes : static_cast<uint32_t>(in.size());
    uint32_t got = source.read(in.data(), want);
    if (got == 0) return;
    count -= got;
    uint32_t frames = got / frameBytes;
    for (uint32_t f = 0; f < frames; ++f) {
      const uint8_t* p = in.data() + f * frameBytes;
      int v[2];
      for (int ch = 0; ch < channels; ++ch) {
        v[ch] = bits == 16 ? signed8From16(p[2 * ch], p[2 * ch + 1]) : signed8FromUnsigned8(p[ch]);
      }
      int m = channels == 2 ? (v[0] + v[1]) >> 1 : v[0];  // arithmetic shift: rounds down
      out[f] = static_cast<uint8_t>(m);
    }
    if (!output.write(out.data(), frames)) return;
    // After a short read the next one could start inside a frame, so copying ends here.
    if (got < want) return;
  }
}

}  // namespace tools
