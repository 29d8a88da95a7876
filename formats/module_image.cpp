/*
 * Carries a foreign module from file bytes into the song. readThroughImage loads the file, lets a
 * parser fill a ModuleImage and passes it to storeImage, which copies it into the global song. The
 * other functions help parsers lay out tracks, cut long patterns and tidy instruments.
 * channelCount has to be set before tracks are laid out, because table sizes and track numbers
 * derive from it. storeImage runs checkLimits before it touches the song.
 */
#include "formats/module_image.h"

#include <algorithm>
#include <cstring>

namespace formats {

namespace {
// Far beyond any real module; a larger file would not fit the flat heap anyway.
constexpr uint32_t kMaxFileBytes = 64u << 20;
}

ModuleImage::ModuleImage() {
  for (auto& p : panning) p = {32, 32};
}

void ModuleImage::setDefaultPanning(int mode) {
  if (mode != 0 && mode != 1) return;
  for (int c = 0; c < kImageMaxChannels; ++c) {
    bool left = mode == 1 ? (c % 4 == 0 || c % 4 == 3) : c % 2 == 0;
    panning[c] = left ? std::array<uint8_t, 2>{64, 0} : std::array<uint8_t, 2>{0, 64};
  }
}

// Needs both counts set and discards existing tracks. With 2 patterns of 4 channels it makes 9
// tracks, and pattern 1, channel 2 owns track 7.
void ModuleImage::makeDistinctTracks() {
  size_t entries = size_t(patternCount) * channelCount;
  patternTable.resize(entries);
  for (size_t k = 0; k < entries; ++k) patternTable[k] = uint16_t(k + 1);
  tracks.assign(entries + 1, ImageTrack{});
}

void ModuleImage::validateInstruments() {
  for (auto& in : instruments) {
    // The data really read is what the slot holds, whatever its header announced.
    if (in.data.size() != in.length) in.length = uint32_t(in.data.size());
    if (in.loopEnd > in.length) in.loopEnd = in.length;
    // Relies on the end being clipped already: with length 100, a loop from 120 to 150 becomes 120
    // to 100 and is then dropped. Testing the sign first keeps -1 from turning into a huge
    // unsigned start.
    if (in.loopStart >= 0 && in.loopEnd < uint32_t(in.loopStart)) {
      in.loopStart = -1;
      in.loopEnd = in.length;
    }
    if (in.volume > 64) in.volume = 64;
    if (in.c2Rate == 0) in.c2Rate = 8288;
    if (in.bits == 0) in.bits = 8;
  }
}

int ModuleImage::checkLimits() const {
  if (channelCount < 1 || channelCount > kImageMaxChannels) return kReadDamaged;
  if (patternCount < 1 || patternCount > kImageMaxPatterns) return kReadDamaged;
  if (patternTable.size() != size_t(patternCount) * channelCount ||
      patternTable.size() > size_t(kImageMaxPatternEntries))
    return kReadDamaged;
  if (tracks.empty() || tracks.size() > size_t(kImageMaxTracks)) return kReadDamaged;
  for (uint16_t t : patternTable)
    if (t >= tracks.size()) return kReadDamaged;
  if (sequence.empty() || sequence.size() > size_t(kImageMaxSequence)) return kReadDamaged;
  if (instruments.size() > size_t(kImageMaxInstruments)) return kReadDamaged;
  for (const auto& in : instruments)
    if (in.data.size() != in.length || in.loopEnd > in.length) return kReadDamaged;
  return kReadOk;
}

// Seeking to the end gives the size. A short read counts as damage, an empty file succeeds with no
// bytes, and an oversized file is refused before the buffer is allocated.
int readFileBytes(platform::FileHandle file, std::vector<uint8_t>& bytes) {
  uint32_t size = 0, pos = 0;
  if (platform::fileSeek(file, 0, platform::SeekFrom::end, size) != 0) return kReadDamaged;
  if (size > kMaxFileBytes) return kReadNoMemory;
  if (platform::fileSeek(file, 0, platform::SeekFrom::start, pos) != 0) return kReadDamaged;
  bytes.assign(size, 0);
  uint32_t got = 0;
  if (size != 0 && (platform::fileRead(file, bytes.data(), size, got) != 0 || got != size))
    return kReadDamaged;
  return kReadOk;
}

namespace {
// Zeroing first supplies the terminator; 30 characters into a capacity of 20 keep 19. The capacity
// must be at least 1.
void copyText(char* dest, size_t capacity, const std::string& text) {
  std::memset(dest, 0, capacity);
  std::memcpy(dest, text.data(), std::min(text.size(), capacity - 1));
}
}  // namespace

int storeImage(const ModuleImage& image) {
  if (image.checkLimits() != kReadOk) return kReadDamaged;
  if (setChannelCount(image.channelCount) != kSongOk) return kReadDamaged;
  // Tracks are appended in image order, blank track first, so in a cleared song they keep their
  // image numbers and patternTable needs no renumbering.
  for (const ImageTrack& track : image.tracks) {
    int rc = createTrack();
    if (rc == kSongNoMemory) return kReadNoMemory;
    if (rc != kSongOk) return kReadDamaged;
    TrackCell* cells = trackCells(song.trackCount - 1);
    for (int row = 0; row < kImageRows; ++row) {
      const ImageCell& c = track[row];
      cells[row].note = c.note;
      cells[row].instrument = c.instrument;
      cells[row].volume = c.volume;
      cells[row].effect = c.effect;
      cells[row].setParameter(c.parameter);
    }
  }
  if (setPatternCount(image.patternCount) != kSongOk) return kReadDamaged;
  for (int p = 0; p < image.patternCount; ++p)
    for (int c = 0; c < image.channelCount; ++c)
      setPatternTrack(p, c, image.patternTable[size_t(p) * image.channelCount + c]);
  std::memcpy(song.sequence, image.sequence.data(), image.sequence.size());
  song.sequenceLength = uint16_t(image.sequence.size());
  copyText(song.songName, sizeof song.songName, image.songName);
  song.initialSpeed = image.initialSpeed;
  song.initialTempo = image.initialTempo;
  for (int c = 0; c < kImageMaxChannels; ++c)
    song.panning[c] = ChannelPanning{image.panning[c][0], image.panning[c][1]};
  song.instrumentSlots = image.instrumentSlots;
  song.sourceFormat = image.sourceFormat;
  for (size_t i = 0; i < image.instruments.size(); ++i) {
    const ImageInstrument& from = image.instruments[i];
    Instrument& to = instrumentSlot(int(i) + 1);
    if (allocateInstrumentSample(int(i) + 1, from.length) != kSongOk) return kReadNoMemory;
    // An empty vector may hold a null pointer, which memcpy must not get even for zero bytes.
    if (from.length != 0) std::memcpy(flatPointer(to.sample), from.data.data(), from.length);
    to.loopStart = from.loopStart;
    to.loopEnd = from.loopEnd;
    to.c2Rate = from.c2Rate;
    to.volume = from.volume;
    to.bits = from.bits;
    copyText(to.name, sizeof to.name, from.name);
  }
  song.instrumentCount = uint8_t(image.instruments.size());
  song.usedInstruments = image.usedInstruments;
  // This is the free function, not ModuleImage's member of the same name.
  validateInstruments();
  makeSampleFileNames();
  // The song's panning reaches the voices through the channel count's re-arming.
  setChannelCount(image.channelCount);
  return kReadOk;
}

int readThroughImage(platform::FileHandle file, int (*parse)(ByteView, ModuleImage&)) {
  std::vector<uint8_t> bytes;
  if (int rc = readFileBytes(file, bytes)) return rc;
  ModuleImage image;
  if (int rc = parse(ByteView(bytes.data(), bytes.size()), image)) return rc;
  return storeImage(image);
}

// The pattern needs its own tracks, since a break in a shared track would show up in other
// patterns using it. With 8 channels and effects in 7 and 6, it lands in 5.
void addPatternBreak(ModuleImage& image, int pattern, int row) {
  int c = image.channelCount - 1;
  while (c > 0 && image.distinctTrack(pattern, c)[row].effect != 0) --c;
  // No channel was free, so the last one gives up its effect but keeps its note, instrument and
  // volume.
  if (image.distinctTrack(pattern, c)[row].effect != 0) c = image.channelCount - 1;
  ImageCell& cell = image.distinctTrack(pattern, c)[row];
  cell.effect = kFxPatternBreak;
  cell.parameter = 0;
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
    // Rounded up in 64 bits so a huge row count cannot wrap. 100 rows take 2 pieces; 0 rows still
    // take 1, so order entries naming them stay playable.
    pieces[i] = std::max<int>(1, int((uint64_t(patterns[i].rows) + kImageRows - 1) / kImageRows));
    total += pieces[i];
    if (total > kImageMaxPatterns) return kReadDamaged;
  }
  if (size_t(total) * channels > size_t(kImageMaxPatternEntries) ||
      size_t(total) * channels + 1 > size_t(kImageMaxTracks))
    return kReadDamaged;
  image.patternCount = uint16_t(total);
  image.makeDistinctTracks();
  for (size_t i = 0; i < patterns.size(); ++i) {
    const LongPattern& lp = patterns[i];
    for (uint32_t row = 0; row < lp.rows; ++row)
      for (int c = 0; c < channels; ++c)
        image.distinctTrack(first[i] + int(row / kImageRows), c)[row % kImageRows] =
            lp.cells[size_t(row) * channels + c];
    // 100 rows end at row 35 of the second piece, where the break goes; 128 rows fill both pieces
    // and need none.
    if (lp.rows % kImageRows != 0)
      addPatternBreak(image, first[i] + pieces[i] - 1, int((lp.rows - 1) % kImageRows));
  }
  image.sequence.clear();
  for (uint8_t entry : order) {
    if (entry >= patterns.size()) continue;
    for (int k = 0; k < pieces[entry]; ++k) {
      if (image.sequence.size() == size_t(kImageMaxSequence)) return kReadOk;
      // Patterns of 64, 100 and 20 rows start at 0, 1 and 3, so order entry 1 becomes 1, 2.
      image.sequence.push_back(uint8_t(first[entry] + k));
    }
  }
  // checkLimits rejects an empty sequence, so an order without usable entries plays pattern 0.
  if (image.sequence.empty()) image.sequence.push_back(0);
  return kReadOk;
}

}  // namespace formats
