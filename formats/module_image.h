#pragma once
// A module as a reader sees it before it enters the song: tables, tracks and signed 8-bit
// sample data in ordinary memory. A reader fills an image from the file's bytes and checks it
// against the song's limits; only a complete, fitting image is stored into the song, so a
// damaged file never leaves a half-loaded song behind.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/effect_numbers.h"
#include "engine/model/song.h"
#include "formats/byte_view.h"
#include "formats/results.h"

namespace formats {

using ImageTrack = std::array<TrackCell, kRowsPerTrack>;

struct ImageInstrument {
  uint32_t length = 0;
  int32_t loopStart = -1;
  uint32_t loopEnd = 0;
  uint16_t c2Rate = kDefaultC2Rate;
  uint8_t volume = 64;
  uint8_t bits = 8;
  std::string name;
  std::string fileName;      // stored only when the image's namedSampleFiles says so
  std::vector<int8_t> data;  // `length` signed 8-bit points, or empty

  // A slot the file leaves alone: as the song's slots are after clearSong.
  static ImageInstrument untouched();
  // Loop points brought inside the sample, volume and rate into range, the bits to 8.
  void validateHeader();
};

struct ModuleImage {
  std::string songName;
  uint8_t channelCount = 0;
  uint16_t initialSpeed = 6;
  uint16_t initialTempo = 125;
  std::array<std::array<uint8_t, 2>, MAX_CHANNELS> panning{};
  uint16_t instrumentSlots = 64;
  uint16_t sourceFormat = 0;
  std::vector<uint8_t> sequence;
  uint16_t patternCount = 0;
  std::vector<uint16_t> patternTable;  // patternCount × channelCount track numbers
  std::vector<ImageTrack> tracks;      // track 0 is the blank track
  std::vector<ImageInstrument> instruments;  // slots 1..instrumentCount
  uint16_t usedInstruments = 0;
  // The file names the sample files (S3M, KVS); else the names are made from the instruments'.
  bool namedSampleFiles = false;

  ModuleImage();
  // 1: channels 0, 3, 4, 7, ... left and 1, 2, 5, 6, ... right; 0: even left, odd right.
  void setDefaultPanning(int mode);
  // One track per pattern channel, numbered 1 + pattern × channels + channel; track 0 blank.
  void makeDistinctTracks();
  ImageTrack& distinctTrack(int pattern, int channel) {
    return tracks[1 + size_t(pattern) * channelCount + channel];
  }
  // Every slot's length made that of the data really read, then validateHeader.
  void validateInstruments();
  // kReadOk when the image fits the song's tables and every table entry names what exists,
  // else kReadDamaged: what storeImage needs.
  int fitsSong() const;
  // fitsSong, and the song plays something: at least one pattern, one track and one sequence
  // entry. The check the readers of foreign formats end with.
  int checkLimits() const;
  // The flat blocks storeImage asks for, in its order: every track, then every sample.
  std::vector<uint32_t> flatBlockSizes() const;
};

// Whether the flat memory can hold the image once the song in memory has given back its
// blocks: a dry run of storeImage's allocations, taken before the song is cleared.
bool songCanMakeRoomFor(const ModuleImage& image);

// Stores a complete image into the song, which the caller has cleared: tracks, pattern table,
// sequence, settings and instruments. kReadOk, kReadDamaged when the image does not fit, or
// kReadNoMemory.
int storeImage(const ModuleImage& image);

// A pattern of any number of rows, as OKT and MED store them.
struct LongPattern {
  uint32_t rows = 0;
  std::vector<TrackCell> cells;  // rows × channels, row by row
  TrackCell& cell(uint32_t row, int channel, int channels) {
    return cells[size_t(row) * channels + channel];
  }
};

// Cuts every long pattern into 64-row patterns of the image (tracks made distinct), ends a short
// last piece with a pattern break, and rewrites `order` (numbers of long patterns) into the
// image's sequence. Entries naming no pattern are left out; a sequence that would grow past the
// song's 255 entries is cut there. kReadDamaged when the patterns or tracks do not fit.
int splitLongPatterns(const std::vector<LongPattern>& patterns, const std::vector<uint8_t>& order,
                      ModuleImage& image);

// Puts a pattern break (to row 0) into `row` of a distinct-track pattern: into the last channel
// whose cell there has no effect, else into the last channel.
void addPatternBreak(ModuleImage& image, int pattern, int row);

}  // namespace formats
