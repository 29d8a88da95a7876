/*
 * Holds the single song record and carries out the edits on it, with the rows and samples in flat
 * memory and the record keeping only their addresses and tables. Edits check their arguments
 * first, then change the record, and most set the unsaved flag. Where a step frees or moves tracks
 * or samples, the output is stopped beforehand and playback is told afterwards to look its
 * addresses up again. Playback is reached only through the installed notification table, whose
 * entries may be empty. Building a song from nothing starts at clearSong and leaves the unsaved
 * flag to the caller.
 */
#include "engine/model/song.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/model/playback_notifications.h"
#include "engine/model/undo_journal.h"
#include "platform/audio.h"
#include "platform/save_file.h"

Song song;
bool songModified = false;
std::string songFileName;
uint32_t songClearCount = 0;

// The texts are string literals, so the caller frees nothing. kSongBadArgument has no case of its
// own: it shares the default text with codes not listed here.
const char* songResultText(int code) {
  switch (code) {
    case kSongOk: return "";
    case kSongFileError: return "File error!";
    case kSongNoMemory: return "Not enough memory";
    case kSongTableFull: return "Too many tracks or patterns!";
    default: return "Invalid value!";
  }
}

namespace {

PlaybackNotifications gNotifications;

// Skips an entry playback has not installed. forgetSample takes an argument, so freeSample tests
// that pointer itself.
void tell(void (*notification)()) {
  if (notification) notification();
}

// The scratch slot is the instrument library's workbench, not part of the song.
void markSlotModified(int slot) {
  if (slot != kScratchSlot) songModified = true;
}

// createTrack without the unsaved flag, for the operations that build a song from nothing.
int appendTrack() {
  if (song.trackCount >= kMaxTracks) return kSongTableFull;
  FlatAddress a = flatAlloc(kTrackBytes);
  // The track gets its number only once the allocation has succeeded, so a failure leaves
  // trackCount and the table as they were.
  if (a == 0) return kSongNoMemory;
  // Six zero bytes are an empty cell, so clearing the block makes all 64 rows blank.
  std::memset(flatPointer(a), 0, kTrackBytes);
  song.trackTable[song.trackCount++] = a;
  return kSongOk;
}

bool validTrack(int track) { return track >= 0 && track < song.trackCount && song.trackTable[track] != 0; }
bool validRow(int row) { return row >= 0 && row < kRowsPerTrack; }

// Operations that free or move tracks or samples must not race the audio callback that reads
// them: the output stops first (a song or a preview alike).
void stopPlaybackForChange() { tell(gNotifications.stopOutput); }

// Frees a slot's sample after making sure no voice still plays or names it.
void freeSample(Instrument& in) {
  // The voices must let go while the address is still valid, so this comes before flatFree. The
  // slot's length stays as it is: whoever calls this sets it afterwards, or the header would claim
  // bytes that are gone.
  if (in.sample && gNotifications.forgetSample) gNotifications.forgetSample(in.sample);
  flatFree(in.sample);
  in.sample = 0;
}

// The sample has to be freed before the record is overwritten, because the overwrite loses its
// address. The caller chooses the loop start: clearSong passes 0, deleteInstrument passes -1 for
// no loop.
void resetSlot(Instrument& in, int32_t loopStart) {
  freeSample(in);
  in = Instrument{};
  in.loopStart = loopStart;
}

// Cuts [first, first + count) to the rows that exist; false when nothing is left.
bool clampRange(int& first, int& count) {
  // Rows before 0 are taken off the count: first -3 with count 10 becomes first 0 with count 7. At
  // the other end, first 60 with count 10 keeps 4 rows, and first 70 gives -6, hence false.
  if (first < 0) {
    count += first;
    first = 0;
  }
  count = std::min(count, kRowsPerTrack - first);
  return count > 0;
}

}  // namespace

void setPlaybackNotifications(const PlaybackNotifications& table) { gNotifications = table; }
const PlaybackNotifications& playbackNotifications() { return gNotifications; }

