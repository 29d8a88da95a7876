/*
 * Copies instrument headers out of the song's slots and writes edited ones back. Reading gives
 * plain values that can be compared or changed freely; storing takes the audio lock, repairs
 * changed loop points and limits the volume to 64.
 */
#include "instruments/instrument_header.h"

#include <algorithm>
#include <cstring>

#include "engine/sound_driver.h"

InstrumentHeader headerOf(int slot) {
  InstrumentHeader h;
  // An invalid slot gives the default header, without a loop.
  if (!validSlot(slot)) return h;
  const Instrument& in = instrumentSlot(slot);
  h.length = in.length;
  h.loopStart = in.loopStart;
  h.loopEnd = in.loopEnd;
  h.c2Rate = in.c2Rate;
  h.volume = in.volume;
  h.bits = in.bits;
  std::memcpy(h.fileName, in.fileName, sizeof h.fileName);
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
  Instrument& in = instrumentSlot(slot);
  // The player reads the header from the audio callback.
  AudioLock lock;
  int32_t start = h.loopStart;
  uint32_t end = h.loopEnd;
  // Loop points the dialogs did not change stay as the song has them.
  bool changed = start != in.loopStart || end != in.loopEnd;
  // With length 1000, a new loop 200-1500 becomes 200-1000. For 1200-1500 the cut end lies before
  // the start, so the loop is dropped and the end set to 1000.
  if (changed && start >= 0 && (uint32_t(start) >= in.length || end > in.length || end <= uint32_t(start))) {
    end = std::min(end, in.length);
    if (end <= uint32_t(start)) start = -1;
  }
  if (changed && start < 0) end = in.length;
  in.loopStart = start;
  in.loopEnd = end;
  in.c2Rate = h.c2Rate;
  in.volume = std::min<uint8_t>(h.volume, 64);
  in.bits = h.bits;
  std::memcpy(in.fileName, h.fileName, sizeof in.fileName);
  in.fileName[sizeof in.fileName - 1] = 0;
}
