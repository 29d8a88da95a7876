#pragma once
// Block files (".BLK"): a block saved from the track editor and loaded back at the cursor.
// Little-endian: the number of tracks N (2 bytes), the number of rows R (2 bytes), then for each
// track in window order R six-byte cells. A block file is outside input: its counts are checked
// against the bytes it really holds before anything is loaded, and it is loaded whole or not at
// all, into the tracks of the windows from the cursor on and never beyond row 63.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editors/editor_state.h"

inline constexpr int kBlockFileCantOpen = 10;
inline constexpr int kBlockFileDamaged = 11;
inline constexpr int kBlockFileCantSave = 12;
inline constexpr size_t kBlockHeaderBytes = 4;

// What a block file holds, cut to what a song can use: at most 16 tracks of at most 64 rows.
struct BlockImage {
  int tracks = 0;  // tracks kept
  int rows = 0;    // rows kept per track
  std::vector<TrackCell> cells;  // tracks x rows, track by track, cells brought into the model
};

// Parses the bytes of a block file. 0, or kBlockFileDamaged when the header is missing or the
// file holds fewer cells than its counts claim. `data` may hold only the first tracks of a file
// of `fileSize` bytes (0: the file is `size` bytes), as long as it holds the 16 that are kept.
int parseBlockFile(const uint8_t* data, size_t size, BlockImage& image, uint64_t fileSize = 0);

// Loads the image at the cursor: track i into window (window + i) mod channelCount, from the
// cursor row on, rows past 63 left out; at most channelCount tracks. One undo step.
void placeBlockImage(EditorState& state, const BlockImage& image);

// Reads the file and places it. 0, kBlockFileCantOpen or kBlockFileDamaged (nothing changed).
int loadBlockFile(EditorState& state, const std::string& path);

// Writes the marked block through a temporary file renamed over `path`, so that a failed save
// leaves no partial file. 0, kBlockNotMarked or kBlockFileCantSave with the system's error code
// in `error`.
int saveBlockFile(const EditorState& state, const std::string& path, int& error);

// The message box text for a result ("Can't open %s", "Block file is damaged",
// "Can't save %s: %s"); empty for 0.
std::string blockFileMessage(int result, const std::string& path, int error);
// Text of a file error code ("Access denied").
std::string fileErrorText(int error);
