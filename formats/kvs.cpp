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

constexpr uint32_t kSampRecord = 62;
// Names are kept whole, up to what the song model holds: other formats bring song names of up
// to 44 characters and instrument names of 32, and a save must not cut them. (A 32-character
// instrument name fills its record field without a NUL; the reader stops at the field's end.)
constexpr int kSongNameChars = 44;
constexpr int kInstrumentNameChars = 32;

void copyName(char* to, size_t toSize, const uint8_t* from, size_t fromSize, size_t maxChars) {
  size_t n = 0;
  size_t limit = std::min({fromSize, maxChars, toSize - 1});
  while (n < limit && from[n]) {
    to[n] = static_cast<char>(from[n]);
    ++n;
  }
  std::memset(to + n, 0, toSize - n);
}

// --- Reading ---------------------------------------------------------------------------------

struct KvsLoad {
  uint32_t fileLength = 0;
  int declaredTracks = 0;   // trackCount as "INFO" gives it
  int loadedTracks = 0;
  int status = 0;
};

void readName(ChunkReader& c) {
  uint8_t body[kSongNameChars] = {0};
  uint32_t got = c.readBody(0, body, kSongNameChars);
  copyName(song.songName, sizeof song.songName, body, got, kSongNameChars);
}

int readInfo(ChunkReader& c, KvsLoad& load) {
  uint8_t rec[10] = {8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  c.readBody(0, rec, 10);
  int channels = rec[0];
  int sequence = getLe16(rec + 2), patterns = getLe16(rec + 4), tracks = getLe16(rec + 6);
  int instruments = rec[8];
  // Counts beyond the model's tables cannot be held: the file is refused, not cut.
  if (channels > MAX_CHANNELS || sequence > kSequenceSize || patterns > kMaxPatterns ||
      patterns * std::max(channels, 1) > kPatternTableSize || tracks > kMaxTracks ||
      instruments > kInstrumentCount)
    return kReadDamaged;
  song.channelCount = static_cast<uint8_t>(channels);
  song.sequenceLength = static_cast<uint16_t>(sequence);
  song.patternCount = static_cast<uint16_t>(patterns);
  load.declaredTracks = tracks;
  song.instrumentCount = static_cast<uint8_t>(instruments);
  song.instrumentSlots = kInstrumentCount;
  return 0;
}

void readInit(ChunkReader& outer) {
  ChunkReader c(&outer);
  if (!c.valid()) return;
  do {
    if (c.isChunk("sped")) {
      uint8_t rec[4] = {6, 0, 125, 0};
      c.readBody(0, rec, 4);
      song.initialSpeed = getLe16(rec);
      song.initialTempo = getLe16(rec + 2);
    } else if (c.isChunk("vpan")) {
      uint8_t pairs[2 * MAX_CHANNELS] = {0};
      c.readBody(0, pairs, 2u * song.channelCount);
      for (int ch = 0; ch < MAX_CHANNELS; ++ch) {
        bool used = ch < song.channelCount;
        song.panning[ch].left = used ? std::min<uint8_t>(pairs[2 * ch], 64) : 0;
        song.panning[ch].right = used ? std::min<uint8_t>(pairs[2 * ch + 1], 64) : 0;
      }
    }
  } while (c.nextChunk());
}

void readSequence(ChunkReader& c) {
  std::memset(song.sequence, 0, sizeof song.sequence);
  c.readBody(0, song.sequence, song.sequenceLength);
}

void readPatternTable(ChunkReader& c) {
  uint32_t entries = static_cast<uint32_t>(song.channelCount) * song.patternCount;
  std::vector<uint8_t> bytes(2 * entries, 0);
  c.readBody(0, bytes.data(), 2 * entries);
  std::memset(song.patternTable, 0, sizeof song.patternTable);
  for (uint32_t i = 0; i < entries; ++i) song.patternTable[i] = getLe16(&bytes[2 * i]);
}

int readInstruments(ChunkReader& outer, const KvsLoad& load) {
  song.usedInstruments = 0;
  ChunkReader c(&outer);
  int slot = 1;
  for (bool more = c.valid(); more; more = c.nextChunk(), ++slot) {
    // Slots beyond "INFO"'s instrument count are not part of the song.
    if (slot > song.instrumentCount) continue;
    Instrument& ins = instrumentSlot(slot);
    if (c.isChunk("samp")) {
      uint8_t rec[kSampRecord] = {0};
      putLe16(rec + 44, kDefaultC2Rate);
      rec[46] = 64;
      rec[47] = 8;
      c.readBody(0, rec, kSampRecord);
      copyName(ins.name, sizeof ins.name, rec, 32, kInstrumentNameChars);
      ins.length = getLe32(rec + 32);
      // A sample cannot be longer than the file that holds it.
      if (ins.length > load.fileLength) return kReadDamaged;
      uint32_t loopStart = getLe32(rec + 36), loopEnd = getLe32(rec + 40);
      ins.c2Rate = getLe16(rec + 44);
      ins.volume = rec[46];
      ins.bits = rec[47];
      copyName(ins.fileName, sizeof ins.fileName, rec + 48, 14, 12);
      if (loopEnd == 0) {
        ins.loopStart = -1;
        ins.loopEnd = ins.length ? ins.length - 1 : 0;
      } else {
        ins.loopStart = static_cast<int32_t>(std::min<uint32_t>(loopStart, INT32_MAX));
        ins.loopEnd = loopEnd;
      }
      ++song.usedInstruments;
    } else if (c.isChunk("text")) {
      uint8_t body[kInstrumentNameChars] = {0};
      uint32_t got = c.readBody(0, body, kInstrumentNameChars);
      copyName(ins.name, sizeof ins.name, body, got, kInstrumentNameChars);
    }
  }
  validateInstruments();
  return 0;
}

int readTracks(ChunkReader& outer, KvsLoad& load) {
  ChunkReader c(&outer);
  int t = 0;
  for (bool more = c.valid(); more; more = c.nextChunk()) {
    if (!c.isChunk("trak")) continue;
    if (t >= load.declaredTracks) return kReadDamaged;  // more tracks than "INFO" announced
    uint8_t count[2] = {0, 0};
    c.readBody(0, count, 2);
    uint32_t rows = getLe16(count);
    if (rows > kRowsPerTrack) return kReadDamaged;
    if (t >= song.trackCount) {
      int rc = createTrack();
      if (rc != 0) return rc == kSongNoMemory ? kReadNoMemory : kReadDamaged;
    }
    TrackCell* cells = trackCells(t);
    std::memset(static_cast<void*>(cells), 0, kTrackBytes);
    uint8_t planes[6][kRowsPerTrack] = {};
    uint32_t body = c.chunkSize() >= 2 ? c.chunkSize() - 2 : 0;
    // A plane is read only while it fits the chunk whole, so a chunk carrying the first planes
    // only leaves the later fields 0.
    for (uint32_t k = 0; k < 6 && (k + 1) * rows <= body; ++k)
      c.readBody(2 + k * rows, planes[k], rows);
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
    load.loadedTracks = std::max(load.loadedTracks, t);
  }
  return 0;
}

int readSamples(ChunkReader& outer) {
  ChunkReader c(&outer);
  int slot = 1;
  for (bool more = c.valid(); more; more = c.nextChunk()) {
    if (!c.isChunk("samp")) continue;
    int i = slot++;
    if (i > song.instrumentCount) continue;
    Instrument& ins = instrumentSlot(i);
    uint32_t length = ins.length;
    if (length == 0) continue;
    if (allocateInstrumentSample(i, length) != 0) return kReadNoMemory;
    uint8_t* data = flatPointer(ins.sample);
    // The length is the instrument's; a body that is shorter leaves silence behind it.
    uint32_t got = c.readBody(0, data, length);
    std::memset(data + got, 0, length - got);
  }
  return 0;
}

int readSongChunk(ChunkReader& outer, KvsLoad& load) {
  ChunkReader c(&outer);
  for (bool more = c.valid(); more; more = c.nextChunk()) {
    int rc = 0;
    if (c.isChunk("NAME")) readName(c);
    else if (c.isChunk("INFO")) rc = readInfo(c, load);
    else if (c.isChunk("INIT")) readInit(c);
    else if (c.isChunk("PSEQ")) readSequence(c);
    else if (c.isChunk("PATT")) readPatternTable(c);
    else if (c.isChunk("INST")) rc = readInstruments(c, load);
    else if (c.isChunk("TRAK")) rc = readTracks(c, load);
    else if (c.isChunk("SAMP")) rc = readSamples(c);
    if (rc != 0) return rc;
  }
  // Tracks the file announced but does not carry stay blank, so every pattern entry below
  // trackCount names a real track.
  while (song.trackCount < load.declaredTracks) {
    int rc = createTrack();
    if (rc != 0) return rc == kSongNoMemory ? kReadNoMemory : kReadDamaged;
  }
  uint32_t entries = static_cast<uint32_t>(song.channelCount) * song.patternCount;
  for (uint32_t i = 0; i < entries; ++i)
    if (song.patternTable[i] >= song.trackCount) return kReadDamaged;
  // An instrument whose sample data the file does not carry (a cut-off file) keeps its name
  // but no length, so nothing ever plays from a sample that is not there.
  for (int i = 1; i <= kInstrumentCount; ++i) {
    Instrument& ins = instrumentSlot(i);
    if (ins.length != 0 && ins.sample == 0) {
      ins.length = 0;
      ins.loopStart = -1;
      ins.loopEnd = 0;
      if (song.usedInstruments > 0) --song.usedInstruments;
    }
  }
  // A song without channels (no "INFO", or one that says 0) has nothing an editor or the player
  // could work on.
  if (song.channelCount == 0) return kReadDamaged;
  return 0;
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
      uint8_t rec[kSampRecord] = {0};
      std::memcpy(rec, ins.name, strnlen(ins.name, kInstrumentNameChars));
      putLe32(rec + 32, ins.length);
      bool loops = ins.loopStart >= 0;
      putLe32(rec + 36, loops ? static_cast<uint32_t>(ins.loopStart) : 0);
      putLe32(rec + 40, loops ? ins.loopEnd : 0);
      putLe16(rec + 44, ins.c2Rate);
      rec[46] = ins.volume;
      rec[47] = 8;
      std::memcpy(rec + 48, ins.fileName, strnlen(ins.fileName, 12));
      w.openChunk("samp");
      w.write(rec, kSampRecord);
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

int readKvs(platform::FileHandle file) {
  uint32_t length = 0, ignored = 0;
  platform::fileSeek(file, 0, platform::SeekFrom::end, length);
  platform::fileSeek(file, 0, platform::SeekFrom::start, ignored);
  KvsLoad load;
  load.fileLength = length;
  ChunkReader top(file, length, true);
  for (bool more = top.valid(); more; more = top.nextChunk()) {
    if (!top.isChunk("SONG")) continue;
    int rc = readSongChunk(top, load);
    if (rc != 0) return rc;
    song.sourceFormat = kFormatKvs;
    return 0;
  }
  // Without a "SONG" chunk there is nothing to load; the user hears about it as a damaged file
  // rather than finding an empty song that claims to be loaded.
  return kReadDamaged;
}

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
