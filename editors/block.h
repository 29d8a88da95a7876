#pragma once
// Blocks and the clipboard of the track editor: marking rows over one or more track-editor
// windows, copy, cut and wipe into the clipboard, and the four pastes. Functions over the song and
// the editing state; they draw nothing and show nothing. Each change of the song is one undo step
// (which sets songModified when it changed the song); what the user is told comes from blockMessage.
//
// Windows are track-editor window numbers, not channels: a block runs from blockStartWindow to
// blockEndWindow, counting up and wrapping after channelCount - 1, and window w stands for the
// track of channel windowChannelMap[w] in the current pattern. A track that several windows show
// is changed once per window.
#include <vector>

#include "editors/editor_state.h"

// Result codes of the block operations (0 = done).
inline constexpr int kBlockOk = 0;
inline constexpr int kBlockNotMarked = 1;    // copy, cut, wipe, save without a block
inline constexpr int kClipboardEmpty = 2;    // a paste with clipTracks 0
// kSongNoMemory (128): the clipboard could not be made large enough.

// The operations, by their keys in the track editor.
enum class BlockOp { copy, cut, wipe, pasteInsert, pasteOverwrite, pasteMask, mix, save, load };

// The message box for an operation's result: title and text, or nullptr for none.
struct BlockMessage {
  const char* title = nullptr;
  const char* text = nullptr;
};
BlockMessage blockMessage(BlockOp op, int result);

// Marking, at the cursor (window, row).
void markBlockBegin(EditorState& state);
void markBlockEnd(EditorState& state);
void quickMarkBlock(EditorState& state);  // 16, 32, 64, 16 ... rows on repeated presses
void unmarkBlock(EditorState& state);
inline bool blockMarked(const EditorState& s) { return s.blockStartRow >= 0 && s.blockEndRow >= 0; }

// Windows and rows of the block (with wrap-around); 0 when none is marked.
int blockWindowCount(const EditorState& state);
int blockRowCount(const EditorState& state);
// The track window w stands for in the current pattern.
int windowTrack(const EditorState& state, int window);
// The block's tracks in window order (a shared track appears once per window).
std::vector<int> blockTracks(const EditorState& state);

// The clipboard holds at least channelCount slots afterwards (content kept). 0 or kSongNoMemory.
int ensureClipboard(EditorState& state);
void freeClipboard(EditorState& state);
// Cell r of clipboard slot i.
TrackCell* clipboardCells(const EditorState& state, int slot);

int copyBlock(EditorState& state);
int cutBlock(EditorState& state);
int wipeBlock(EditorState& state);
int pasteInsert(EditorState& state);
int pasteOverwrite(EditorState& state);
int pasteWithMask(EditorState& state);
int mixWithClipboard(EditorState& state);
// The operation by its enum (save and load need a file: see block_file.h).
int runBlockOp(EditorState& state, BlockOp op);
