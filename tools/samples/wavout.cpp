// wavout: the instrument format to an 8-bit mono WAVE file at the rate of the .HDR.
#include <cstring>
#include <vector>

#include "tools/samples/frame.h"

namespace {

using namespace tools;

void waveHeader(uint8_t* h, uint32_t rate, uint32_t dataLength) {
  std::memcpy(h, "RIFF", 4);
  putLe32(h + 4, dataLength + 36);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  putLe32(h + 16, 16);
  putLe16(h + 20, 1);     // PCM
  putLe16(h + 22, 1);     // channels
  putLe32(h + 24, rate);  // sample rate
  putLe32(h + 28, rate);  // byte rate
  putLe16(h + 32, 1);     // block align
  putLe16(h + 34, 8);     // bits
  std::memcpy(h + 36, "data", 4);
  putLe32(h + 40, dataLength);
}

int convert(Conversion& c) {
  uint16_t rate = exportRate(c);
  uint8_t h[44];
  waveHeader(h, rate, c.source.size());
  c.output.write(h, sizeof h);
  std::vector<uint8_t> buffer(65536);
  uint32_t copied = 0;
  for (;;) {
    uint32_t got = c.source.read(buffer.data(), static_cast<uint32_t>(buffer.size()));
    if (got == 0) break;
    for (uint32_t i = 0; i < got; ++i) buffer[i] ^= 0x80;
    if (!c.output.write(buffer.data(), got)) break;
    copied += got;
  }
  // A read error ended the copy early: make the sizes tell the truth about what is there.
  if (copied != c.source.size()) {
    waveHeader(h, rate, copied);
    if (c.output.seek(0)) c.output.write(h, sizeof h);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  static const ConverterTexts texts{"Convert AMIGA-8bit mono format to WAVE-file\n\n",
                                    "Usage: wavout <file[.NTI]> [<file[.WAV]>]\n", ".NTI", ".WAV"};
  return runConverter(argc, argv, texts, convert);
}
