// vocin: VOC file to the instrument format, with its .HDR.
#include <vector>

#include "tools/samples/frame.h"
#include "tools/samples/pcm.h"

namespace {

using namespace tools;

const char kNoVoc[] = "Source is no VOC file!\n";

// Copies 8-bit unsigned sound data as signed points. In stereo each pair of points becomes
// their rounded mean; a pair may be split between two blocks, so the odd point waits in
// `pending` for its partner.
void copySound(SourceFile& src, OutputFile& out, uint32_t count, bool stereo, int& pending) {
  std::vector<uint8_t> buffer(65536);
  while (count > 0) {
    uint32_t want = count < buffer.size() ? count : static_cast<uint32_t>(buffer.size());
    uint32_t got = src.read(buffer.data(), want);
    if (got == 0) return;
    count -= got;
    uint32_t n = 0;
    if (stereo) {
      for (uint32_t i = 0; i < got; ++i) {
        if (pending < 0) {
          pending = buffer[i];
        } else {
          buffer[n++] = static_cast<uint8_t>((pending + buffer[i] + 1) / 2);
          pending = -1;
        }
      }
    } else {
      n = got;
    }
    for (uint32_t i = 0; i < n; ++i) buffer[i] ^= 0x80;
    if (!out.write(buffer.data(), n) || got < want) return;
  }
}

void writeSilence(OutputFile& out, uint32_t count) {
  static const uint8_t zeros[4096] = {};
  while (count > 0) {
    uint32_t n = count < sizeof zeros ? count : sizeof zeros;
    if (!out.write(zeros, n)) return;
    count -= n;
  }
}

// Whether a block (or the end of the file, or the end block) can start at `at`.
bool blockCanStartAt(SourceFile& src, uint32_t at) {
  if (at == src.size()) return true;
  uint8_t h[4];
  if (!src.seek(at) || src.read(h, 1) != 1) return false;
  if (h[0] == 0) return true;
  if (h[0] > 9 || src.read(h + 1, 3) != 3) return false;
  uint32_t length = h[1] | h[2] << 8 | h[3] << 16;
  return length <= src.remaining();
}

// A widely used writer gives 16-bit type 9 blocks a length 8 bytes short of their data. When
// the declared end is followed by no block but 8 bytes later one starts, those 8 bytes are the
// rest of the points.
uint32_t shortType9Bytes(SourceFile& src, uint32_t end) {
  uint32_t resume = src.position();
  uint32_t extra = 0;
  if (end + 8 <= src.size() && !blockCanStartAt(src, end) && blockCanStartAt(src, end + 8)) extra = 8;
  src.seek(resume);
  return extra;
}

// The rate of a sound block's one-byte time constant, rounded to the nearest Hz (an exact half
// rounds down).
uint32_t rateOfTimeConstant(uint8_t tc) {
  uint32_t d = 256u - tc;
  uint32_t q = 1000000u / d, r = 1000000u % d;
  return 2 * r > d ? q + 1 : q;
}

int convert(Conversion& c) {
  SourceFile& src = c.source;
  uint8_t h[26];
  if (src.read(h, sizeof h) != sizeof h) return formatError(kNoVoc);
  uint16_t version = le16(h + 22);
  if (le16(h + 24) != static_cast<uint16_t>(~version + 0x1234)) return formatError(kNoVoc);
  uint16_t offset = le16(h + 20);
  if (offset < sizeof h || !src.seek(offset)) return formatError(kNoVoc);

  uint32_t rate = 0;  // 0: not known
  bool stereo = false;
  int pending = -1;
  for (;;) {
    uint8_t b[12];
    if (src.read(b, 1) == 0 || b[0] == 0) break;  // the end block has no length
    uint8_t type = b[0];
    if (src.read(b, 3) != 3) return formatError(kNoVoc);
    uint32_t length = b[0] | b[1] << 8 | b[2] << 16;
    if (length > src.remaining()) return formatError(kNoVoc);
    uint32_t end = src.position() + length;
    switch (type) {
      case 1:  // sound data: time constant, pack, points
        if (length < 2 || src.read(b, 2) != 2) return formatError(kNoVoc);
        if (rate == 0) {
          rate = rateOfTimeConstant(b[0]);
          stereo = false;
        }
        if (!c.hdrRate) {
          c.hdrRate = static_cast<uint16_t>(rate > 65535 ? 65535 : rate);
          rate = 0;
        }
        copySound(src, c.output, length - 2, stereo, pending);
        break;
      case 2:  // sound continuation
        copySound(src, c.output, length, stereo, pending);
        break;
      case 3: {  // silence: length, time constant
        if (length < 3 || src.read(b, 3) != 3) return formatError(kNoVoc);
        writeSilence(c.output, le16(b));
        break;
      }
      case 8: {  // extended: 16-bit time constant, pack, mode
        if (length < 4 || src.read(b, 4) != 4) return formatError(kNoVoc);
        stereo = b[3] != 0;
        // The time constant counts the points of all channels; after the halving below the
        // sample plays at the rate of one channel.
        rate = 256000000u / ((65536u - le16(b)) * (stereo ? 2u : 1u));
        break;
      }
      case 9: {  // sound with its own rate, bits, channels and codec (8-bit unsigned, 16-bit signed)
        if (length < 12 || src.read(b, 12) != 12) return formatError(kNoVoc);
        uint32_t blockRate = le32(b);
        int bits = b[4], channels = b[5], codec = le16(b + 6);
        bool usable = (channels == 1 || channels == 2) &&
                      ((codec == 0 && bits == 8) || (codec == 4 && bits == 16));
        if (!usable) break;
        if (!c.hdrRate) c.hdrRate = static_cast<uint16_t>(blockRate > 65535 ? 65535 : blockRate);
        uint32_t extra = bits == 16 ? shortType9Bytes(src, end) : 0;
        end += extra;
        copyPcmFrames(src, c.output, length - 12 + extra, channels, bits);
        break;
      }
      default:
        break;
    }
    if (!src.seek(end)) return formatError(kNoVoc);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  static const ConverterTexts texts{"Convert VOC-file to AMIGA-8bit mono format\n\n",
                                    "Usage: vocin <file[.VOC]> [<file[.NTI]>]\n", ".VOC", ".NTI"};
  return runConverter(argc, argv, texts, convert);
}
