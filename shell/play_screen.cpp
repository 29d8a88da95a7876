#include "shell/play_screen.h"

#include "config/options.h"
#include "editors/editor_state.h"
#include "editors/midi_notes.h"
#include "editors/track_display.h"
#include "engine/player.h"
#include "engine/sound_driver.h"
#include "platform/front_end.h"
#include "platform/keyboard.h"
#include "shell/desktop.h"
#include "shell/file_commands.h"
#include "shell/main_loop.h"
#include "shell/main_menu.h"
#include "shell/play_windows.h"
#include "ui/controls.h"
#include "ui/event.h"
#include "ui/message_box.h"
#include "ui/screen.h"

namespace {

namespace key = platform::key;

enum class PlayCommand { none, previous, next, stop, scope, volume, tempo, mute };

// Button ids are the spacing of dialog controls; the headings follow them.
constexpr int16_t kPreviousId = 10, kNextId = 20, kStopId = 30, kScopeId = 40, kVolumeId = 50;
constexpr int16_t kFirstHeadingId = 100;

struct ButtonPlace {
  int16_t id;
  int x;
  const char* label;
  PlayCommand command;
};
constexpr ButtonPlace kButtons[] = {
    {kPreviousId, 36, "\xAE", PlayCommand::previous}, {kNextId, 41, "\xAF", PlayCommand::next},
    {kStopId, 46, "\xFE", PlayCommand::stop},         {kVolumeId, 53, "v", PlayCommand::volume},
    {kScopeId, 58, "s", PlayCommand::scope},
};
constexpr int kButtonLine = 29, kButtonWidth = 4;

struct KeyCommand {
  PlayCommand command;
  int channel;  // for mute
};

// The play screen's keys; an Alt-letter is named by its letter, which altLetterCode turns into
// the code of the key that types it.
struct PlayKey {
  uint16_t key;
  char altLetter;
  PlayCommand command;
  int channel = 0;
  bool fullOnly = false;  // in the embedded mode the key belongs to the track editor
};
constexpr PlayKey kPlayKeys[] = {
    {key::kPgUp, 0, PlayCommand::previous},
    {key::kPgDn, 0, PlayCommand::next},
    {key::kEscape, 0, PlayCommand::stop},
    {0, 'S', PlayCommand::scope},
    {0, 'V', PlayCommand::volume, 0, true},
    {0, 'T', PlayCommand::tempo},
    {key::kShiftF1 + 0 * 0x100, 0, PlayCommand::mute, 0}, {key::kShiftF1 + 1 * 0x100, 0, PlayCommand::mute, 1},
    {key::kShiftF1 + 2 * 0x100, 0, PlayCommand::mute, 2}, {key::kShiftF1 + 3 * 0x100, 0, PlayCommand::mute, 3},
    {key::kShiftF1 + 4 * 0x100, 0, PlayCommand::mute, 4}, {key::kShiftF1 + 5 * 0x100, 0, PlayCommand::mute, 5},
    {key::kShiftF1 + 6 * 0x100, 0, PlayCommand::mute, 6}, {key::kShiftF1 + 7 * 0x100, 0, PlayCommand::mute, 7},
};

uint16_t codeOf(const PlayKey& k) { return k.altLetter ? platform::altLetterCode(k.altLetter) : k.key; }

KeyCommand commandOfKey(uint16_t k, PlayScreenMode mode) {
  for (const PlayKey& p : kPlayKeys)
    if (codeOf(p) == k && (!p.fullOnly || mode == PlayScreenMode::full)) return {p.command, p.channel};
  return {PlayCommand::none, 0};
}

// A key that opens one of the menus: in the full play screen it leaves for the menu bar.
bool isMenuKey(uint16_t k) { return mainMenuBar().titleOfKey(k) >= 0; }

// A press on a title of the menu bar names the title's region, as the bar's own context would,
// so that the bar opens that menu when it takes the event.
void aimAtMenuBar(Event& e) { mainMenuBar().aimAtTitle(e); }

class PlayScreen {
 public:
  PlayScreen(PlayScreenMode mode, EmbeddedKeyHandler keys) : mode_(mode), keys_(keys), context_(0) {}

