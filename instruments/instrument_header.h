#pragma once
// The instrument dialogs' working copy: the headers of all 65 slots (the name is kept apart, as
// in the song). The dialogs edit the copy and write it back only when they are accepted.
#include <array>
#include <cstdint>

#include "engine/model/song.h"

struct InstrumentHeader {
  uint32_t length = 0;
  int32_t loopStart = -1;
  uint32_t loopEnd = 0;
  uint16_t c2Rate = kDefaultC2Rate;
  uint8_t volume = 0;
  uint8_t bits = 8;
  char fileName[13] = {};
  bool operator==(const InstrumentHeader&) const = default;
};

using InstrumentHeaders = std::array<InstrumentHeader, kSlotCount>;  // slot i at index i - 1

InstrumentHeader headerOf(int slot);
InstrumentHeaders songHeaders();
// Writes a header into the song's slot. The length stays the sample's own: a header never
// makes a slot claim bytes its sample does not have, and loop points beyond the sample are cut.
void storeHeader(int slot, const InstrumentHeader& header);

// The loop as the dialogs show it: start and end, both 0 when the slot does not loop.
inline uint32_t shownLoopStart(const InstrumentHeader& h) { return h.loopStart >= 0 ? uint32_t(h.loopStart) : 0; }
inline uint32_t shownLoopEnd(const InstrumentHeader& h) { return h.loopStart >= 0 ? h.loopEnd : 0; }
