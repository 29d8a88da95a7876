/*
 * Connects the block keys and the block menu to the block operations and shows their results.
 * blockKey carries a key out, while blockMenu only returns the key of the chosen item and leaves
 * the song alone. Clipboard operations report through tell; the two file commands ask for a path
 * first and take their messages from blockFileMessage.
 */
#include "editors/block_keys.h"

#include <filesystem>

#include "editors/block.h"
#include "editors/block_file.h"
#include "editors/editor_keys.h"
#include "ui/file_dialog.h"
#include "ui/menu.h"
#include "ui/message_box.h"

using namespace editkey;

namespace {

void tell(BlockOp op, int result) {
  const BlockMessage m = blockMessage(op, result);
  // Results without a text, such as a silent success, open no box.
  if (m.text) msgBox(m.text, m.title, mbOk);
}

void run(EditorState& s, BlockOp op) { tell(op, runBlockOp(s, op)); }

}  // namespace

void saveBlockCommand(EditorState& s) {
  // Checked before the dialog opens, so nobody picks a name in vain; blockFileMessage would also
  // return an empty text for this result.
  if (!blockMarked(s)) return tell(BlockOp::save, kBlockNotMarked);
  CFileDialog& dialog = fileDialog();
  dialog.setPattern("./*.BLK");
  dialog.offerName("");  // not the song or sample chosen last, which Enter would overwrite
  const char* chosen = dialog.run(fdSave, " Save Block ");
  if (!chosen) return;
  const std::string path = chosen;
  std::error_code ec;
  // The error_code form of exists does not throw; if the check fails it returns false and the save
  // goes on without asking. Any answer but Yes ends here, before a file is created.
  if (std::filesystem::exists(path, ec) &&
      msgBox(" Overwrite existing file ? ", " Save Block ", mbYes | mbNo, 20, 5) != mbYes)
    return;
  int error = 0;
  const int rc = saveBlockFile(s, path, error);
  if (rc != 0) msgBox(blockFileMessage(rc, path, error).c_str(), " Save Block ", mbOk);
}

void loadBlockCommand(EditorState& s) {
  CFileDialog& dialog = fileDialog();
  dialog.setPattern("./*.BLK");
  const char* chosen = dialog.run(fdOpen, " Load Block ");
  if (!chosen) return;
  const std::string path = chosen;
  const int rc = loadBlockFile(s, path);
  // The error code is 0 because only the text for a failed save uses it.
  if (rc != 0) msgBox(blockFileMessage(rc, path, 0).c_str(), " Load Block ", mbOk);
}

void blockKey(EditorState& s, int key) {
  switch (key) {
    case kCtrlB: markBlockBegin(s); break;
    case kCtrlE: markBlockEnd(s); break;
    case kCtrlQ: quickMarkBlock(s); break;
    case kCtrlU: unmarkBlock(s); break;
    case kCtrlC: run(s, BlockOp::copy); break;
    // Ctrl-Y cuts and Ctrl-X mixes, unlike the common convention; a changed binding must be
    // changed in kItems as well.
    case kCtrlY: run(s, BlockOp::cut); break;
    case kCtrlP: run(s, BlockOp::pasteInsert); break;
    case kCtrlO: run(s, BlockOp::pasteOverwrite); break;
    case kCtrlK: run(s, BlockOp::pasteMask); break;
    case kCtrlW: run(s, BlockOp::wipe); break;
    case kCtrlX: run(s, BlockOp::mix); break;
    case kCtrlS: saveBlockCommand(s); break;
    case kCtrlL: loadBlockCommand(s); break;
    default: break;
  }
}

int blockMenu(EditorState&) {
  struct Item {
    uint16_t key;
    const char* label;
  };
  static const Item kItems[] = {
      {kCtrlB, "Mark ~b~egin           ~Ctrl-B~"}, {kCtrlE, "Mark ~e~nd             ~Ctrl-E~"},
      {kCtrlQ, "~Q~uick mark 16/32/64  ~Ctrl-Q~"}, {kCtrlU, "~U~nmark               ~Ctrl-U~"},
      {0, ""},
      {kCtrlY, "Cu~t~                  ~Ctrl-Y~"}, {kCtrlC, "~C~opy                 ~Ctrl-C~"},
      {kCtrlP, "Paste ~i~nsert         ~Ctrl-P~"}, {kCtrlO, "Paste ~o~verwrite      ~Ctrl-O~"},
      {kCtrlK, "Paste over with mas~k~ ~Ctrl-K~"}, {kCtrlW, "~W~ipe (clear) notes   ~Ctrl-W~"},
      {kCtrlX, "~M~ix with clipboard   ~Ctrl-X~"},
  };
  // Built once, so that it opens again where the user left it.
  static CPullDown& menu = *[] {
    auto* m = new CPullDown(1910);
    // Key 0 marks the separator line.
    for (const Item& item : kItems) m->addItem(item.key, item.label, item.key ? 0 : miSeparator);
    m->x = 52;
    m->y = 6;
    return m;
  }();
  const int chosen = menu.run();
  menu.hide();
  // A nonzero menu.result means that nothing was chosen, so whatever run returned is dropped and
  // the caller gets 0.
  return menu.result == 0 ? chosen : 0;
}