std::vector<FlatAddress> songBlocks() {
  // Tracks come first, then samples. The loop takes in the scratch slot too, because clearSong
  // resets all 65 slots.
  std::vector<FlatAddress> blocks(song.trackTable, song.trackTable + song.trackCount);
  for (const Instrument& in : song.instruments)
    if (in.sample) blocks.push_back(in.sample);
  return blocks;
}

void clearSong() {
  // Must come first: the audio callback may still be reading the tracks and samples freed below.
  stopPlaybackForChange();
  ++songClearCount;
  // New, Open and every reader start here: no step of the old song may be undone into the new.
  undoClear();
  tell(gNotifications.silenceVoices);
  for (int t = 0; t < song.trackCount; ++t) flatFree(song.trackTable[t]);
  song.trackCount = 0;
  // trackCount is already 0 here, so trackCells answers nullptr for any number and a lookup
  // through it cannot reach a freed block.
  tell(gNotifications.tracksChanged);
  for (Instrument& in : song.instruments) resetSlot(in, 0);
  // Fields the clear leaves alone: the mono switch, the source format and the row colours.
  uint16_t mono = song.monoOutput, format = song.sourceFormat;
  uint8_t highlight[kRowsPerTrack];
  std::memcpy(highlight, song.rowHighlight, sizeof highlight);
  std::memset(song.trackTable, 0, sizeof song.trackTable);
  std::memset(song.patternTable, 0, sizeof song.patternTable);
  std::memset(song.sequence, 0, sizeof song.sequence);
  std::memset(song.songName, 0, sizeof song.songName);
  song.channelCount = 0;
  song.instrumentCount = 0;
  song.sequenceLength = 0;
  song.patternCount = 0;
  song.trackCount = 0;
  song.initialSpeed = 6;
  song.initialTempo = 125;
  for (ChannelPanning& p : song.panning) p = ChannelPanning{};
  song.instrumentSlots = 0;
  song.usedInstruments = 0;
  song.monoOutput = mono;
  song.sourceFormat = format;
  std::memcpy(song.rowHighlight, highlight, sizeof highlight);
}

int newSong(int channels) {
  // Checked before clearSong, so a bad channel count leaves the present song untouched.
  if (channels < 1 || channels > MAX_CHANNELS) return kSongBadArgument;
  clearSong();
  // When this fails the old song is already gone and what remains is an empty song with
  // channelCount 0. On success the pattern table is still all zeros from the clear, so every
  // channel of pattern 0 names this track.
  if (int rc = appendTrack()) return rc;
  song.sequenceLength = 1;
  song.patternCount = 1;
  song.instrumentSlots = kInstrumentCount;
  song.sourceFormat = kFormatKvs;
  song.channelCount = uint8_t(channels);
  tell(gNotifications.songRestarted);
  return kSongOk;
}

int createTrack() { return createTracks(1); }

int createTracks(int count) {
  if (count < 0) return kSongBadArgument;
  // The limit is tested for the whole batch before anything is allocated; after that only a lack
  // of memory can stop the loop.
  if (song.trackCount + count > kMaxTracks) return kSongTableFull;
  const int first = song.trackCount;
  for (int i = 0; i < count; ++i) {
    if (int rc = appendTrack()) {
      // Nothing names the new tracks yet: they go as they came.
      while (song.trackCount > first) {
        flatFree(song.trackTable[--song.trackCount]);
        song.trackTable[song.trackCount] = 0;
      }
      return rc;
    }
  }
  if (count > 0) songModified = true;
  return kSongOk;
}

// The pointer holds only while the track stays where it is. Take it again after anything that
// frees or renumbers tracks, such as clearSong, optimizeTracks or makeDistinctTracks.
TrackCell* trackCells(int track) {
  if (!validTrack(track)) return nullptr;
  return reinterpret_cast<TrackCell*>(flatPointer(song.trackTable[track]));
}

TrackCell getCell(int track, int row) {
  TrackCell* cells = trackCells(track);
  if (!cells || !validRow(row)) return TrackCell{};
  return cells[row];
}

