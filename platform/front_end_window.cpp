// The window front end: the text screen drawn with the 8 x 14 font into an SDL window, scaled by a
// whole factor and centred, with keys, mouse, Scroll Lock, dropped files and the desktop's
// full-screen mode (F11).
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/console_font.h"
#include "platform/front_end_impl.h"
#include "platform/key_layouts.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/sdl_keys.h"
#include "platform/sdl_library.h"
#include "platform/text_screen.h"
#include "platform/wake_up.h"
#include "platform/window_requests.h"

namespace platform {

namespace {

constexpr int kBlinkMilliseconds = 266;  // the adapter blinked the cursor every 16 frames at 60 Hz

uint32_t decodeUtf8(const char*& p) {
  auto u = [](char c) { return uint32_t(uint8_t(c)); };
  uint32_t lead = u(*p++);
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  uint32_t cp = extra ? lead & (0x3F >> extra) : lead;
  for (int i = 0; i < extra && (u(*p) & 0xC0) == 0x80; ++i) cp = cp << 6 | (u(*p++) & 0x3F);
  return cp;
}

class WindowFrontEnd : public FrontEndDriver {
 public:
  ~WindowFrontEnd() override {
    if (relay_.joinable()) {
      stopRelay_ = true;
      wakeMainThread();
      relay_.join();
    }
    if (texture_) sdl_->DestroyTexture(texture_);
    if (renderer_) sdl_->DestroyRenderer(renderer_);
    if (window_) sdl_->DestroyWindow(window_);
    if (videoStarted_) sdl_->QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool start(const char* title, std::string& error) {
    // Without a desktop to talk to there is nothing to probe (and the probing only prints noise).
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* named = std::getenv("SDL_VIDEODRIVER");
    if ((!x || !*x) && (!wayland || !*wayland) && (!named || !*named)) {
      error = "no display for a window";
      return false;
    }
    // A machine without the library has no window to offer either; the terminal takes over.
    sdl_ = sdlLibrary();
    if (!sdl_) {
      error = "no display for a window (cannot load libSDL2-2.0.so.0)";
      return false;
    }
    // Termination signals end the program as usual (the terminal-restoring handlers and the
    // default actions), instead of turning into a window-close request that may go unread.
    sdl_->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl_->InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = std::string("no display for a window (") + sdl_->GetError() + ")";
      return false;
    }
    videoStarted_ = true;
    // With no display SDL falls back to drivers that draw nowhere; that is no window for a user.
    // They are used only when asked for by name (SDL_VIDEODRIVER), as the tests do.
    const char* driver = sdl_->GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(asked && strcasecmp(asked, driver) == 0)) {
      error = "no display for a window";
      return false;
    }
    fontGlyph(0, 0);  // loads the font memory
    bool anyGlyph = false;
    for (int c = 1; c < 256 && !anyGlyph; ++c)
      for (int r = 0; r < 14; ++r) anyGlyph |= fontGlyph(0, c)[r] != 0;
    if (!anyGlyph) {
      error = "cannot read the console font " + consoleFontPath();
      return false;
    }
    columns_ = screenColumns();
    rows_ = screenRows();
    int scale = fittingScale();
    window_ = sdl_->CreateWindow(title ? title : "korvan", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               pixelWidth() * scale, pixelHeight() * scale,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      error = std::string("cannot open a window (") + sdl_->GetError() + ")";
      return false;
    }
    // SDL's own blitter into the window's surface, with no OpenGL context behind it: a text screen
    // that changes a few rows at a time needs no graphics card, and a context alone loads the GL
    // driver's libraries and, where GL draws with the processor (a virtual frame buffer), starts
    // a thread per core; together several times the rest of the program's memory.
    sdl_->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = sdl_->CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    // X11 keeps the window's surface from frame to frame; elsewhere it may be one of several.
    const char* video = sdl_->GetCurrentVideoDriver();
    blitter_ = renderer_ != nullptr && video && std::strcmp(video, "x11") == 0;
    if (!renderer_) renderer_ = sdl_->CreateRenderer(window_, -1, 0);
    if (!renderer_ || !makeTexture()) {
      error = std::string("cannot draw into the window (") + sdl_->GetError() + ")";
      return false;
    }
    sdl_->ShowCursor(SDL_DISABLE);
    sdl_->StartTextInput();
    setScrollLock(sdl_->GetModState() & KMOD_SCROLL);
    setMouseButtonCount(3);
    if (!startRelay()) {
      error = "cannot make the wake-up descriptor of the window";
      return false;
    }
    present();
    return true;
  }

