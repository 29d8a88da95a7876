/*
 * Copies headers between the song's slots and the copies that the dialogs edit. An invalid slot
 * reads as a default header, and a store to one does nothing.
 */
#include "instruments/instrument_header.h"

#include <algorithm>
#include <cstring>


InstrumentHeader headerOf(int slot) {
  InstrumentHeader h;
  if (!validSlot(slot)) return h;
  const Instrument& in = instrumentSlot(slot);
  h.length = in.length;
  h.loopStart = in.loopStart;
  h.loopEnd = in.loopEnd;
  h.c2Rate = in.c2Rate;
  h.volume = in.volume;
  h.bits = in.bits;
  std::memcpy(h.fileName, in.fileName, sizeof h.fileName);
  // Ends the name even when the slot's bytes fill the whole field.
  h.fileName[sizeof h.fileName - 1] = 0;
  return h;
}

InstrumentHeaders songHeaders() {
  InstrumentHeaders all;
  for (int slot = 1; slot <= kSlotCount; ++slot) all[size_t(slot - 1)] = headerOf(slot);
  return all;
}

void storeHeader(int slot, const InstrumentHeader& h) {
  if (!validSlot(slot)) return;
  // h.length is not carried over, so editing it in the copy has no effect on the slot.
  Instrument header;
  header.loopStart = h.loopStart;
  header.loopEnd = h.loopEnd;
  header.c2Rate = h.c2Rate;
  header.volume = h.volume;
  header.bits = h.bits;
  std::memcpy(header.fileName, h.fileName, sizeof header.fileName);
  setInstrumentHeader(slot, header);
}
