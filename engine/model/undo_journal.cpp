#include "engine/model/undo_journal.h"

#include <cstddef>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "engine/model/playback_notifications.h"
#include "engine/model/song.h"
#include "platform/audio.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The song's tables as one byte image: the record without the track addresses (tracks are
// journalled by number and content), with the sample addresses, the mono switch and the row
// colours blanked (the first two are not the editors' to restore, the last two are options).
constexpr size_t kHeadBytes = offsetof(Song, trackTable);
constexpr size_t kInstrumentsAt = offsetof(Song, instruments);
constexpr size_t kImageBytes = kHeadBytes + sizeof(Song) - kInstrumentsAt;

void takeImage(Bytes& image) {
  image.resize(kImageBytes);
  const auto* s = reinterpret_cast<const uint8_t*>(&song);
  std::memcpy(image.data(), s, kHeadBytes);
  std::memcpy(image.data() + kHeadBytes, s + kInstrumentsAt, sizeof(Song) - kInstrumentsAt);
  std::memset(image.data() + offsetof(Song, monoOutput), 0, sizeof song.monoOutput);
  std::memset(image.data() + offsetof(Song, rowHighlight), 0, sizeof song.rowHighlight);
  for (int i = 0; i < kSlotCount; ++i)
    std::memset(image.data() + kHeadBytes + i * sizeof(Instrument) + offsetof(Instrument, sample), 0,
                sizeof(FlatAddress));
}

// Writes an image back, keeping what the image leaves out.
void putImage(const Bytes& image) {
  const uint16_t mono = song.monoOutput;
  uint8_t highlight[kRowsPerTrack];
  std::memcpy(highlight, song.rowHighlight, sizeof highlight);
  FlatAddress samples[kSlotCount];
  for (int i = 0; i < kSlotCount; ++i) samples[i] = song.instruments[i].sample;
  auto* s = reinterpret_cast<uint8_t*>(&song);
  std::memcpy(s, image.data(), kHeadBytes);
  std::memcpy(s + kInstrumentsAt, image.data() + kHeadBytes, sizeof(Song) - kInstrumentsAt);
  song.monoOutput = mono;
  std::memcpy(song.rowHighlight, highlight, sizeof highlight);
  for (int i = 0; i < kSlotCount; ++i) song.instruments[i].sample = samples[i];
}

// The bytes between the first and the last that differ, before and after.
struct Range {
  uint32_t offset = 0;
  Bytes before, after;
  bool empty() const { return before.empty(); }
  size_t bytes() const { return before.capacity() + after.capacity(); }
};

Range diff(const uint8_t* before, const uint8_t* after, size_t n) {
  Range r;
  size_t first = 0;
  while (first < n && before[first] == after[first]) ++first;
  if (first == n) return r;
  size_t last = n;
  while (before[last - 1] == after[last - 1]) --last;
  r.offset = uint32_t(first);
  r.before.assign(before + first, before + last);
  r.after.assign(after + first, after + last);
  return r;
}

// Two ranges of one blob, the second made after the first, as one; `now` is the blob after
// both (bytes that neither range covers are unchanged and taken from it).
Range compose(const Range& a, const Range& b, const uint8_t* now) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const size_t lo = std::min(a.offset, b.offset);
  const size_t hi = std::max(a.offset + a.before.size(), b.offset + b.before.size());
  Range r;
  r.offset = uint32_t(lo);
  r.before.assign(now + lo, now + hi);
  r.after = r.before;
  auto inside = [](const Range& x, size_t i) { return i >= x.offset && i < x.offset + x.before.size(); };
  for (size_t i = lo; i < hi; ++i) {
    if (inside(a, i)) r.after[i - lo] = a.after[i - a.offset];
    if (inside(b, i)) r.after[i - lo] = b.after[i - b.offset];
    if (inside(b, i)) r.before[i - lo] = b.before[i - b.offset];
    if (inside(a, i)) r.before[i - lo] = a.before[i - a.offset];
  }
  return r;
}

struct TrackChange {
  uint16_t track = 0;
  Range cells;  // offsets in bytes within the track's 384
};

struct Step {
  std::string description;
  uint32_t mergeKey = 0;
  uint64_t serial = 0;  // the outermost step that made it
  uint16_t tracksBefore = 0, tracksAfter = 0;
  std::vector<TrackChange> tracks;
  Range tables;
  size_t bytes = 0;