  void pump() override {
    SDL_Event e;
    // Keys stay in SDL's queue while ours is full, so nothing typed is lost.
    while (!keyQueueFull() && sdl_->PollEvent(&e)) handle(e);
  }

  void wait(int milliseconds) override {
    int blink = untilBlink();
    if (blink >= 0 && (milliseconds < 0 || blink < milliseconds)) milliseconds = blink;
    sdl_->WaitEventTimeout(nullptr, milliseconds);
  }

  void present() override {
    if (screenColumns() != columns_ || screenRows() != rows_) {
      columns_ = screenColumns();
      rows_ = screenRows();
      makeTexture();
      int scale = fittingScale();
      if (!(sdl_->GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP))
        sdl_->SetWindowSize(window_, pixelWidth() * scale, pixelHeight() * scale);
    }
    // Both caches must be brought up to date, so neither call may be skipped.
    bool glyphsChanged = refreshGlyphCache();
    bool paletteChanged = refreshPalette();
    bool changed = glyphsChanged || paletteChanged;
    const TextCursor& cursor = cursorState();
    bool blinkOn = (monotonicMilliseconds() / kBlinkMilliseconds) % 2 == 0;
    bool cursorVisible = cursor.on && blinkOn && cursor.startLine <= cursor.endLine;
    int cursorCell = cursorVisible && cursor.x >= 0 && cursor.y >= 0 && cursor.x < columns_ &&
                             cursor.y < rows_
                         ? cursor.y * columns_ + cursor.x
                         : -1;
    bool cursorLinesChanged = cursor.startLine != drawnCursorStart_ || cursor.endLine != drawnCursorEnd_;
    drawnCursorStart_ = cursor.startLine;
    drawnCursorEnd_ = cursor.endLine;
    const uint16_t* cells = screenCells();
    // Rows of cells drawn this time (all of them on a full redraw).
    int firstRow = fullRedraw_ ? 0 : rows_, lastRow = fullRedraw_ ? rows_ - 1 : -1;
    for (int i = 0; i < columns_ * rows_; ++i) {
      bool cursorHere = i == cursorCell;
      bool cursorWasHere = i == drawnCursorCell_;
      // The cursor cell is redrawn only when the cursor comes, goes or blinks.
      if (!fullRedraw_ && shadow_[i] == cells[i] && !glyphChanged_[glyphIndex(cells[i])] &&
          cursorHere == cursorWasHere && !(cursorHere && cursorLinesChanged))
        continue;
      drawCell(i, cells[i], cursorHere ? &cursor : nullptr);
      shadow_[i] = cells[i];
      changed = true;
      firstRow = std::min(firstRow, i / columns_);
      lastRow = std::max(lastRow, i / columns_);
    }
    drawnCursorCell_ = cursorCell;
    fullRedraw_ = false;
    std::fill(glyphChanged_.begin(), glyphChanged_.end(), false);
    bool pointer = mousePointerVisible();
    if (pointer != pointerShown_) {
      sdl_->ShowCursor(pointer ? SDL_ENABLE : SDL_DISABLE);
      pointerShown_ = pointer;
    }
    if (!changed && !exposed_) return;
    bool whole = exposed_;
    exposed_ = false;
    // Only the rows of cells that changed go to the texture.
    SDL_Rect rows{0, 0, pixelWidth(), 0};
    if (firstRow <= lastRow) {
      rows = SDL_Rect{0, firstRow * kGlyphHeight, pixelWidth(), (lastRow - firstRow + 1) * kGlyphHeight};
      sdl_->UpdateTexture(texture_, &rows, &pixels_[size_t(rows.y) * pixelWidth()], pixelWidth() * 4);
    }
    // SDL's blitter keeps the window's picture between frames: at a whole scale only the changed
    // rows are copied again. A GL renderer draws every frame afresh.
    if (blitter_ && !whole && scale_ == std::floor(scale_)) {
      int k = int(scale_);
      SDL_Rect to{picture_.x, picture_.y + rows.y * k, rows.w * k, rows.h * k};
      if (rows.h > 0) sdl_->RenderCopy(renderer_, texture_, &rows, &to);
    } else {
      sdl_->SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      sdl_->RenderClear(renderer_);
      sdl_->RenderCopy(renderer_, texture_, nullptr, &picture_);
    }
    sdl_->RenderPresent(renderer_);
  }