// The volume byte is the volume plus 1, so its top value 65 means volume 64. A note of 97 to 127
// becomes 0 while 128, the key-off, stays. Effect and parameter are not touched.
void sanitizeCell(TrackCell& cell) {
  if (cell.note > kHighestNote && cell.note != kNoteKeyOff) cell.note = 0;
  if (cell.instrument > kInstrumentCount) cell.instrument = 0;
  if (cell.volume > 65) cell.volume = 65;
}

void setCell(int track, int row, int note, int instrument, int volume, int effect, int32_t parameter) {
  TrackCell* cells = trackCells(track);
  if (!cells || !validRow(row)) return;
  TrackCell& c = cells[row];
  // Kept for the comparison at the end: writing the values a cell already holds does not mark the
  // song modified. The fields are only cut to their size, not checked, so the caller keeps them in
  // range.
  const TrackCell before = c;
  if (note >= 0) c.note = uint8_t(note);
  if (instrument >= 0) c.instrument = uint8_t(instrument);
  if (volume >= 0) c.volume = uint8_t(volume);
  if (effect >= 0) c.effect = uint8_t(effect);
  if (parameter >= 0) c.setParameter(uint16_t(parameter));
  if (!(c == before)) songModified = true;
}

void insertRow(int track, int row) {
  TrackCell* cells = trackCells(track);
  if (!cells || !validRow(row)) return;
  // For row 60 this moves rows 60..62, 18 bytes, to 61..63. For row 63 it moves nothing and the
  // row is just emptied. The ranges overlap, hence memmove.
  std::memmove(cells + row + 1, cells + row, (kRowsPerTrack - 1 - row) * kCellBytes);
  cells[row] = TrackCell{};
  songModified = true;
}

void deleteRow(int track, int row) {
  TrackCell* cells = trackCells(track);
  if (!cells || !validRow(row)) return;
  // For row 60 this moves rows 61..63 to 60..62. For row 63 the length is 0 and only the clearing
  // below takes effect.
  std::memmove(cells + row, cells + row + 1, (kRowsPerTrack - 1 - row) * kCellBytes);
  cells[kRowsPerTrack - 1] = TrackCell{};
  songModified = true;
}

void clearRows(int track, int firstRow, int count) {
  TrackCell* cells = trackCells(track);
  if (!cells || !clampRange(firstRow, count)) return;
  // clampRange has made the count positive and kept the range inside the track, so the product
  // cannot pass the end of the block.
  std::memset(static_cast<void*>(cells + firstRow), 0, count * kCellBytes);
  songModified = true;
}

void copyRows(FlatAddress destination, FlatAddress source, int rows) {
  if (destination == 0 || source == 0 || rows <= 0) return;
  // memmove, so source and destination may overlap within one track. The row count is capped at 64
  // but not measured from the addresses: the caller makes sure both blocks hold that many rows
  // from where they point.
  std::memmove(flatPointer(destination), flatPointer(source), std::min(rows, kRowsPerTrack) * kCellBytes);
  songModified = true;
}

void mixRows(FlatAddress destination, FlatAddress source, int rows) {
  if (destination == 0 || source == 0 || rows <= 0) return;
  auto* d = reinterpret_cast<TrackCell*>(flatPointer(destination));
  auto* s = reinterpret_cast<const TrackCell*>(flatPointer(source));
  // A destination cell that holds nothing but a parameter counts as empty, so its parameter is
  // replaced as well.
  for (int r = 0; r < std::min(rows, kRowsPerTrack); ++r)
    if (d[r].empty()) d[r] = s[r];
  songModified = true;
}

int writeRows(int track, int firstRow, int count, platform::FileHandle file) {
  if (!validTrack(track) || !clampRange(firstRow, count)) return kSongBadArgument;
  uint32_t bytes = count * kCellBytes, moved = 0;
  // The offset is in bytes from the start of the track: row 10 begins at 60. The range was cut to
  // the track above, so fewer rows than asked for may be written and still count as success.
  int rc = flatToFile(file, song.trackTable[track] + firstRow * kCellBytes, bytes, &moved);
  return rc == 0 && moved == bytes ? kSongOk : kSongFileError;
}