  bool cellsOnly() const { return tables.empty() && tracksBefore == tracksAfter; }
  void count() {
    bytes = sizeof(Step) + description.capacity() + tables.bytes() + tracks.capacity() * sizeof(TrackChange);
    for (const TrackChange& t : tracks) bytes += t.cells.bytes();
  }
};

struct Journal {
  std::deque<Step> undo, redo;
  size_t bytes = 0;
  size_t cap = kUndoDefaultCap;
  // The open step.
  int depth = 0;
  bool dropped = false;  // undoClear inside the step
  std::string description;
  uint32_t mergeKey = 0;
  uint64_t serial = 0;
  // The snapshot the open step compares with; kept between steps so that its buffers stay.
  Bytes image, tracks, imageNow;
  uint16_t trackCount = 0;
  FlatAddress samples[kSlotCount] = {};
  uint32_t lengths[kSlotCount] = {};
};

Journal journal;

void snapshot() {
  Journal& j = journal;
  takeImage(j.image);
  j.trackCount = song.trackCount;
  j.tracks.resize(size_t(song.trackCount) * kTrackBytes);
  for (int t = 0; t < song.trackCount; ++t) {
    const TrackCell* cells = trackCells(t);
    uint8_t* to = j.tracks.data() + size_t(t) * kTrackBytes;
    if (cells)
      std::memcpy(to, cells, kTrackBytes);
    else
      std::memset(to, 0, kTrackBytes);
  }
  for (int i = 0; i < kSlotCount; ++i) {
    j.samples[i] = song.instruments[i].sample;
    j.lengths[i] = song.instruments[i].length;
  }
}

bool samplesChanged() {
  for (int i = 0; i < kSlotCount; ++i)
    if (journal.samples[i] != song.instruments[i].sample || journal.lengths[i] != song.instruments[i].length)
      return true;
  return false;
}

// The step from the snapshot to the song as it is now.
Step compareWithSnapshot() {
  Journal& j = journal;
  Step s;
  s.tracksBefore = j.trackCount;
  s.tracksAfter = song.trackCount;
  static const uint8_t kBlank[kTrackBytes] = {};
  const int tracks = std::max<int>(j.trackCount, song.trackCount);
  for (int t = 0; t < tracks; ++t) {
    const uint8_t* before = t < j.trackCount ? j.tracks.data() + size_t(t) * kTrackBytes : kBlank;
    const TrackCell* cells = t < song.trackCount ? trackCells(t) : nullptr;
    const uint8_t* after = cells ? reinterpret_cast<const uint8_t*>(cells) : kBlank;
    if (std::memcmp(before, after, kTrackBytes) == 0) continue;
    s.tracks.push_back({uint16_t(t), diff(before, after, kTrackBytes)});
  }
  takeImage(j.imageNow);
  s.tables = diff(j.image.data(), j.imageNow.data(), kImageBytes);
  return s;
}

void dropOldest() {
  Journal& j = journal;
  for (std::deque<Step>* list : {&j.undo, &j.redo})
    while (j.bytes > j.cap && !list->empty()) {
      j.bytes -= list->front().bytes;
      list->pop_front();
    }
}

void clearList(std::deque<Step>& list) {
  for (const Step& s : list) journal.bytes -= s.bytes;
  list.clear();
}

// Typing on in the column of the step before: the new changes join it.
bool mergeInto(Step& top, Step& s) {
  if (!top.cellsOnly() || !s.cellsOnly()) return false;
  for (TrackChange& change : s.tracks) {
    TrackChange* old = nullptr;
    for (TrackChange& t : top.tracks)
      if (t.track == change.track) old = &t;
    if (!old) {
      top.tracks.push_back(std::move(change));
      continue;
    }
    const auto* now = reinterpret_cast<const uint8_t*>(trackCells(change.track));
    if (!now) return false;
    old->cells = compose(old->cells, change.cells, now);
  }
  top.serial = s.serial;
  journal.bytes -= top.bytes;
  top.count();
  journal.bytes += top.bytes;
  return true;
}

void record(Step&& s) {
  Journal& j = journal;
  clearList(j.redo);
  songModified = true;
  if (!j.undo.empty()) {
    Step& top = j.undo.back();
    if (s.mergeKey != 0 && top.mergeKey == s.mergeKey && top.serial + 1 == s.serial && mergeInto(top, s)) {
      dropOldest();
      return;
    }
  }
  s.count();
  j.bytes += s.bytes;
  j.undo.push_back(std::move(s));
  dropOldest();
}