  // X11's SDL converts the title through the C library's locale, which stays "C" in this program:
  // the UTF-8 name a desktop shows would keep the old title for anything beyond ASCII. For the
  // call the locale's character type is UTF-8.
  void setTitle(const std::string& title) override {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string before = current ? current : "C";
    const bool utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") || std::setlocale(LC_CTYPE, "en_US.UTF-8");
    sdl_->SetWindowTitle(window_, title.c_str());
    if (utf8) std::setlocale(LC_CTYPE, before.c_str());
  }

  // The keys where Y and Q sit on a US keyboard tell the three layouts apart.
  std::optional<KeyboardLayout> keyboardLayout() override {
    SDL_Keycode z = sdl_->GetKeyFromScancode(SDL_SCANCODE_Z), q = sdl_->GetKeyFromScancode(SDL_SCANCODE_Q);
    if (z == SDLK_y) return KeyboardLayout::qwertz;
    if (q == SDLK_a) return KeyboardLayout::azerty;
    if (z == SDLK_z) return KeyboardLayout::qwerty;
    return std::nullopt;
  }

  void warpPointer(int cellX, int cellY) override {
    double px = picture_.x + (cellX * kGlyphWidth + kGlyphWidth / 2) * scale_;
    double py = picture_.y + (cellY * kGlyphHeight + kGlyphHeight / 2) * scale_;
    sdl_->WarpMouseInWindow(window_, int(px / pixelsPerPointX_), int(py / pixelsPerPointY_));
  }

 private:
  // Milliseconds until the shown cursor blinks (just past the turn, so that the present after the
  // wait sees the new phase), or -1 when no cursor is on the screen to blink.
  int untilBlink() const {
    const TextCursor& c = cursorState();
    if (!c.on || c.startLine > c.endLine || c.x < 0 || c.y < 0 || c.x >= columns_ || c.y >= rows_) return -1;
    return int(kBlinkMilliseconds - monotonicMilliseconds() % kBlinkMilliseconds) + 1;
  }

