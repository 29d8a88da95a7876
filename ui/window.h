#pragma once
// A framed window with a shadow. Opening saves what lies under the window and its shadow; closing
// puts it back.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CWindow {
 public:
  explicit CWindow(int16_t style = 0);
  virtual ~CWindow();
  CWindow(const CWindow&) = delete;
  CWindow& operator=(const CWindow&) = delete;

  void setTitle(std::string_view text);
  // -1 when already shown, 0 when the save buffer cannot be had, 1 when shown. An attribute of -1
  // takes the colour table's window frame or body colour.
  virtual int open(int x1, int y1, int x2, int y2, int frameAttr = -1, int bodyAttr = -1);
  void close();

  bool shown() const { return shown_; }
  int16_t style() const { return style_; }
  const std::string& title() const { return title_; }
  int x1() const { return x1_; }
  int y1() const { return y1_; }
  int x2() const { return x2_; }
  int y2() const { return y2_; }

 protected:
  std::unique_ptr<uint16_t[]> saved_;
  bool shown_ = false;
  int16_t style_;
  std::string title_;
  int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
};
