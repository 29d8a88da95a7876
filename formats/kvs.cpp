// The tracker's own module format: a "SONG" chunk holding the song exactly as the song model
// keeps it. All numbers are little-endian except the cell parameters, which the "trak" planes
// store high byte first.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/model/song.h"
#include "formats/byte_order.h"
#include "formats/chunk_file.h"
#include "formats/readers.h"

namespace {

using formats::ByteView;
using formats::ImageInstrument;
using formats::ImageTrack;
using formats::ModuleImage;

// "INFO": the counts of the song's tables, 16 bits each (of channels and instruments the low
// byte counts).
namespace info {
constexpr uint32_t kChannels = 0;
constexpr uint32_t kSequenceLength = 2;
constexpr uint32_t kPatterns = 4;
constexpr uint32_t kTracks = 6;
constexpr uint32_t kInstruments = 8;
constexpr uint32_t kBytes = 10;
}  // namespace info

// "samp" in "INST": one instrument's header.
namespace samp {
constexpr uint32_t kName = 0;  // 32 bytes
constexpr uint32_t kLength = 32;
constexpr uint32_t kLoopStart = 36;
constexpr uint32_t kLoopEnd = 40;  // 0: no loop
constexpr uint32_t kC2Rate = 44;   // 16 bits
constexpr uint32_t kVolume = 46;
constexpr uint32_t kBits = 47;
constexpr uint32_t kFileName = 48, kFileNameChars = 12;  // 14 bytes
constexpr uint32_t kBytes = 62;
}  // namespace samp
// Names are kept whole, up to what the song model holds: other formats bring song names of up
// to 44 characters and instrument names of 32, and a save must not cut them. (A 32-character
// instrument name fills its record field without a NUL; the reader stops at the field's end.)
constexpr int kSongNameChars = 44;
constexpr int kInstrumentNameChars = 32;

// --- Reading ---------------------------------------------------------------------------------

// The song as the chunks read so far leave it. The chunks may come in any order, so the tables
// are kept at their full size and each chunk sees the counts "INFO" gave before it, as the
// chunks are read one after the other; the image takes its parts once the file is read.
struct KvsLoad {
  uint32_t fileLength = 0;
  int channels = 0, sequenceLength = 0, patterns = 0, instruments = 0;  // as "INFO" gives them
  int declaredTracks = 0;
  uint8_t sequence[kSequenceSize] = {};
  std::vector<uint16_t> patternTable = std::vector<uint16_t>(kPatternTableSize, 0);
  std::vector<ImageInstrument> slots = std::vector<ImageInstrument>(kInstrumentCount, ImageInstrument::untouched());
  std::vector<bool> hasData = std::vector<bool>(kInstrumentCount, false);
  int usedInstruments = 0;
};

std::string nameText(ByteView body, size_t maxChars) {
  uint8_t bytes[kSongNameChars] = {0};
  size_t got = body.copy(0, bytes, std::min<size_t>(maxChars, sizeof bytes));
  return ByteView(bytes, got).text(0, maxChars);
}

int readInfo(ByteView body, KvsLoad& load) {
  uint8_t rec[info::kBytes] = {8, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // 8 channels when the body is empty
  body.copy(0, rec, info::kBytes);
  const ByteView r(rec, info::kBytes);
  int channels = r.u8(info::kChannels);
  int sequence = r.le16(info::kSequenceLength), patterns = r.le16(info::kPatterns);
  int tracks = r.le16(info::kTracks), instruments = r.u8(info::kInstruments);
  // Counts beyond the model's tables cannot be held: the file is refused, not cut.
  if (channels > MAX_CHANNELS || sequence > kSequenceSize || patterns > kMaxPatterns ||
      patterns * std::max(channels, 1) > kPatternTableSize || tracks > kMaxTracks ||
      instruments > kInstrumentCount)
    return kReadDamaged;
  load.channels = channels;
  load.sequenceLength = sequence;
  load.patterns = patterns;
  load.declaredTracks = tracks;
  load.instruments = instruments;
  return kReadOk;
}

void readInit(ByteView body, ModuleImage& image, const KvsLoad& load) {
  for (ChunkReader c(body, true); c.valid(); c.nextChunk()) {
    if (c.isChunk("sped")) {
      uint8_t rec[4] = {6, 0, 125, 0};
      c.body().copy(0, rec, 4);
      image.initialSpeed = ByteView(rec, 4).le16(0);
      image.initialTempo = ByteView(rec, 4).le16(2);
    } else if (c.isChunk("vpan")) {
      uint8_t pairs[2 * MAX_CHANNELS] = {0};
      c.body().copy(0, pairs, 2u * load.channels);
      for (int ch = 0; ch < MAX_CHANNELS; ++ch) {
        bool used = ch < load.channels;
        image.panning[ch] = {used ? std::min<uint8_t>(pairs[2 * ch], 64) : uint8_t(0),
                             used ? std::min<uint8_t>(pairs[2 * ch + 1], 64) : uint8_t(0)};
      }
    }
  }
}

void readSequence(ByteView body, KvsLoad& load) {
  std::memset(load.sequence, 0, sizeof load.sequence);
  body.copy(0, load.sequence, load.sequenceLength);
}

void readPatternTable(ByteView body, KvsLoad& load) {
  const uint32_t entries = uint32_t(load.channels) * load.patterns;
  std::vector<uint8_t> bytes(2 * entries, 0);
  body.copy(0, bytes.data(), bytes.size());
  std::fill(load.patternTable.begin(), load.patternTable.end(), 0);
  const ByteView table(bytes.data(), bytes.size());
  for (uint32_t i = 0; i < entries; ++i) load.patternTable[i] = table.le16(2 * i);
}

int readInstruments(ByteView body, KvsLoad& load) {
  load.usedInstruments = 0;
  int slot = 1;
  for (ChunkReader c(body, true); c.valid(); c.nextChunk(), ++slot) {
    // Slots beyond "INFO"'s instrument count are not part of the song.
    if (slot > load.instruments) continue;
    ImageInstrument& ins = load.slots[slot - 1];
    if (c.isChunk("samp")) {
      uint8_t rec[samp::kBytes] = {0};
      putLe16(rec + samp::kC2Rate, kDefaultC2Rate);
      rec[samp::kVolume] = 64;
      rec[samp::kBits] = 8;
      c.body().copy(0, rec, samp::kBytes);
      const ByteView r(rec, samp::kBytes);
      ins.name = r.text(samp::kName, kInstrumentNameChars);
      ins.length = r.le32(samp::kLength);
      // A sample cannot be longer than the file that holds it.
      if (ins.length > load.fileLength) return kReadDamaged;
      const uint32_t loopStart = r.le32(samp::kLoopStart), loopEnd = r.le32(samp::kLoopEnd);
      ins.c2Rate = r.le16(samp::kC2Rate);
      ins.volume = r.u8(samp::kVolume);
      ins.bits = r.u8(samp::kBits);
      ins.fileName = r.text(samp::kFileName, samp::kFileNameChars);
      if (loopEnd == 0) {
        ins.loopStart = -1;
        ins.loopEnd = ins.length ? ins.length - 1 : 0;
      } else {
        ins.loopStart = static_cast<int32_t>(std::min<uint32_t>(loopStart, INT32_MAX));
        ins.loopEnd = loopEnd;
      }
      ++load.usedInstruments;
    } else if (c.isChunk("text")) {
      ins.name = nameText(c.body(), kInstrumentNameChars);
    }
  }
  for (int i = 0; i < load.instruments; ++i) load.slots[i].validateHeader();
  return kReadOk;
}

int readTracks(ByteView body, KvsLoad& load, ModuleImage& image) {
  size_t t = 0;
  for (ChunkReader c(body, true); c.valid(); c.nextChunk()) {
    if (!c.isChunk("trak")) continue;
    if (t >= size_t(load.declaredTracks)) return kReadDamaged;  // more tracks than "INFO" announced
    const ByteView trak = c.body();
    uint8_t count[2] = {0, 0};
    trak.copy(0, count, 2);  // a count cut by the chunk's end keeps its low byte
    const uint32_t rows = ByteView(count, 2).le16(0);
    if (rows > kRowsPerTrack) return kReadDamaged;
    if (t >= image.tracks.size()) image.tracks.emplace_back();
    ImageTrack& cells = image.tracks[t];
    cells = ImageTrack{};
    uint8_t planes[6][kRowsPerTrack] = {};
    const uint32_t planeBytes = c.chunkSize() >= 2 ? c.chunkSize() - 2 : 0;
    // A plane is read only while it fits the chunk whole, so a chunk carrying the first planes
    // only leaves the later fields 0.
    for (uint32_t k = 0; k < 6 && (k + 1) * rows <= planeBytes; ++k) trak.copy(2 + k * rows, planes[k], rows);
    for (uint32_t r = 0; r < rows; ++r) {
      TrackCell& cell = cells[r];
      cell.note = planes[0][r];
      cell.instrument = planes[1][r];
      cell.volume = planes[2][r];
      cell.effect = planes[3][r];
      cell.setParameter(static_cast<uint16_t>(planes[4][r] * 256 + planes[5][r]));
      sanitizeCell(cell);
    }
    ++t;
  }
  return kReadOk;
}

void readSamples(ByteView body, KvsLoad& load) {
  int slot = 1;
  for (ChunkReader c(body, true); c.valid(); c.nextChunk()) {
    if (!c.isChunk("samp")) continue;
    int i = slot++;
    if (i > load.instruments) continue;
    ImageInstrument& ins = load.slots[i - 1];
    if (ins.length == 0) continue;
    // The length is the instrument's; a body that is shorter leaves silence behind it.
    ins.data.assign(ins.length, 0);
    c.body().copy(0, ins.data.data(), ins.length);
    load.hasData[i - 1] = true;
  }
}

int readSongChunk(ByteView song, KvsLoad& load, ModuleImage& image) {
  for (ChunkReader c(song, true); c.valid(); c.nextChunk()) {
    int rc = kReadOk;
    if (c.isChunk("NAME")) image.songName = nameText(c.body(), kSongNameChars);
    else if (c.isChunk("INFO")) rc = readInfo(c.body(), load);
    else if (c.isChunk("INIT")) readInit(c.body(), image, load);
    else if (c.isChunk("PSEQ")) readSequence(c.body(), load);
    else if (c.isChunk("PATT")) readPatternTable(c.body(), load);
    else if (c.isChunk("INST")) rc = readInstruments(c.body(), load);
    else if (c.isChunk("TRAK")) rc = readTracks(c.body(), load, image);
    else if (c.isChunk("SAMP")) readSamples(c.body(), load);
    if (rc != kReadOk) return rc;
  }
  // A song without channels (no "INFO", or one that says 0) has nothing an editor or the player
  // could work on.
  if (load.channels == 0) return kReadDamaged;
  // Tracks the file announced but does not carry stay blank, so every pattern entry below
  // trackCount names a real track.
  if (image.tracks.size() < size_t(load.declaredTracks)) image.tracks.resize(load.declaredTracks);
  image.channelCount = uint8_t(load.channels);
  image.patternCount = uint16_t(load.patterns);
  const size_t entries = size_t(load.channels) * load.patterns;
  image.patternTable.assign(load.patternTable.begin(), load.patternTable.begin() + entries);
  for (uint16_t track : image.patternTable)
    if (track >= image.tracks.size()) return kReadDamaged;
  image.sequence.assign(load.sequence, load.sequence + load.sequenceLength);
  // An instrument whose sample data the file does not carry (a cut-off file) keeps its name
  // but no length, so nothing ever plays from a sample that is not there.
  int highest = load.instruments;
  for (int i = 0; i < kInstrumentCount; ++i) {
    ImageInstrument& ins = load.slots[i];
    if (ins.length != 0 && !load.hasData[i]) {
      ins.length = 0;
      ins.loopStart = -1;
      ins.loopEnd = 0;
      if (load.usedInstruments > 0) --load.usedInstruments;
    }
    // Data read for one length and a header that gave another later: the header's length.
    if (load.hasData[i]) ins.data.resize(ins.length, 0);
    if (!ins.name.empty() || ins.length != 0) highest = std::max(highest, i + 1);
  }
  image.instruments.assign(load.slots.begin(), load.slots.begin() + highest);
  image.usedInstruments = uint16_t(load.usedInstruments);
  // A file that stops after "INFO" (or names no pattern or entry) still gets what New gives a
  // song, so that it plays and edits: one pattern of track 0 (blank when the file has none) on
  // every channel, and one entry.
  if (image.patternCount == 0) {
    if (image.tracks.empty()) image.tracks.emplace_back();
    image.patternCount = 1;
    image.patternTable.assign(load.channels, 0);
  }
  if (image.sequence.empty()) image.sequence.push_back(0);
  return image.checkLimits();
}

// --- Writing ---------------------------------------------------------------------------------

void writeNameBody(ChunkWriter& w, const char* name, size_t maxChars) {
  size_t n = strnlen(name, maxChars);
  w.write(name, static_cast<uint32_t>(n));
  w.writeU8(0);
}

void writeInstrumentHeaders(ChunkWriter& w) {
  w.openChunk("INST");
  for (int i = 1; i <= song.instrumentCount; ++i) {
    const Instrument& ins = instrumentSlot(i);
    if (ins.length != 0) {
      uint8_t rec[samp::kBytes] = {0};
      std::memcpy(rec + samp::kName, ins.name, strnlen(ins.name, kInstrumentNameChars));
      putLe32(rec + samp::kLength, ins.length);
      bool loops = ins.loopStart >= 0;
      putLe32(rec + samp::kLoopStart, loops ? static_cast<uint32_t>(ins.loopStart) : 0);
      putLe32(rec + samp::kLoopEnd, loops ? ins.loopEnd : 0);
      putLe16(rec + samp::kC2Rate, ins.c2Rate);
      rec[samp::kVolume] = ins.volume;
      rec[samp::kBits] = 8;
      std::memcpy(rec + samp::kFileName, ins.fileName, strnlen(ins.fileName, samp::kFileNameChars));
      w.openChunk("samp");
      w.write(rec, samp::kBytes);
      w.closeChunk();
    } else {
      w.openChunk("text");
      writeNameBody(w, ins.name, kInstrumentNameChars);
      w.closeChunk();
    }
  }
  w.closeChunk();
}

void writeTracks(ChunkWriter& w) {
  w.openChunk("TRAK");
  for (int t = 0; t < song.trackCount; ++t) {
    uint8_t planes[6][kRowsPerTrack] = {};
    if (const TrackCell* cells = trackCells(t)) {
      for (int r = 0; r < kRowsPerTrack; ++r) {
        planes[0][r] = cells[r].note;
        planes[1][r] = cells[r].instrument;
        planes[2][r] = cells[r].volume;
        planes[3][r] = cells[r].effect;
        planes[4][r] = cells[r].parameterHigh;
        planes[5][r] = cells[r].parameterLow;
      }
    }
    w.openChunk("trak");
    w.writeU16(kRowsPerTrack);
    w.write(planes, sizeof planes);
    w.closeChunk();
  }
  w.closeChunk();
}

void writeSamples(ChunkWriter& w) {
  w.openChunk("SAMP");
  static const uint8_t kSilence[4096] = {};
  for (int i = 1; i <= song.instrumentCount; ++i) {
    const Instrument& ins = instrumentSlot(i);
    w.openChunk("samp");
    if (ins.length && ins.sample) {
      w.write(flatPointer(ins.sample), ins.length);
    } else {
      for (uint32_t left = ins.length; left > 0;) {
        uint32_t n = std::min<uint32_t>(left, sizeof kSilence);
        w.write(kSilence, n);
        left -= n;
      }
    }
    w.closeChunk();
  }
  w.closeChunk();
}

}  // namespace

namespace formats {

int parseKvs(ByteView file, ModuleImage& image) {
  image.sourceFormat = kFormatKvs;
  image.instrumentSlots = kInstrumentCount;
  image.namedSampleFiles = true;
  KvsLoad load;
  load.fileLength = uint32_t(file.size());
  for (ChunkReader top(file, true); top.valid(); top.nextChunk())
    if (top.isChunk("SONG")) return readSongChunk(top.body(), load, image);
  // Without a "SONG" chunk there is nothing to load; the user hears about it as a damaged file
  // rather than finding an empty song that claims to be loaded.
  return kReadDamaged;
}

}  // namespace formats

int writeKvs(const std::string& path) {
  std::string temporary = temporaryPathFor(path);
  if (temporary.empty()) return kSongFileError;
  bool ok;
  {
    ChunkWriter w(temporary, true);
    w.openChunk("SONG");
    w.openChunk("NAME");
    writeNameBody(w, song.songName, kSongNameChars);
    w.closeChunk();
    w.openChunk("INFO");
    w.writeU16(song.channelCount);
    w.writeU16(song.sequenceLength);
    w.writeU16(song.patternCount);
    w.writeU16(song.trackCount);
    w.writeU16(song.instrumentCount);
    w.closeChunk();
    w.openChunk("INIT");
    w.openChunk("sped");
    w.writeU16(song.initialSpeed);
    w.writeU16(song.initialTempo);
    w.closeChunk();
    w.openChunk("vpan");
    for (int ch = 0; ch < song.channelCount; ++ch) {
      w.writeU8(song.panning[ch].left);
      w.writeU8(song.panning[ch].right);
    }
    w.closeChunk();
    w.closeChunk();
    w.openChunk("PSEQ");
    w.write(song.sequence, std::min<uint32_t>(song.sequenceLength, kSequenceSize));
    w.closeChunk();
    w.openChunk("PATT");
    uint32_t entries = std::min<uint32_t>(
        static_cast<uint32_t>(song.channelCount) * song.patternCount, kPatternTableSize);
    for (uint32_t i = 0; i < entries; ++i) w.writeU16(song.patternTable[i]);
    w.closeChunk();
    writeInstrumentHeaders(w);
    writeTracks(w);
    writeSamples(w);
    w.closeChunk();
    ok = !w.failed();
  }
  return commitTemporary(temporary, path, ok);
}