int readRows(int track, int firstRow, int count, platform::FileHandle file) {
  if (!validTrack(track) || !clampRange(firstRow, count)) return kSongBadArgument;
  uint32_t bytes = count * kCellBytes, moved = 0;
  int rc = fileToFlat(file, song.trackTable[track] + firstRow * kCellBytes, bytes, &moved);
  // A read that breaks off has already overwritten some cells, so the song counts as modified even
  // when an error is returned.
  if (moved > 0) songModified = true;
  return rc == 0 && moved == bytes ? kSongOk : kSongFileError;
}

void optimizeTracks() {
  stopPlaybackForChange();
  const int entries = song.channelCount * song.patternCount;
  // Each track is compared with those after it, so the copy that survives has the lowest number.
  // The first index needs no correction, because only tracks above it are removed.
  for (int i = 0; i < song.trackCount - 1; ++i) {
    for (int j = i + 1; j < song.trackCount;) {
      if (flatCompare(song.trackTable[i], song.trackTable[j], kTrackBytes) != 0) {
        ++j;
        continue;
      }
      flatFree(song.trackTable[j]);
      songModified = true;
      // Closes the gap so that numbers stay dense. j is not advanced afterwards, since the next
      // track to compare has just moved into place j.
      std::memmove(song.trackTable + j, song.trackTable + j + 1, (song.trackCount - j - 1) * sizeof(FlatAddress));
      song.trackTable[--song.trackCount] = 0;
      // The pattern table must follow at once, before the next comparison. With i = 1 and j = 3,
      // entries naming 3 now name 1, entries naming 4 become 3, and lower ones stay.
      for (int k = 0; k < entries; ++k) {
        uint16_t& e = song.patternTable[k];
        if (e == j)
          e = uint16_t(i);
        else if (e > j)
          --e;
      }
    }
  }
  tell(gNotifications.tracksChanged);
}

uint16_t patternTrack(int pattern, int channel) {
  if (pattern < 0 || channel < 0 || channel >= song.channelCount) return 0;
  // Patterns lie one after another, one entry per channel: with 4 channels, pattern 3 channel 2 is
  // entry 14. A change of channelCount therefore shifts every pattern after the first, which is
  // why setChannelCount repacks the table.
  int at = pattern * song.channelCount + channel;
  return at < kPatternTableSize ? song.patternTable[at] : 0;
}

void setPatternTrack(int pattern, int channel, uint16_t track) {
  if (pattern < 0 || channel < 0 || channel >= song.channelCount) return;
  int at = pattern * song.channelCount + channel;
  // Playback is not told here, so an editor can set several entries and then call
  // patternTracksChanged once.
  if (at >= kPatternTableSize || song.patternTable[at] == track) return;
  song.patternTable[at] = track;
  songModified = true;
}

void patternTracksChanged() { tell(gNotifications.tracksChanged); }

bool patternCountFits(int patterns) {
  // A song without channels yet is counted as having one, so kMaxPatterns is then the only limit
  // that matters. At 16 channels the table holds exactly 255 patterns.
  return patterns >= 0 && patterns <= kMaxPatterns &&
         patterns * std::max<int>(song.channelCount, 1) <= kPatternTableSize;
}

int setPatternCount(int patterns) {
  if (!patternCountFits(patterns)) return kSongTableFull;
  // Only the count changes; the entries in the pattern table are neither moved nor cleared.
  song.patternCount = uint16_t(patterns);
  songModified = true;
  return kSongOk;
}

