#pragma once
// A module as the foreign-format readers see it before it enters the song: tables, tracks and
// signed 8-bit sample data in ordinary memory. A reader fills an image from the file's bytes and
// checks it against the song's limits; only a complete, fitting image is stored into the song, so
// a damaged file never leaves a half-loaded song behind.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/effect_numbers.h"
#include "engine/model/song.h"
#include "formats/byte_view.h"
#include "formats/readers.h"
#include "platform/file.h"

namespace formats {

// Result codes of the module readers beside kReadDamaged and kReadNoMemory.
inline constexpr int kReadOk = 0;

// Limits of the song the image must fit into.
inline constexpr int kImageRows = kRowsPerTrack;
inline constexpr int kImageMaxChannels = MAX_CHANNELS;
inline constexpr int kImageMaxTracks = kMaxTracks;
inline constexpr int kImageMaxPatternEntries = kPatternTableSize;
inline constexpr int kImageMaxPatterns = kMaxPatterns;
inline constexpr int kImageMaxSequence = kSequenceSize;
inline constexpr int kImageMaxInstruments = kInstrumentCount;

struct ImageCell {
  uint8_t note = 0;        // 0 empty, 1..96
  uint8_t instrument = 0;  // 0 none, 1..64
  uint8_t volume = 0;      // 0 none, else volume + 1
  uint8_t effect = 0;
  uint16_t parameter = 0;
  bool operator==(const ImageCell&) const = default;
};
using ImageTrack = std::array<ImageCell, kImageRows>;

struct ImageInstrument {
  uint32_t length = 0;
  int32_t loopStart = -1;
  uint32_t loopEnd = 0;
  uint16_t c2Rate = 8288;
  uint8_t volume = 64;
  uint8_t bits = 8;
  std::string name;
  std::vector<int8_t> data;  // `length` signed 8-bit points, or empty
};

struct ModuleImage {
  std::string songName;
  uint8_t channelCount = 0;
  uint16_t initialSpeed = 6;
  uint16_t initialTempo = 125;
  std::array<std::array<uint8_t, 2>, kImageMaxChannels> panning{};
  uint16_t instrumentSlots = 64;
  uint16_t sourceFormat = 0;
  std::vector<uint8_t> sequence;
  uint16_t patternCount = 0;
  std::vector<uint16_t> patternTable;  // patternCount × channelCount track numbers
  std::vector<ImageTrack> tracks;      // track 0 is the blank track
  std::vector<ImageInstrument> instruments;  // slots 1..instrumentCount
  uint16_t usedInstruments = 0;

  ModuleImage();
  // 1: channels 0, 3, 4, 7, ... left and 1, 2, 5, 6, ... right; 0: even left, odd right.
  void setDefaultPanning(int mode);
  // One track per pattern channel, numbered 1 + pattern × channels + channel; track 0 blank.
  void makeDistinctTracks();
  ImageTrack& distinctTrack(int pattern, int channel) {
    return tracks[1 + size_t(pattern) * channelCount + channel];
  }
  // Loop points brought inside the sample, volumes and rates into range.
  void validateInstruments();
  // kReadOk when the image fits the song's tables, else kReadDamaged.
  int checkLimits() const;
};

// Stores a complete image into the song, which the caller has cleared: tracks, pattern table,
// sequence, settings and instruments. kReadOk, kReadDamaged when the image does not fit, or
// kReadNoMemory.
int storeImage(const ModuleImage& image);

// Reads the open file and stores what `parse` made of it: the whole path of a reader.
int readThroughImage(platform::FileHandle file, int (*parse)(ByteView, ModuleImage&));

// Reads the whole open file into `bytes` (from offset 0, whatever the handle's position).
int readFileBytes(platform::FileHandle file, std::vector<uint8_t>& bytes);

// A pattern of any number of rows, as OKT and MED store them.
struct LongPattern {
  uint32_t rows = 0;
  std::vector<ImageCell> cells;  // rows × channels, row by row
  ImageCell& cell(uint32_t row, int channel, int channels) {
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
