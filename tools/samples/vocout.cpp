// vocout: the instrument format to a VOC file at the rate of the .HDR, in blocks of 16384 bytes.
#include <cstring>

#include "tools/samples/frame.h"

namespace {

using namespace tools;

constexpr uint32_t kBlockSize = 16384;

void blockHeader(uint8_t* h, uint8_t type, uint32_t length) {
  h[0] = type;
  h[1] = static_cast<uint8_t>(length);
  h[2] = static_cast<uint8_t>(length >> 8);
  h[3] = static_cast<uint8_t>(length >> 16);
}

// The one-byte time constant of a sound block. Below about 3906 Hz it cannot express the rate;
// it then stays at the slowest rate it has instead of wrapping round to a fast one.
uint8_t timeConstantByte(uint16_t rate) {
  int tc = 256 - static_cast<int>(1000000 / rate);
  return static_cast<uint8_t>(tc < 0 ? 0 : tc);
}

int convert(Conversion& c) {
  OutputFile& out = c.output;
  uint16_t rate = exportRate(c);

  uint8_t h[26] = {};
  std::memcpy(h, "Creative Voice File", 19);
  h[19] = 0x1A;
  putLe16(h + 20, 26);
  putLe16(h + 22, 0x0100);
  putLe16(h + 24, 0x1133);  // (NOT version) + 0x1234
  out.write(h, sizeof h);

  if (rate >= 22050) {
    // Rates this high need the finer 16-bit time constant of an extended block.
    uint8_t e[8];
    blockHeader(e, 8, 4);
    putLe16(e + 4, static_cast<uint16_t>(65536 - 256000000 / rate));
    e[6] = 0;  // pack
    e[7] = 0;  // mono
    out.write(e, sizeof e);
  }

  static uint8_t buffer[kBlockSize];
  bool first = true;
  for (;;) {
    uint32_t got = c.source.read(buffer, kBlockSize);
    if (got == 0 && !first) break;
    for (uint32_t i = 0; i < got; ++i) buffer[i] ^= 0x80;
    uint8_t b[6];
    if (first) {
      blockHeader(b, 1, got + 2);
      b[4] = timeConstantByte(rate);
      b[5] = 0;  // pack
      out.write(b, 6);
      first = false;
    } else {
      blockHeader(b, 2, got);
      out.write(b, 4);
    }
    if (!out.write(buffer, got) || got < kBlockSize) break;
  }
  const uint8_t end[4] = {0, 0, 0, 0};
  out.write(end, sizeof end);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  static const ConverterTexts texts{"Convert AMIGA-8bit mono format to VOC-file\n\n",
                                    "Usage: vocout <file[.NTI]> [<file[.VOC]>]\n", ".NTI", ".VOC"};
  return runConverter(argc, argv, texts, convert);
}