// Brings the song to one side of a step. The tracks it needs are allocated first, so that a
// lack of memory changes nothing.
int restore(const Step& s, bool toBefore) {
  const int target = toBefore ? s.tracksBefore : s.tracksAfter;
  const int current = song.trackCount;
  std::vector<FlatAddress> fresh, surplus;
  for (int t = current; t < target; ++t) {
    FlatAddress a = flatAlloc(kTrackBytes);
    if (a == 0) {
      for (FlatAddress f : fresh) flatFree(f);
      return kSongNoMemory;
    }
    std::memset(flatPointer(a), 0, kTrackBytes);
    fresh.push_back(a);
  }
  const uint8_t oldChannels = song.channelCount;
  {
    // The audio lock: the voices may read any of these tracks and tables mid-way.
    std::lock_guard lock(platform::audioMutex());
    for (size_t i = 0; i < fresh.size(); ++i) song.trackTable[current + i] = fresh[i];
    for (int t = target; t < current; ++t) {
      surplus.push_back(song.trackTable[t]);
      song.trackTable[t] = 0;
    }
    song.trackCount = uint16_t(target);
    for (const TrackChange& change : s.tracks) {
      if (change.track >= target) continue;
      const Bytes& bytes = toBefore ? change.cells.before : change.cells.after;
      std::memcpy(reinterpret_cast<uint8_t*>(trackCells(change.track)) + change.cells.offset, bytes.data(),
                  bytes.size());
    }
    if (!s.tables.empty()) {
      Bytes& image = journal.imageNow;
      takeImage(image);
      const Bytes& bytes = toBefore ? s.tables.before : s.tables.after;
      std::memcpy(image.data() + s.tables.offset, bytes.data(), bytes.size());
      putImage(image);
      song.trackCount = uint16_t(target);
    }
  }
  const PlaybackNotifications& tell = playbackNotifications();
  if (song.channelCount != oldChannels && tell.channelsChanged) tell.channelsChanged();
  if (tell.tracksChanged) tell.tracksChanged();
  for (FlatAddress a : surplus) flatFree(a);
  songModified = true;
  return kUndoDone;
}

// Undo or redo inside an open step (a key handler that wraps every key): the open step starts
// again from the state the undo made, so that it does not record the undo as a new change.
void rebaseOpenStep() {
  if (journal.depth > 0) snapshot();
}

int move(std::deque<Step>& from, std::deque<Step>& to, bool toBefore, std::string& description) {
  if (from.empty()) return kUndoNothing;
  Step s = std::move(from.back());
  from.pop_back();
  if (int rc = restore(s, toBefore)) {
    from.push_back(std::move(s));
    return rc;
  }
  description = s.description;
  s.mergeKey = 0;  // an undone and redone step never takes more typing
  to.push_back(std::move(s));
  rebaseOpenStep();
  return kUndoDone;
}

}  // namespace

void undoBeginStep(const char* description, uint32_t mergeKey) {
  Journal& j = journal;
  if (j.depth++ > 0) {
    // A named operation inside a key (a paste, a tool) is never typing on in a field.
    if (description && *description) {
      j.description = description;
      j.mergeKey = 0;
    }
    return;
  }
  j.dropped = false;
  j.description = description ? description : "";
  j.mergeKey = mergeKey;
  ++j.serial;
  snapshot();
}

void undoDescribeStep(const char* description) {
  if (journal.depth > 0 && description) journal.description = description;
}

void undoEndStep() {
  Journal& j = journal;
  if (j.depth == 0 || --j.depth > 0) return;
  if (j.dropped) return;
  if (samplesChanged()) {
    undoClear();
    songModified = true;
    return;
  }
  Step s = compareWithSnapshot();
  if (s.tracks.empty() && s.tables.empty() && s.tracksBefore == s.tracksAfter) return;
  s.description = j.description;
  s.mergeKey = j.mergeKey;
  s.serial = j.serial;
  record(std::move(s));
}

int undoLastStep(std::string& description) {
  return move(journal.undo, journal.redo, true, description);
}

int redoLastStep(std::string& description) {
  return move(journal.redo, journal.undo, false, description);
}

void undoClear() {
  clearList(journal.undo);
  clearList(journal.redo);
  if (journal.depth > 0) journal.dropped = true;
}

size_t undoStepCount() { return journal.undo.size(); }
size_t redoStepCount() { return journal.redo.size(); }
size_t undoJournalBytes() { return journal.bytes; }

void setUndoJournalCap(size_t bytes) {
  journal.cap = bytes;
  dropOldest();
}
