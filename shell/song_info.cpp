/*
 * Turns the global song into plain text: the totals under its file name, and a table of its
 * instruments. Both functions only read the song and build a new string on each call.
 */
#include "shell/song_info.h"

#include <cstdio>

#include "engine/model/song.h"

std::string songInformationText(const std::string& fileName) {
  char rest[256];
  std::snprintf(rest, sizeof rest,
                " Songname: %s\n\n Sequence length:       %3d\n Number of patterns: %3d\n"
                " Number of tracks: %4d\n\n Used instruments:    %2d\n Number of channels: %2d\n",
                song.songName, song.sequenceLength, song.patternCount, song.trackCount,
                song.usedInstruments, song.channelCount);
  // The path may be as long as the file system allows, so it is not formatted into a buffer.
  return " Filename: " + fileName + "\n" + rest;
}

std::string instrumentListText() {
  std::string out;
  // Slots count from 1, and the listing stops at kInstrumentCount even if the song claims more.
  for (int slot = 1; slot <= song.instrumentCount && slot <= kInstrumentCount; ++slot) {
    const Instrument& ins = instrumentSlot(slot);
    // Both must be empty to skip a slot, so a named slot of length 0 is still listed, with dashes
    // for its loop.
    if (ins.length == 0 && ins.name[0] == 0) continue;
    char loopStart[16] = "-", loopEnd[16] = "-";
    if (ins.loopStart >= 0 && ins.length != 0) {
      std::snprintf(loopStart, sizeof loopStart, "%d", ins.loopStart);
      std::snprintf(loopEnd, sizeof loopEnd, "%u", ins.loopEnd);
    }
    char line[160];
    std::snprintf(line, sizeof line, " %02d %-32s length %7u loop %7s %7s c2rate %5u volume %2u\n",
                  slot, ins.name, ins.length, loopStart, loopEnd, ins.c2Rate, ins.volume);
    out += line;
  }
  return out;
}