int setChannelCount(int channels) {
  if (channels < 1 || channels > MAX_CHANNELS) return kSongBadArgument;
  const int old = song.channelCount, n = channels, patterns = song.patternCount;
  if (patterns * n > kPatternTableSize) return kSongTableFull;
  if (n != old) stopPlaybackForChange();  // the same count moves nothing
  uint16_t* t = song.patternTable;
  if (old == 0) {
    // Without channels there was no layout to carry over, so every pattern starts out naming track
    // 0.
    std::fill(t, t + kPatternTableSize, 0);
  } else if (n <= old) {
    // Narrowing goes forwards, since each pattern moves to a lower place. From 6 channels to 4,
    // pattern 1 moves from entry 6 to entry 4, over entries of pattern 0 that are being dropped.
    for (int p = 0; p < patterns; ++p) std::memmove(t + p * n, t + p * old, n * sizeof *t);
    std::fill(t + patterns * n, t + patterns * old, 0);
  } else {
    // Widening goes backwards, since each pattern moves to a higher place and would otherwise
    // overwrite the next one before that was moved. From 4 channels to 6 with 3 patterns, entries
    // 8..11 go to 12..15 first, and the new channels 16 and 17 are set to track 0.
    for (int p = patterns - 1; p >= 0; --p) {
      std::memmove(t + p * n, t + p * old, old * sizeof *t);
      std::fill(t + p * n + old, t + p * n + n, 0);
    }
  }
  song.channelCount = uint8_t(n);
  songModified = true;
  // Both calls wait until channelCount and the table agree on the new layout, because finding a
  // voice's track needs the two together.
  tell(gNotifications.channelsChanged);
  tell(gNotifications.tracksChanged);
  return kSongOk;
}

int makeDistinctTracks() {
  const int entries = song.channelCount * song.patternCount;
  // The spare track 0 needs a number too, so this limit is one tighter than the pattern table's:
  // 255 patterns of 16 channels fill the table with 4080 entries but would need 4081 tracks.
  if (entries > kPatternTableSize || entries + 1 > kMaxTracks) return kSongTableFull;
  stopPlaybackForChange();
  songModified = true;
  if (song.trackCount == 0)
    if (int rc = appendTrack()) return rc;
  // Tracks beyond 0 are replaced by fresh blank ones, one per pattern channel.
  for (int t = 1; t < song.trackCount; ++t) flatFree(song.trackTable[t]);
  // The addresses were freed just above; zeroing them makes validTrack refuse these numbers.
  for (int t = 1; t < song.trackCount; ++t) song.trackTable[t] = 0;
  song.trackCount = 1;
  int rc = kSongOk;
  for (int k = 0; k < entries && rc == kSongOk; ++k) {
    // trackCount is 1 when the loop starts, so the track made in round k gets number k + 1, which
    // is what the entry stores. The first failure ends the loop with that entry at 0.
    rc = appendTrack();
    song.patternTable[k] = rc == kSongOk ? uint16_t(k + 1) : 0;
  }
  tell(gNotifications.tracksChanged);
  return rc;
}

void setDefaultPanning(int mode) {
  if (mode != 0 && mode != 1) return;
  for (int c = 0; c < MAX_CHANNELS; ++c) {
    // Mode 1 goes by the place in each group of four: channel 7 has place 3 and goes left, channel
    // 5 has place 1 and goes right.
    bool left = mode == 1 ? ((c & 3) == 0 || (c & 3) == 3) : (c % 2 == 0);
    song.panning[c] = left ? ChannelPanning{64, 0} : ChannelPanning{0, 64};
  }
}

void setRowHighlight(int measure) {
  if (measure <= 0) measure = kRowsPerTrack;
  // With measure 16, rows 0, 16, 32 and 48 get 18 and the others 19. A measure of 0 or less was
  // turned into 64, which marks row 0 alone.
  for (int r = 0; r < kRowsPerTrack; ++r) song.rowHighlight[r] = r % measure == 0 ? 18 : 19;
}

void setInitialSettings(uint16_t speed, uint16_t tempo, const ChannelPanning (&panning)[MAX_CHANNELS]) {
  // Compared before the fields are overwritten, so that confirming unchanged settings does not
  // mark the song modified. Playback is told of the panning either way.
  const bool same = song.initialSpeed == speed && song.initialTempo == tempo &&
                    std::equal(std::begin(panning), std::end(panning), song.panning, [](auto a, auto b) {
                      return a.left == b.left && a.right == b.right;
                    });
  song.initialSpeed = speed;
  song.initialTempo = tempo;
  std::copy(std::begin(panning), std::end(panning), song.panning);
  if (!same) songModified = true;
  tell(gNotifications.panningChanged);
}