  void run() {
    if (mode_ == PlayScreenMode::full) openFull();
    // Recording with chords or releases needs the MIDI note-offs, for as long as it runs.
    const bool noteOffs = !full() && MidiRecorder::wanted();
    if (noteOffs) setMidiNoteOffEvents(true);
    struct NoteOffsEnd {
      bool on;
      ~NoteOffsEnd() {
        if (on) setMidiNoteOffEvents(false);
      }
    } noteOffsEnd{noteOffs};
    mouseHide();
    redraw(true);
    mouseShow();
    setPlayback(true);
    drawScope();
    for (;;) {
      mouseHide();
      redraw(false);
      mouseShow();
      if (!context_.eventPending()) {
        platform::waitForInput();
        continue;
      }
      Event e;
      context_.getEvent(e);
      if (!handle(e)) break;
    }
  }

 private:
  bool full() const { return mode_ == PlayScreenMode::full; }

  void openFull() {
    mouseHide();
    drawTrackFrame();
    drawListFrames();
    drawPlayWindows();
    mouseShow();
    for (int i = 0; i < 5; ++i) {
      buttons_[i] = std::make_unique<CButton>(kButtons[i].id, kButtons[i].x, kButtonLine, kButtons[i].label,
                                              kButtonWidth);
      buttons_[i]->draw();
      context_.addRegion(kButtons[i].id, kButtons[i].x, kButtonLine, kButtons[i].x + kButtonWidth - 1,
                         kButtonLine);
    }
    if (config::options.UseMouse)
      for (int w = 0; w < kTrackWindows; ++w)
        context_.addRegion(int16_t(kFirstHeadingId + w), headingColumn(w), kHeadingLine, headingColumn(w) + 10,
                           kHeadingLine);
  }

  void redraw(bool force) {
    uint8_t row, entry;
    uint32_t rows;
    {
      AudioLock lock;
      row = player.currentRow;
      entry = player.playingEntry;
      rows = player.rowsRead;
    }
    int pattern = entry < song.sequenceLength ? song.sequence[entry] : 0;
    // From kRowBreakPending up the player stands between rows (a break or a jump was read, or
    // the position was just set), and the next row may lie anywhere: everything is drawn.
    // The tracks change on the screen only when a row is read (or, in the editing screen, when
    // the editor writes into them).
    if (force || !full() || rows != drawnRows_ || row >= kRowBreakPending) drawTrackDisplay();
    drawnRows_ = rows;
    // The lists change only with the sequence entry; the entry is compared as well, since a
    // break or a jump can start a pattern at any row.
    if (force || row <= 1 || row >= kRowBreakPending || entry != drawnEntry_) drawSequenceList(entry);
    if (force || row == 0 || row >= kRowBreakPending || pattern != drawnPattern_) drawPatternList(pattern);
    drawnEntry_ = entry;
    drawnPattern_ = pattern;
    if (!full()) return;
    if (config::options.ShowVolume) drawLevelBars();
    if (config::options.ShowScope && !force) drawScope();
    if (config::options.ShowTempo) drawTempo();
  }

  // False when the screen ends.
  bool handle(Event& e) {
    switch (e.kind) {
      case evKey: return handleKey(e);
      case evHotKey: return handleKey(e);
      case evMidiNote: handleMidiNote(e); return true;
      case evMidiNoteOff:
        if (!full()) midi_.noteOff(editorState, e.x);
        return true;
      case evMouseMove: return true;
      default: return handleMouse(e);
    }
  }

  bool handleKey(Event& e) {
    uint16_t k = e.x;
    KeyCommand c = commandOfKey(k, mode_);
    if (c.command != PlayCommand::none) return act(c);
    if (!full()) {
      if (keys_) keys_(k);
      return true;
    }
    if (isMenuKey(k)) {
      // Read again by the menu bar, whose hot key it is.
      platform::keyQueuePush(k);
      return false;
    }
    return true;
  }

  void handleMidiNote(const Event& e) {
    int n = e.x;
    uint16_t k = ' ';
    if (n != 60) {
      editorState.noteShift = n / 12 * 12;
      editorState.velocityVolume = (e.y + 2) / 2;
      const std::string& notes = config::options.NoteInputString;
      if (size_t(n % 12) >= notes.size()) return;
      k = uint8_t(notes[size_t(n % 12)]);
      if (!full() && MidiRecorder::wanted()) {
        midi_.noteOn(editorState, n, k);
        return;
      }
    }
    if (!full()) {
      if (keys_) keys_(k);
      return;
    }
    // Full mode: Space and the note keys have no use here.
    (void)k;
  }

  CButton* buttonOf(int16_t id) {
    for (int i = 0; i < 5; ++i)
      if (buttons_[i] && buttons_[i]->id == id) return buttons_[i].get();
    return nullptr;
  }