  // SDL's wait can be woken only through its own queue, which a signal handler must not touch:
  // a thread of no other work passes every wakeMainThread() on as an event of the program's own.
  bool startRelay() {
    int fd = wakeUpDescriptor();
    wakeEvent_ = sdl_->RegisterEvents(1);
    if (fd < 0 || wakeEvent_ == uint32_t(-1)) return false;
    clearWakeUp();  // wakes meant for an earlier wait: the first wait looks at everything anyway
    relay_ = std::thread([this, fd] {
      // No signal handler runs here: the handlers write to the descriptor from whichever thread
      // takes them, and this one is only to wait on it.
      sigset_t all;
      sigfillset(&all);
      pthread_sigmask(SIG_BLOCK, &all, nullptr);
      for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, -1) < 0) continue;
        clearWakeUp();
        if (stopRelay_) return;
        SDL_Event e{};
        e.type = wakeEvent_;
        sdl_->PushEvent(&e);
      }
    });
    return true;
  }

  int pixelWidth() const { return columns_ * kGlyphWidth; }
  int pixelHeight() const { return rows_ * kGlyphHeight; }
  static int glyphIndex(uint16_t cell) { return ((cell >> 11) & 1) * 256 + (cell & 0xFF); }

  int fittingScale() const {
    SDL_Rect usable;
    if (sdl_->GetDisplayUsableBounds(0, &usable) != 0) return 1;
    // Leave room for the window's decorations.
    int sx = usable.w / pixelWidth(), sy = (usable.h - 40) / pixelHeight();
    return std::max(1, std::min(sx, sy));
  }

  bool makeTexture() {
    if (texture_) sdl_->DestroyTexture(texture_);
    texture_ = sdl_->CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 pixelWidth(), pixelHeight());
    if (!texture_) return false;
    layOut();
    pixels_.assign(size_t(pixelWidth()) * pixelHeight(), 0xFF000000u);
    shadow_.assign(size_t(columns_) * rows_, 0);
    fullRedraw_ = true;
    drawnCursorCell_ = -1;
    return true;
  }

  // Where the picture goes in the window: the largest whole scale that fits (a fraction only when
  // the window is smaller than the picture), centred. Computed again whenever the window's size
  // changes, full screen or not, so that no stale offset shifts or clips it.
  void layOut() {
    int ow = 0, oh = 0, ww = 0, wh = 0;
    sdl_->GetRendererOutputSize(renderer_, &ow, &oh);
    sdl_->GetWindowSize(window_, &ww, &wh);
    if (ow <= 0 || oh <= 0) ow = pixelWidth(), oh = pixelHeight();
    pixelsPerPointX_ = ww > 0 ? double(ow) / ww : 1.0;
    pixelsPerPointY_ = wh > 0 ? double(oh) / wh : 1.0;
    double fit = std::min(double(ow) / pixelWidth(), double(oh) / pixelHeight());
    scale_ = fit >= 1 ? std::floor(fit) : fit;
    picture_.w = int(pixelWidth() * scale_);
    picture_.h = int(pixelHeight() * scale_);
    picture_.x = (ow - picture_.w) / 2;
    picture_.y = (oh - picture_.h) / 2;
    exposed_ = true;
  }

  // Compares the font memory with what was drawn; a changed glyph redraws the cells that show it.
  bool refreshGlyphCache() {
    glyphChanged_.resize(512, false);
    if (fontGeneration() == fontGeneration_) return false;
    fontGeneration_ = fontGeneration();
    glyphs_.resize(512 * 14);
    bool any = false;
    for (int g = 0; g < 512; ++g) {
      const uint8_t* now = fontGlyph(g / 256, g % 256);
      if (std::memcmp(&glyphs_[size_t(g) * 14], now, 14) != 0) {
        std::memcpy(&glyphs_[size_t(g) * 14], now, 14);
        glyphChanged_[g] = true;
        any = true;
      }
    }
    return any;
  }

  bool refreshPalette() {
    if (paletteGeneration() == paletteGeneration_) return false;
    paletteGeneration_ = paletteGeneration();
    for (int i = 0; i < 16; ++i) {
      uint8_t r, g, b;
      paletteGet(i, r, g, b);
      uint32_t argb = 0xFF000000u | uint32_t(r * 255 / 63) << 16 | uint32_t(g * 255 / 63) << 8 |
                      uint32_t(b * 255 / 63);
      if (argb != colours_[i]) fullRedraw_ = true;
      colours_[i] = argb;
    }
    return fullRedraw_;
  }

  void drawCell(int index, uint16_t cell, const TextCursor* cursor) {
    int cx = index % columns_, cy = index / columns_;
    uint8_t attr = uint8_t(cell >> 8);
    uint32_t fg = colours_[attr & 15], bg = colours_[attr >> 4];
    const uint8_t* glyph = &glyphs_[size_t(glyphIndex(cell)) * 14];
    uint32_t* row = &pixels_[size_t(cy) * kGlyphHeight * pixelWidth() + size_t(cx) * kGlyphWidth];
    for (int y = 0; y < kGlyphHeight; ++y, row += pixelWidth()) {
      uint8_t bits = glyph[y];
      if (cursor && y >= cursor->startLine && y <= cursor->endLine) bits = 0xFF;
      for (int x = 0; x < kGlyphWidth; ++x) row[x] = (bits & (0x80 >> x)) ? fg : bg;
    }
  }

  // Positions come in window points; buttons are taken from the events themselves, since a press
  // and its release may wait in the same batch.
  void mouseEvent(int pointX, int pointY) {
    double px = (pointX * pixelsPerPointX_ - picture_.x) / scale_;
    double py = (pointY * pixelsPerPointY_ - picture_.y) / scale_;
    int cellX = std::clamp(int(std::floor(px / kGlyphWidth)), 0, columns_ - 1);
    int cellY = std::clamp(int(std::floor(py / kGlyphHeight)), 0, rows_ - 1);
    mouseInput(cellX, cellY, buttons_);
  }

  static unsigned buttonBit(uint8_t button) {
    switch (button) {
      case SDL_BUTTON_LEFT: return kLeftButton;
      case SDL_BUTTON_RIGHT: return kRightButton;
      case SDL_BUTTON_MIDDLE: return kMiddleButton;
      default: return 0;
    }
  }

  void handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        requestQuit();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_RESIZED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          layOut();
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) exposed_ = true;
        break;
      case SDL_DROPFILE:
        if (e.drop.file) {
          requestOpen(e.drop.file);
          sdl_->free(e.drop.file);
        }
        break;
      case SDL_KEYDOWN: {
        swallowText_ = false;
        pendingPosition_ = 0;
        pendingScancode_ = 0;
        SDL_Keycode sym = e.key.keysym.sym;
        if (sym == SDLK_F11 && !(e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_SHIFT))) {
          if (!e.key.repeat) toggleFullScreen();
          swallowText_ = true;
          break;
        }
        if (sym == SDLK_SCROLLLOCK || (sym == SDLK_F12 && !(e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_SHIFT)))) {
          if (!e.key.repeat) setScrollLock(!scrollLockOn());
          swallowText_ = true;
          break;
        }
        uint16_t code = biosCodeOfSdlKey(e.key.keysym, swallowText_);
        if (code) {
          keyQueuePush(code);
        } else {
          pendingPosition_ = positionCharacter(e.key.keysym);
          pendingScancode_ = e.key.keysym.scancode;
          pendingSym_ = e.key.keysym.sym;
        }
        break;
      }
      case SDL_KEYUP: {
        // The release of a key that typed a character: what its press queued.
        const int sc = e.key.keysym.scancode;
        if (sc < 0 || sc >= SDL_NUM_SCANCODES || !typed_[sc].code) break;
        const TypedKey typed = typed_[sc];
        typed_[sc] = {};
        keyReleased(typed.code, typed.byPosition);
        break;
      }
      case SDL_TEXTINPUT: {
        if (swallowText_) {
          swallowText_ = false;
          break;
        }
        // Only the first character is the key's own; a composed text has no one position.
        for (const char* p = e.text.text; *p;) {
          const uint32_t cp = decodeUtf8(p);
          uint16_t code = biosCodeOfText(cp);
          // The key's plain or shifted character only: with AltGr, or composed after a dead key,
          // it types something else, which follows the character as every other key does.
          const bool own = SDL_Keycode(cp) == pendingSym_ ||
                           (pendingSym_ >= 'a' && pendingSym_ <= 'z' && SDL_Keycode(cp) == pendingSym_ - 32);
          if (!own) pendingPosition_ = 0;
          if (code && keyQueuePush(code, pendingPosition_) && pendingScancode_ > 0)
            typed_[pendingScancode_] = {code, pendingPosition_};
          pendingPosition_ = 0;
          pendingScancode_ = 0;
          pendingSym_ = 0;
        }
        break;
      }
      case SDL_MOUSEMOTION:
        mouseEvent(e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
        buttons_ |= buttonBit(e.button.button);
        mouseEvent(e.button.x, e.button.y);
        break;
      case SDL_MOUSEBUTTONUP:
        buttons_ &= ~buttonBit(e.button.button);
        mouseEvent(e.button.x, e.button.y);
        break;
      case SDL_MOUSEWHEEL: {
        // SDL counts away from the user as positive. A desktop set to natural scrolling has
        // turned the value round already, which is what its user expects to see, so it stays.
        const int notches = -e.wheel.y;
        int cellX = 0, cellY = 0;
        mousePointerCell(cellX, cellY);
        mouseWheel(cellX, cellY, notches, (sdl_->GetModState() & KMOD_SHIFT) != 0);
        break;
      }
      default:
        break;
    }
  }

  // The character the key's position types on the note input string's layout, when note keys
  // go by position; it goes with the text the key types.
  static uint8_t positionCharacter(const SDL_Keysym& keysym) {
    KeyboardLayout layout;
    if (!noteKeysByPosition(layout)) return 0;
    bool shift = keysym.mod & KMOD_SHIFT;
    uint8_t plain = layoutCharacter(layout, keysym.scancode, false);
    if ((keysym.mod & KMOD_CAPS) && plain >= 'a' && plain <= 'z') shift = !shift;
    return layoutCharacter(layout, keysym.scancode, shift);
  }

  void toggleFullScreen() {
    bool full = sdl_->GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    sdl_->SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    layOut();
  }

  const SdlLibrary* sdl_ = nullptr;  // set before any of the SDL objects below
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool videoStarted_ = false;
  int columns_ = 0, rows_ = 0;
  std::vector<uint32_t> pixels_;
  std::vector<uint16_t> shadow_;
  std::vector<uint8_t> glyphs_;
  std::vector<bool> glyphChanged_;
  uint32_t colours_[16] = {};
  SDL_Rect picture_{0, 0, 0, 0};
  bool blitter_ = false;  // SDL's software renderer on X11, which keeps the window's pixels
  double scale_ = 1, pixelsPerPointX_ = 1, pixelsPerPointY_ = 1;
  uint32_t fontGeneration_ = 0, paletteGeneration_ = 0;
  bool fullRedraw_ = true;
  bool exposed_ = true;
  bool swallowText_ = false;
  uint8_t pendingPosition_ = 0;  // of the key whose text input is due
  int pendingScancode_ = 0;
  SDL_Keycode pendingSym_ = 0;
  // What each key down now typed, for its release.
  struct TypedKey {
    uint16_t code = 0;
    uint8_t byPosition = 0;
  };
  TypedKey typed_[SDL_NUM_SCANCODES];
  bool pointerShown_ = false;
  int drawnCursorCell_ = -1;
  int drawnCursorStart_ = -1, drawnCursorEnd_ = -1;
  unsigned buttons_ = 0;
  uint32_t wakeEvent_ = 0;
  std::thread relay_;
  std::atomic<bool> stopRelay_{false};
};

}  // namespace

std::unique_ptr<FrontEndDriver> openWindowFrontEnd(const char* title, std::string& error) {
  auto frontEnd = std::make_unique<WindowFrontEnd>();
  if (!frontEnd->start(title, error)) return nullptr;
  return frontEnd;
}

}  // namespace platform