void setSequenceEntry(int entry, int pattern) {
  // The stored entry is one byte, so the comparison uses the number cut to a byte as well.
  if (entry < 0 || entry >= kSequenceSize || song.sequence[entry] == uint8_t(pattern)) return;
  song.sequence[entry] = uint8_t(pattern);
  songModified = true;
}

int insertSequenceEntry(int entry) {
  if (song.sequenceLength >= kSequenceSize) return kSongTableFull;
  if (entry < 0 || entry > song.sequenceLength) return kSongBadArgument;
  uint8_t* at = song.sequence + entry;
  // The length is at most 254 here, so the last entry moved lands on index 254 at the furthest.
  // With entry equal to the length nothing moves and the new entry goes at the end.
  std::memmove(at + 1, at, size_t(song.sequenceLength - entry));
  *at = 0;
  ++song.sequenceLength;
  songModified = true;
  return kSongOk;
}

void deleteSequenceEntry(int entry) {
  if (song.sequenceLength < 2 || entry < 0 || entry >= song.sequenceLength) return;
  uint8_t* at = song.sequence + entry;
  // Taking entry 1 out of 5 moves 3 bytes down; index 4, now past the end, is then cleared.
  std::memmove(at, at + 1, size_t(song.sequenceLength - entry - 1));
  song.sequence[--song.sequenceLength] = 0;
  songModified = true;
}

void setSongName(const std::string& name) {
  // Zeroed over its full size, so a longer old name leaves no remains and the comparison can cover
  // the whole field. One byte is held back for the closing zero.
  char now[sizeof song.songName] = {};
  std::memcpy(now, name.data(), std::min(name.size(), sizeof now - 1));
  if (std::memcmp(now, song.songName, sizeof now) == 0) return;
  std::memcpy(song.songName, now, sizeof now);
  songModified = true;
}

// --- Instruments -------------------------------------------------------------------------

int allocateInstrumentSample(int slot, uint32_t length) {
  if (!validSlot(slot)) return kSongBadArgument;
  stopPlaybackForChange();
  Instrument& in = instrumentSlot(slot);
  freeSample(in);
  // Set before the new block is asked for: if the heap refuses it, the slot is left consistent,
  // with no sample and length 0. The old sample is given back first, so its room can serve the new
  // one, but it cannot be restored.
  in.length = 0;
  markSlotModified(slot);
  if (length == 0) return kSongOk;
  in.sample = flatAlloc(length);
  if (in.sample == 0) return kSongNoMemory;
  in.length = length;
  return kSongOk;
}

namespace {

// The text after the last "/", at most 12 characters (an 8.3 name).
void storeFileName(char (&dest)[13], const std::string& path) {
  // A path without a slash is used whole. Longer names are cut to 12 characters, and the zeroed
  // field supplies the closing zero.
  size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::memset(dest, 0, sizeof dest);
  std::memcpy(dest, base.data(), std::min<size_t>(base.size(), sizeof dest - 1));
}

}  // namespace

