// pcin and pcout, one source built twice: signed and unsigned 8-bit points differ only in bit 7,
// so both directions are the same copy that flips it.
#include <vector>

#include "tools/samples/frame.h"

namespace {

using namespace tools;

int convert(Conversion& c) {
  std::vector<uint8_t> buffer(65536);
  for (;;) {
    uint32_t got = c.source.read(buffer.data(), static_cast<uint32_t>(buffer.size()));
    if (got == 0) return 0;
    for (uint32_t i = 0; i < got; ++i) buffer[i] ^= 0x80;
    if (!c.output.write(buffer.data(), got)) return 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef KORVAN_PCOUT
  static const ConverterTexts texts{"Convert AMIGA-8bit to PC-8bit mono format and vv.\n\n",
                                    "Usage: pcout <file[.NTI]> [<file[.SND]>]\n", ".NTI", ".SND"};
#else
  static const ConverterTexts texts{"Convert PC-8bit mono format to AMIGA-8bit mono and vv.\n\n",
                                    "Usage: pcin <file[.SND]> [<file[.NTI]>]\n", ".SND", ".NTI"};
#endif
  return runConverter(argc, argv, texts, convert);
}
