/*
 * Turns the marked block of track cells into a file's bytes and back. Loading has three stages:
 * readBlockFile fetches the header and the usable cells, parseBlockFile checks the counts and
 * builds a BlockImage, and placeBlockImage writes it at the cursor. Only the last stage touches
 * the song, so a failure before it changes nothing. Saving builds all the bytes in memory before
 * it creates a file.
 */
#include "editors/block_file.h"

#include <algorithm>
#include <cstdio>

#include "editors/block.h"
#include "engine/model/undo_journal.h"
#include "formats/byte_order.h"
#include "formats/readers.h"
#include "platform/file.h"
#include "platform/save_file.h"

namespace {

constexpr int kMaxBlockTracks = MAX_CHANNELS;

TrackCell cellAt(const uint8_t* p) {
  TrackCell c;
  c.note = p[0];
  c.instrument = p[1];
  c.volume = p[2];
  c.effect = p[3];
  c.setParameter(getLe16(p + 4));
  // The file's bytes can hold any value, so the cell is sanitized before it is handed on.
  sanitizeCell(c);
  return c;
}

// Must mirror cellAt offset for offset. The parameter goes low byte first, so 0x0102 is stored as
// 02 01.
void putCell(uint8_t* p, const TrackCell& c) {
  p[0] = c.note;
  p[1] = c.instrument;
  p[2] = c.volume;
  p[3] = c.effect;
  putLe16(p + 4, c.parameter());
}

// Reads the block file's header, checks its counts against the file's size and reads the part a
// song can use (the first 16 tracks). False when it cannot be opened or read.
bool readBlockFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t& fileSize) {
  platform::FileHandle file;
  if (platform::fileOpen(path, platform::OpenMode::read, file) != 0) return false;
  uint32_t size = 0, at = 0, got = 0;
  bytes.assign(kBlockHeaderBytes, 0);
  // Seeking to the end yields the size; without the seek back the header read would start there.
  bool ok = platform::fileSeek(file, 0, platform::SeekFrom::end, size) == 0 &&
            platform::fileSeek(file, 0, platform::SeekFrom::start, at) == 0 &&
            platform::fileRead(file, bytes.data(), kBlockHeaderBytes, got) == 0;
  fileSize = size;
  bytes.resize(got);
  if (ok && got == kBlockHeaderBytes) {
    const uint64_t kept = std::min<uint32_t>(getLe16(bytes.data()), kMaxBlockTracks);
    // A file of 20 tracks by 64 rows claims 7680 cell bytes, but only 16 x 64 x 6 = 6144 are read.
    // The subtraction cannot wrap, as a full header was read.
    const uint64_t want = std::min<uint64_t>(kept * getLe16(bytes.data() + 2) * kCellBytes, size - kBlockHeaderBytes);
    bytes.resize(kBlockHeaderBytes + want);
    ok = platform::fileRead(file, bytes.data() + kBlockHeaderBytes, uint32_t(want), got) == 0;
    bytes.resize(kBlockHeaderBytes + got);
  }
  platform::fileClose(file);
  return ok;
}

}  // namespace

int parseBlockFile(const uint8_t* data, size_t size, BlockImage& image, uint64_t fileSize) {
  image = BlockImage{};
  if (fileSize == 0) fileSize = size;
  if (size < kBlockHeaderBytes) return kBlockFileDamaged;
  const uint32_t n = getLe16(data), r = getLe16(data + 2);
  // Tests the uncut counts against the whole file, in 64 bits because 65535 x 65535 x 6 overflows
  // 32.
  if (fileSize < kBlockHeaderBytes + uint64_t(n) * r * kCellBytes) return kBlockFileDamaged;
  image.tracks = int(std::min<uint32_t>(n, kMaxBlockTracks));
  // The loop below reads from data, which may be shorter than the file, so the kept tracks must
  // fit in it too.
  if (size < kBlockHeaderBytes + uint64_t(image.tracks) * r * kCellBytes) return kBlockFileDamaged;
  image.rows = int(std::min<uint32_t>(r, kRowsPerTrack));
  image.cells.reserve(size_t(image.tracks) * image.rows);
  // The stride is the file's own row count r, not the cut one: with r = 100, track 1 starts at
  // byte 4 + 100 x 6 = 604, though only 64 of its rows are kept.
  for (int t = 0; t < image.tracks; ++t)
    for (int row = 0; row < image.rows; ++row)
      image.cells.push_back(cellAt(data + kBlockHeaderBytes + (size_t(t) * r + row) * kCellBytes));
  return 0;
}