int loadInstrumentSample(int slot, const std::string& path, uint16_t c2Rate, uint8_t volume,
                         int32_t loopStart, uint32_t loopEnd) {
  if (!validSlot(slot)) return kSongBadArgument;
  // The slot changes only once the whole file is in memory: a file that cannot be opened or
  // read, or a sample the heap cannot hold, leaves the old sample under its old header.
  platform::FileHandle file;
  if (platform::fileOpen(path, platform::OpenMode::read, file) != 0) return kSongFileError;
  uint32_t size = 0, ignored = 0;
  // Seeking to the end yields the size through the last argument; the second seek goes back to the
  // start for the read.
  int rc = platform::fileSeek(file, 0, platform::SeekFrom::end, size);
  if (rc == 0) rc = platform::fileSeek(file, 0, platform::SeekFrom::start, ignored);
  if (rc != 0) {
    platform::fileClose(file);
    return kSongFileError;
  }
  // Old and new sample are in the heap together until the swap below, so there must be room for
  // both. An empty file allocates nothing and gives a slot with length 0.
  FlatAddress data = size ? flatAlloc(size) : 0;
  if (size && !data) {
    platform::fileClose(file);
    return kSongNoMemory;
  }
  uint32_t moved = 0;
  rc = size ? fileToFlat(file, data, size, &moved) : 0;
  platform::fileClose(file);
  if (rc != 0 || moved != size) {
    flatFree(data);
    return kSongFileError;
  }
  // Left until the data is complete, so a failed load does not interrupt what is playing.
  stopPlaybackForChange();
  Instrument& in = instrumentSlot(slot);
  freeSample(in);
  in.sample = data;
  in.length = size;
  storeFileName(in.fileName, path);
  in.c2Rate = c2Rate;
  in.volume = std::min<uint8_t>(volume, 64);
  // With 1000 bytes, a loop 200..5000 becomes 200..1000. A loop 200..150 passes these two lines
  // and is caught by the test below, giving start -1 and end 1000.
  in.loopStart = loopEnd == 0 || loopStart < 0 || uint32_t(loopStart) >= size ? -1 : loopStart;
  in.loopEnd = in.loopStart < 0 || loopEnd >= size ? size : loopEnd;
  if (in.loopStart >= 0 && in.loopEnd <= uint32_t(in.loopStart)) {
    in.loopStart = -1;  // a loop that ends where it starts, or before, is none
    in.loopEnd = size;
  }
  markSlotModified(slot);
  return kSongOk;
}

int saveInstrumentSample(int slot, const std::string& path) {
  if (!validSlot(slot)) return kSongFileError;
  const Instrument& in = instrumentSlot(slot);
  // Written to a temporary file first and renamed over the old one, so that a failed save
  // (a full disk) leaves the old file as it was.
  std::string temporary;
  platform::FileHandle file;
  if (platform::createSaveTemporary(path, temporary) != 0) return kSongFileError;
  if (platform::fileCreate(temporary, file) != 0) {
    platform::commitSaveTemporary(temporary, path, false);
    return kSongFileError;
  }
  uint32_t moved = 0;
  // A slot without data writes nothing and still makes a file, an empty one.
  int rc = in.length && in.sample ? flatToFile(file, in.sample, in.length, &moved) : 0;
  int closeRc = platform::fileClose(file);
  // A short write or a failed close counts as a failed save, just like an error from the write
  // itself. The outcome is handed to commitSaveTemporary, which ends each path that has a
  // temporary name.
  const bool ok = rc == 0 && closeRc == 0 && moved == (in.sample ? in.length : 0);
  return platform::commitSaveTemporary(temporary, path, ok) == 0 ? kSongOk : kSongFileError;
}

void deleteInstrument(int slot) {
  if (!validSlot(slot)) return;
  stopPlaybackForChange();
  resetSlot(instrumentSlot(slot), -1);
  markSlotModified(slot);
}

void setInstrumentName(int slot, const std::string& name) {
  if (!validSlot(slot)) return;
  Instrument& in = instrumentSlot(slot);
  char now[sizeof in.name] = {};
  std::memcpy(now, name.data(), std::min(name.size(), sizeof now - 1));
  if (std::memcmp(now, in.name, sizeof now) == 0) return;
  std::memcpy(in.name, now, sizeof now);
  markSlotModified(slot);
}

