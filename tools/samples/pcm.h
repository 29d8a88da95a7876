#pragma once
// Turning PCM frames into the instrument format's signed 8-bit mono points. WAVE data and the
// VOC files that carry a codec tag use the same rules.
#include <cstdint>

#include "tools/samples/tool_io.h"

namespace tools {

// A 16-bit point keeps its high byte, rounded up by the low byte's top bit, without wrapping
// past 127.
inline int signed8From16(uint8_t low, uint8_t high) {
  int v = static_cast<int8_t>(high) + (low >= 128 ? 1 : 0);
  return v > 127 ? 127 : v;
}

inline int signed8FromUnsigned8(uint8_t u) { return static_cast<int>(u) - 128; }

// Copies `count` bytes of PCM frames (8- or 16-bit, one or two channels) from the source to the
// output as signed 8-bit mono; two channels are averaged, rounding down. A frame cut off by the
// end of the data is dropped. Read errors end the copying.
void copyPcmFrames(SourceFile& source, OutputFile& output, uint32_t count, int channels, int bits);

}  // namespace tools