void placeBlockImage(EditorState& s, const BlockImage& image) {
  const int channels = std::max<int>(song.channelCount, 1);
  const int tracks = std::min(image.tracks, channels);
  const int rows = std::min(image.rows, kRowsPerTrack - s.row);
  UndoStep step("Load block");
  for (int i = 0; i < tracks; ++i) {
    // With 4 channels and the cursor in window 3, the image's track 1 lands in window 0.
    TrackCell* cells = trackCells(windowTrack(s, (s.window + i) % channels));
    if (!cells) continue;
    for (int r = 0; r < rows; ++r) cells[s.row + r] = image.cells[size_t(i) * image.rows + r];
  }
}

int loadBlockFile(EditorState& s, const std::string& path) {
  std::vector<uint8_t> bytes;
  uint64_t fileSize = 0;
  if (!readBlockFile(path, bytes, fileSize)) return kBlockFileCantOpen;
  BlockImage image;
  if (int rc = parseBlockFile(bytes.data(), bytes.size(), image, fileSize)) return rc;
  placeBlockImage(s, image);
  return 0;
}

int saveBlockFile(const EditorState& s, const std::string& path, int& error) {
  error = 0;
  if (!blockMarked(s)) return kBlockNotMarked;
  const std::vector<int> tracks = blockTracks(s);
  const int rows = blockRowCount(s);
  std::vector<uint8_t> bytes(kBlockHeaderBytes + tracks.size() * rows * kCellBytes);
  putLe16(bytes.data(), uint16_t(tracks.size()));
  putLe16(bytes.data() + 2, uint16_t(rows));
  uint8_t* p = bytes.data() + kBlockHeaderBytes;
  for (int t : tracks)
    for (int r = 0; r < rows; ++r, p += kCellBytes) putCell(p, getCell(t, s.blockStartRow + r));
  std::string temporary;
  error = platform::createSaveTemporary(path, temporary);
  if (error != 0) return kBlockFileCantSave;
  platform::FileHandle file;
  error = platform::fileCreate(temporary, file);
  if (error != 0) {
    commitTemporary(temporary, path, false);
    return kBlockFileCantSave;
  }
  uint32_t put = 0;
  error = platform::fileWrite(file, bytes.data(), uint32_t(bytes.size()), put);
  if (error == 0 && put != bytes.size()) error = 29;  // a full disk writes short
  const int closed = platform::fileClose(file);
  // The first error wins; a failed close counts only after a good write, and then fails the save
  // too.
  if (error == 0) error = closed;
  // Also called after a failed write, with false as its last argument. If the commit itself is
  // what fails, the error is reported as 5.
  if (commitTemporary(temporary, path, error == 0) != 0) {
    if (error == 0) error = 5;
    return kBlockFileCantSave;
  }
  return 0;
}

std::string fileErrorText(int error) {
  switch (error) {
    case 2: return "File not found";
    case 3: return "Path not found";
    case 4: return "Too many open files";
    case 5: return "Access denied";
    case 29: return "Write fault";
    case 30: return "Read fault";
    default: return "Error " + std::to_string(error);
  }
}

std::string blockFileMessage(int result, const std::string& path, int error) {
  switch (result) {
    case 0: return "";
    case kBlockFileCantOpen: return "Can't open " + path;
    case kBlockFileDamaged: return "Block file is damaged";
    case kBlockFileCantSave: return "Can't save " + path + ": " + fileErrorText(error);
    // kBlockNotMarked gets no text here, so a caller has to report it by other means.
    default: return "";
  }
}