  bool handleMouse(Event& e) {
    if (full()) {
      if (CButton* b = buttonOf(e.target)) return handleButton(*b, e);
      if (e.target >= kFirstHeadingId && e.target < kFirstHeadingId + kTrackWindows) {
        if (e.kind == evMouseDown) toggleMute(windowChannelMap[e.target - kFirstHeadingId]);
        return true;
      }
      // The rest of a click that began on a button or heading.
      if (e.kind != evMouseDown && e.target == -1 && context_.pressedId() != -1) return true;
    }
    if (e.kind != evMouseDown && e.kind != evMouseDoubleClick && e.target == -1) return true;
    aimAtMenuBar(e);
    giveBack(e);
    return false;
  }

  // The event that ends the screen goes back in front of those that came after it.
  void giveBack(const Event& e) { context_.putEventFirst(e); }

  // Pressed while the button is held inside, released when it is let go; a release on the
  // button acts as its key.
  bool handleButton(CButton& b, const Event& e) {
    switch (e.kind) {
      case evMouseDown:
      case evMouseReenter:
        b.press();
        return true;
      case evMouseLeave:
      case evMouseUpOutside:
        b.release();
        return true;
      case evMouseClick:
      case evMouseDoubleClick:
      case evMouseUpMoved:
        b.release();
        for (const ButtonPlace& p : kButtons)
          if (p.id == b.id) return act({p.command, 0});
        return true;
      default:
        return true;
    }
  }

  void toggleMute(int channel) {
    if (channel < 0 || channel >= 8 || channel >= song.channelCount) return;
    channelAudible = uint8_t(channelAudible ^ (1u << channel));
    mouseHide();
    drawChannelHeadings();
    mouseShow();
  }

  bool act(KeyCommand c) {
    switch (c.command) {
      case PlayCommand::previous: skipToPreviousPattern(); return true;
      case PlayCommand::next: skipToNextPattern(); return true;
      case PlayCommand::stop:
        setPlayback(false);
        mainPullDown(mtSong).enableItem(cmContinue);
        return false;
      case PlayCommand::scope:
        config::options.ShowScope = !config::options.ShowScope;
        if (full()) drawScopeTitle();
        return true;
      case PlayCommand::volume:
        config::options.ShowVolume = !config::options.ShowVolume;
        drawVolumeTitle();
        return true;
      case PlayCommand::tempo:
        config::options.ShowTempo = !config::options.ShowTempo;
        if (full()) drawTempoTitle();
        return true;
      case PlayCommand::mute: toggleMute(c.channel); return true;
      case PlayCommand::none: return true;
    }
    return true;
  }

  PlayScreenMode mode_;
  EmbeddedKeyHandler keys_;
  CEventContext context_;
  MidiRecorder midi_;
  std::unique_ptr<CButton> buttons_[5];
  int drawnEntry_ = -1, drawnPattern_ = -1;
  uint32_t drawnRows_ = 0;
};

}  // namespace

void playScreen(PlayScreenMode mode, EmbeddedKeyHandler keys) {
  if (song.channelCount > MAX_CHANNELS) {
    msgBox("The current song has more channels than can be played!", " Error ", mbOk, 10, 10);
    return;
  }
  // Continue returns to the song from now on, however the screen ends.
  mainPullDown(mtSong).enableItem(cmContinue);
  PlayScreen screen(mode, keys);
  screen.run();
}

void drawSongViews(bool songLoaded) {
  drawDesktop();
  mouseHide();
  drawTrackFrame();
  drawListFrames();
  if (songLoaded) {
    uint8_t entry;
    {
      AudioLock lock;
      entry = player.playingEntry;
    }
    drawTrackDisplay();
    drawSequenceList(entry);
    drawPatternList(entry < song.sequenceLength ? song.sequence[entry] : 0);
  }
  mouseShow();
}

void installPlayScreen() {
  playScreenRunner() = [](PlayScreenMode mode, EmbeddedKeyHandler keys) { playScreen(mode, keys); };
  setSongViewsRedraw(drawSongViews);
  setCommandHandler(cmContinue, [](int) { playScreen(PlayScreenMode::full); });
  setCommandHandler(cmRestart, [](int) {
    // The position may change only while nothing plays.
    if (soundOutputRunning()) setPlayback(false);
    restartSong();
    playScreen(PlayScreenMode::full);
  });
  setCommandHandler(cmRename, [](int) { renameSong(); });
  setCommandHandler(cmPlayInstrument, [](int) { playInstrumentWindow(); });
}

std::vector<uint16_t> playScreenKeys() {
  std::vector<uint16_t> keys;
  for (const PlayKey& p : kPlayKeys) keys.push_back(codeOf(p));
  return keys;
}
