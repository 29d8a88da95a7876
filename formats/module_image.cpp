/*
 * Lays out, repairs and checks a module image, then copies it into the global song. A reader sets
 * the channel count and fills the image, through splitLongPatterns when its patterns vary in
 * length; validateInstruments then fits the headers to the data, and checkLimits judges the whole.
 * storeImage runs fitsSong again before it writes anything, then allocates the tracks first and
 * the samples after them. flatBlockSizes must list those blocks in the same order, or the dry run
 * in songCanMakeRoomFor no longer matches the real store.
 */
#include "formats/module_image.h"

#include <algorithm>
#include <cstring>

namespace formats {

ModuleImage::ModuleImage() {
  for (auto& p : panning) p = {32, 32};
}

void ModuleImage::setDefaultPanning(int mode) {
  // Any other mode keeps the pairs as they are, 32 and 32 after construction.
  if (mode != 0 && mode != 1) return;
  for (int c = 0; c < MAX_CHANNELS; ++c) {
    bool left = mode == 1 ? (c % 4 == 0 || c % 4 == 3) : c % 2 == 0;
    panning[c] = left ? std::array<uint8_t, 2>{64, 0} : std::array<uint8_t, 2>{0, 64};
  }
}

// Needs patternCount and channelCount set, and discards all earlier track contents. With 4
// channels, pattern 2, channel 1 is entry 9 and gets track 10, the one distinctTrack(2, 1)
// returns.
void ModuleImage::makeDistinctTracks() {
  size_t entries = size_t(patternCount) * channelCount;
  patternTable.resize(entries);
  for (size_t k = 0; k < entries; ++k) patternTable[k] = uint16_t(k + 1);
  tracks.assign(entries + 1, ImageTrack{});
}

ImageInstrument ImageInstrument::untouched() {
  ImageInstrument in;
  in.loopStart = 0;
  in.volume = 0;
  return in;
}

void ImageInstrument::validateHeader() {
  // A start below -1 is a count beyond 2 GB turned negative: past any sample, so no loop.
  if (loopStart < -1) {
    loopStart = -1;
    loopEnd = length;
  }
  // The end is clamped before it is compared with the start: length 100 with a loop from 120 to
  // 200 first gets end 100, which lies below 120, so the loop is dropped. Start and end both 0, as
  // in an untouched slot, pass unchanged.
  if (loopEnd > length) loopEnd = length;
  if (loopStart >= 0 && loopEnd < uint32_t(loopStart)) {
    loopStart = -1;
    loopEnd = length;
  }
  if (volume > 64) volume = 64;
  if (c2Rate == 0) c2Rate = kDefaultC2Rate;
  // The song holds 8-bit points only; the readers convert wider samples themselves.
  bits = 8;
}

void ModuleImage::validateInstruments() {
  for (auto& in : instruments) {
    // The data really read is what the slot holds, whatever its header announced.
    if (in.data.size() != in.length) in.length = uint32_t(in.data.size());
    // Comes after the length is corrected, because the loop end is clamped against it.
    in.validateHeader();
  }
}

int ModuleImage::fitsSong() const {
  if (channelCount < 1 || channelCount > MAX_CHANNELS) return kReadDamaged;
  if (patternCount > kMaxPatterns) return kReadDamaged;
  if (patternTable.size() != size_t(patternCount) * channelCount ||
      patternTable.size() > size_t(kPatternTableSize))
    return kReadDamaged;
  if (tracks.size() > size_t(kMaxTracks)) return kReadDamaged;
  // Track numbers index `tracks` directly, so 0 is valid only when the blank track exists.
  for (uint16_t t : patternTable)
    if (t >= tracks.size()) return kReadDamaged;
  if (sequence.size() > size_t(kSequenceSize)) return kReadDamaged;
  if (instruments.size() > size_t(kInstrumentCount)) return kReadDamaged;
  // storeImage copies `length` bytes out of `data`, so the two must agree exactly.
  for (const auto& in : instruments)
    if (in.data.size() != in.length || in.loopEnd > in.length) return kReadDamaged;
  return kReadOk;
}

int ModuleImage::checkLimits() const {
  if (patternCount < 1 || tracks.empty() || sequence.empty()) return kReadDamaged;
  return fitsSong();
}

namespace {
// Cuts the text to capacity - 1 bytes, so the zero fill always leaves a terminator; capacity must
// be at least 1.
void copyText(char* dest, size_t capacity, const std::string& text) {
  std::memset(dest, 0, capacity);
  std::memcpy(dest, text.data(), std::min(text.size(), capacity - 1));
}
}  // namespace

std::vector<uint32_t> ModuleImage::flatBlockSizes() const {
  std::vector<uint32_t> sizes(tracks.size(), kTrackBytes);
  for (const ImageInstrument& in : instruments)
    if (in.length != 0) sizes.push_back(in.length);
  return sizes;
}

bool songCanMakeRoomFor(const ModuleImage& image) { return flatWouldHold(songBlocks(), image.flatBlockSizes()); }

int storeImage(const ModuleImage& image) {
  if (image.fitsSong() != kReadOk) return kReadDamaged;
  if (setChannelCount(image.channelCount) != kSongOk) return kReadDamaged;
  // Table entries are stored unchanged further down, so the song's tracks must come out numbered
  // as in the image; this relies on the song having been cleared.
  for (const ImageTrack& track : image.tracks) {
    int rc = createTrack();
    if (rc == kSongNoMemory) return kReadNoMemory;
    if (rc != kSongOk) return kReadDamaged;
    std::copy(track.begin(), track.end(), trackCells(song.trackCount - 1));
  }
  if (setPatternCount(image.patternCount) != kSongOk) return kReadDamaged;
  for (int p = 0; p < image.patternCount; ++p)
    for (int c = 0; c < image.channelCount; ++c)
      setPatternTrack(p, c, image.patternTable[size_t(p) * image.channelCount + c]);
  std::copy(image.sequence.begin(), image.sequence.end(), song.sequence);
  song.sequenceLength = uint16_t(image.sequence.size());
  copyText(song.songName, sizeof song.songName, image.songName);
  song.initialSpeed = image.initialSpeed;
  song.initialTempo = image.initialTempo;
  for (int c = 0; c < MAX_CHANNELS; ++c)
    song.panning[c] = ChannelPanning{image.panning[c][0], image.panning[c][1]};
  song.instrumentSlots = image.instrumentSlots;
  song.sourceFormat = image.sourceFormat;
  for (size_t i = 0; i < image.instruments.size(); ++i) {
    const ImageInstrument& from = image.instruments[i];
    // Song slots count from 1, the image's vector from 0.
    Instrument& to = instrumentSlot(int(i) + 1);
    if (allocateInstrumentSample(int(i) + 1, from.length) != kSongOk) return kReadNoMemory;
    if (from.length != 0) std::memcpy(flatPointer(to.sample), from.data.data(), from.length);
    to.loopStart = from.loopStart;
    to.loopEnd = from.loopEnd;
    to.c2Rate = from.c2Rate;
    to.volume = from.volume;
    to.bits = from.bits;
    copyText(to.name, sizeof to.name, from.name);
    if (image.namedSampleFiles) copyText(to.fileName, sizeof to.fileName, from.fileName);
  }
  song.instrumentCount = uint8_t(image.instruments.size());
  song.usedInstruments = image.usedInstruments;
  validateInstruments();
  // Has to follow the loop above, which fills in the instrument names that the file names are made
  // from.
  if (!image.namedSampleFiles) makeSampleFileNames();
  // The song's panning reaches the voices through the channel count's re-arming.
  setChannelCount(image.channelCount);
  return kReadOk;
}

void addPatternBreak(ModuleImage& image, int pattern, int row) {
  int c = image.channelCount - 1;
  while (c > 0 && image.distinctTrack(pattern, c)[row].effect != 0) --c;
  // The scan stops at channel 0 without telling whether its cell is free, hence this second test.
  // With effects in channels 2 and 3 of 4, the break goes to channel 1; with effects in all four,
  // it replaces the one in channel 3. Note, instrument and volume stay.
  if (image.distinctTrack(pattern, c)[row].effect != 0) c = image.channelCount - 1;
  TrackCell& cell = image.distinctTrack(pattern, c)[row];
  cell.effect = kFxPatternBreak;
  cell.setParameter(0);
}

int splitLongPatterns(const std::vector<LongPattern>& patterns, const std::vector<uint8_t>& order,
                      ModuleImage& image) {
  const int channels = image.channelCount;
  if (patterns.empty()) {
    // Nothing stored: one blank pattern keeps the song playable and editable.
    image.patternCount = 1;
    image.makeDistinctTracks();
    image.sequence.assign(1, 0);
    return kReadOk;
  }
  // First piece of every long pattern, and how many pieces it takes.
  std::vector<int> first(patterns.size()), pieces(patterns.size());
  int total = 0;
  for (size_t i = 0; i < patterns.size(); ++i) {
    first[i] = total;
    // Rounds up, with at least one piece: 64 rows take 1, 65 take 2 and 130 take 3. The 64-bit sum
    // keeps a row count near the 32-bit limit from wrapping to a small one.
    pieces[i] = std::max<int>(1, int((uint64_t(patterns[i].rows) + kRowsPerTrack - 1) / kRowsPerTrack));
    total += pieces[i];
    // Tested inside the loop so that `total` cannot overflow however many patterns follow.
    if (total > kMaxPatterns) return kReadDamaged;
  }
  // The extra track is blank track 0. Up to here the image is untouched, so a refusal leaves it as
  // it was.
  if (size_t(total) * channels > size_t(kPatternTableSize) ||
      size_t(total) * channels + 1 > size_t(kMaxTracks))
    return kReadDamaged;
  image.patternCount = uint16_t(total);
  image.makeDistinctTracks();
  for (size_t i = 0; i < patterns.size(); ++i) {
    const LongPattern& lp = patterns[i];
    // Piece k takes rows 64k to 64k + 63, each channel's cells a stride of `channels` apart.
    for (int k = 0; k < pieces[i]; ++k) {
      const uint32_t from = uint32_t(k) * kRowsPerTrack;
      // For 130 rows the pieces copy 64, 64 and 2 rows; the rest of the last piece stays blank
      // from makeDistinctTracks.
      const uint32_t rows = std::min<uint32_t>(kRowsPerTrack, lp.rows - std::min(lp.rows, from));
      if (rows == 0) continue;  // a pattern of no rows still takes one blank piece
      for (int c = 0; c < channels; ++c) {
        ImageTrack& track = image.distinctTrack(first[i] + k, c);
        const TrackCell* cell = lp.cells.data() + size_t(from) * channels + c;
        for (uint32_t r = 0; r < rows; ++r, cell += channels) track[r] = *cell;
      }
    }
    // 130 rows put the break in row 1 of the third piece. Multiples of 64 need none, and since 0
    // is among them, `rows - 1` never wraps.
    if (lp.rows % kRowsPerTrack != 0)
      addPatternBreak(image, first[i] + pieces[i] - 1, int((lp.rows - 1) % kRowsPerTrack));
  }
  image.sequence.clear();
  for (uint8_t entry : order) {
    if (entry >= patterns.size()) continue;
    // An entry expands to all its pieces in turn: with 3 and 1 pieces, order 1, 0 becomes 3, 0, 1,
    // 2.
    for (int k = 0; k < pieces[entry]; ++k) {
      if (image.sequence.size() == size_t(kSequenceSize)) return kReadOk;
      image.sequence.push_back(uint8_t(first[entry] + k));
    }
  }
  // Reached with nothing when the order is empty or names no stored pattern; checkLimits would
  // refuse an empty sequence, so pattern 0 is played.
  if (image.sequence.empty()) image.sequence.push_back(0);
  return kReadOk;
}

}  // namespace formats
