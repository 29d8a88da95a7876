/*
 * Runs a modal one-line prompt on a private copy of the caller's string. The controls are
 * registered with the focus loop and drawn only after the window opens, since its body fill would
 * cover them. The loop's result decides whether the copy is written back.
 */
#include "ui/text_input_dialog.h"

#include <algorithm>
#include <vector>

#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/event.h"
#include "ui/input_line.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace {

constexpr int16_t kNameId = 10010, kOkId = 10020, kCancelId = 10030;

}  // namespace

bool textInputDialog(const char* title, std::string& text, int maxLength) {
  maxLength = std::max(0, maxLength);
  // The zero fill and the spare element keep the copy terminated even when text is cut to
  // maxLength.
  std::vector<char> buffer(size_t(maxLength) + 1, 0);
  std::copy_n(text.begin(), std::min(text.size(), size_t(maxLength)), buffer.begin());

  CEventContext context(CEventContext::kModal);
  CWindow window(0);
  window.setTitle(title ? title : "");
  CLabel label(43, 16, "~N~ame");
  CInputLine line(kNameId);
  line.x = 43;
  line.y = 17;
  line.width = 35;
  line.maxLength = maxLength + 1;
  line.text = buffer.data();
  CButton ok(kOkId, 48, 19, "~O~k", 8);
  ok.setDefault(true);
  CButton cancel(kCancelId, 65, 19, "~C~ancel", 8);

  CFocusLoop loop(context);
  loop.addInputLine(line, &label);
  loop.addButton(ok);
  loop.addButton(cancel, true);

  window.open(40, 14, 80, 21);
  mouseHide();
  label.draw();
  line.draw();
  ok.draw();
  cancel.draw();
  mouseShow();
  int result = loop.run();
  window.close();
  if (result != rcAccept) return false;
  text.assign(buffer.data());
  return true;
}