void setInstrumentHeader(int slot, const Instrument& header) {
  if (!validSlot(slot)) return;
  Instrument& in = instrumentSlot(slot);
  // The old header, kept to find out at the end whether any edited field really changed.
  const Instrument before = in;
  std::lock_guard lock(platform::audioMutex());
  int32_t start = header.loopStart;
  uint32_t end = header.loopEnd;
  // Loop points the dialogs did not change stay as the song has them.
  bool changed = start != in.loopStart || end != in.loopEnd;
  // With 1000 bytes, a new loop 200..5000 is cut to 200..1000, while a start of 1200 lies past the
  // cut end and becomes -1.
  if (changed && start >= 0 && (uint32_t(start) >= in.length || end > in.length || end <= uint32_t(start))) {
    end = std::min(end, in.length);
    if (end <= uint32_t(start)) start = -1;
  }
  // Without a loop the end must equal the length, since it is then where playback stops.
  if (changed && start < 0) end = in.length;
  in.loopStart = start;
  in.loopEnd = end;
  in.c2Rate = header.c2Rate;
  in.volume = std::min<uint8_t>(header.volume, 64);
  in.bits = header.bits;
  std::memcpy(in.fileName, header.fileName, sizeof in.fileName);
  in.fileName[sizeof in.fileName - 1] = 0;
  // Compares the values as stored, after the limits were applied: asking for volume 80 on a slot
  // already at 64 changes nothing.
  if (in.loopStart != before.loopStart || in.loopEnd != before.loopEnd || in.c2Rate != before.c2Rate ||
      in.volume != before.volume || in.bits != before.bits ||
      std::memcmp(in.fileName, before.fileName, sizeof in.fileName) != 0)
    markSlotModified(slot);
}

void countInstruments() {
  int highest = 0;
  for (int s = 1; s <= kInstrumentCount; ++s) {
    const Instrument& in = instrumentSlot(s);
    // A name alone keeps a slot in the count. With samples in slots 1 and 2 and only a name in
    // slot 5, instrumentCount is 5 and usedInstruments is 2.
    if (in.name[0] != 0 || in.length != 0) highest = s;
  }
  song.instrumentCount = uint8_t(highest);
  int used = 0;
  for (int s = 1; s <= highest; ++s) used += instrumentSlot(s).length != 0;
  song.usedInstruments = uint16_t(used);
}

void validateInstruments() {
  // Goes up to instrumentCount, so countInstruments or a reader must have set that first; slots
  // above it are not looked at.
  for (int s = 1; s <= song.instrumentCount && s <= kSlotCount; ++s) {
    Instrument& in = instrumentSlot(s);
    // The end is cut before it is compared with the start, so a loop lying wholly past the data
    // ends up as none: 1200..1500 in 1000 bytes gives start -1 and end 1000.
    if (in.loopEnd > in.length) in.loopEnd = in.length;
    if (in.loopStart >= 0 && in.loopEnd < uint32_t(in.loopStart)) {
      in.loopStart = -1;
      in.loopEnd = in.length;
    }
    if (in.volume > 64) in.volume = 64;
    if (in.c2Rate == 0) in.c2Rate = kDefaultC2Rate;
    if (in.bits == 0) in.bits = 8;
  }
}

void makeSampleFileNames() {
  static const char kReplaced[] = " /\\*+?|<>()[]'`,;.";
  for (int s = 1; s <= song.instrumentCount && s <= kSlotCount; ++s) {
    Instrument& in = instrumentSlot(s);
    char out[13] = {};
    int n = 0;
    // Blanks are dropped without using up one of the eight places: "Bass drum 1" gives
    // "Bassdrum.NTI", and "a.b" gives "a_b.NTI".
    for (const char* p = in.name; *p && n < 8; ++p) {
      unsigned char ch = static_cast<unsigned char>(*p);
      if (ch == ' ' || ch == '\t') continue;
      out[n++] = (ch < 32 || std::strchr(kReplaced, ch)) ? '_' : char(ch);
    }
    // Eight characters and these four leave the last of the 13 bytes at the zero it was set to.
    std::memcpy(out + n, ".NTI", 4);
    std::memcpy(in.fileName, out, sizeof out);
  }
}

void convertSampleSign(FlatAddress data, uint32_t length) {
  if (data == 0) return;
  uint8_t* p = flatPointer(data);
  uint32_t i = 0;
  // Four bytes at a time; memcpy avoids any demand on the alignment of the data.
  for (; i + 4 <= length; i += 4) {
    uint32_t w;
    std::memcpy(&w, p + i, 4);
    w ^= 0x80808080u;  // adding 128 to each byte, without carries between them
    std::memcpy(p + i, &w, 4);
  }
  // The last 0 to 3 bytes. Adding 128 modulo 256 flips the top bit just as the XOR does, so a
  // second call restores the data.
  for (; i < length; ++i) p[i] = uint8_t(p[i] + 128);
}
