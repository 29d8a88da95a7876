#include "platform/terminal_keys.h"

#include <termkey.h>

#include <cstdlib>

#include "platform/keyboard.h"
#include "platform/shared_library.h"

namespace platform {

namespace {

// The key decoder is loaded on first use rather than at program start: with the terminal type
// database it needs it is a good part of the loader's work at every start, and only the terminal
// front end (and its tests) decode keys.
#define KORVAN_TERMKEY_FUNCTIONS(X) \
  X(new_abstract)                   \
  X(destroy)                        \
  X(getkey)                         \
  X(getkey_force)                   \
  X(push_bytes)                     \
  X(get_waittime)

struct TermKeyLibrary {
#define KORVAN_TERMKEY_POINTER(name) decltype(&::termkey_##name) name;
  KORVAN_TERMKEY_FUNCTIONS(KORVAN_TERMKEY_POINTER)
#undef KORVAN_TERMKEY_POINTER
};

const TermKeyLibrary* loadTermKey() {
  static TermKeyLibrary table;
  const bool complete = openLibrary("libtermkey.so.1", [](void* handle) {
    bool all = true;
#define KORVAN_TERMKEY_LOOKUP(name) all = librarySymbol(handle, "termkey_" #name, table.name) && all;
    KORVAN_TERMKEY_FUNCTIONS(KORVAN_TERMKEY_LOOKUP)
#undef KORVAN_TERMKEY_LOOKUP
    return all;
  });
  return complete ? &table : nullptr;
}

const TermKeyLibrary* termKey() {
  static const TermKeyLibrary* library = loadTermKey();  // thread-safe first call
  return library;
}

TermKey* tk(void* p) { return static_cast<TermKey*>(p); }

void* newDecoder(const char* term, int flags) {
  const TermKeyLibrary* lib = termKey();
  return lib ? lib->new_abstract(term, flags) : nullptr;
}

KeyModifiers modsOf(int m) {
  KeyModifiers mods;
  mods.shift = m & TERMKEY_KEYMOD_SHIFT;
  mods.alt = m & TERMKEY_KEYMOD_ALT;
  mods.ctrl = m & TERMKEY_KEYMOD_CTRL;
  return mods;
}

NamedKey namedOf(TermKeySym sym) {
  switch (sym) {
    case TERMKEY_SYM_BACKSPACE: case TERMKEY_SYM_DEL: return NamedKey::backspace;
    case TERMKEY_SYM_TAB: return NamedKey::tab;
    case TERMKEY_SYM_ENTER: return NamedKey::enter;
    case TERMKEY_SYM_ESCAPE: return NamedKey::escape;
    case TERMKEY_SYM_UP: return NamedKey::up;
    case TERMKEY_SYM_DOWN: return NamedKey::down;
    case TERMKEY_SYM_LEFT: return NamedKey::left;
    case TERMKEY_SYM_RIGHT: return NamedKey::right;
    case TERMKEY_SYM_INSERT: return NamedKey::insert;
    case TERMKEY_SYM_DELETE: return NamedKey::del;
    case TERMKEY_SYM_PAGEUP: return NamedKey::pageUp;
    case TERMKEY_SYM_PAGEDOWN: return NamedKey::pageDown;
    case TERMKEY_SYM_HOME: case TERMKEY_SYM_FIND: return NamedKey::home;
    case TERMKEY_SYM_END: case TERMKEY_SYM_SELECT: return NamedKey::end;
    default: return NamedKey::none;
  }
}

// Key code of one decoded key; 0 when it has none. F12 toggles Scroll Lock instead.
bool translate(const TermKeyKey& k, TerminalInputItem& item) {
  item = TerminalInputItem();
  KeyModifiers mods = modsOf(k.modifiers);
  switch (k.type) {
    case TERMKEY_TYPE_UNICODE:
      if (k.code.codepoint == ' ' && !mods.alt) {
        item.code = ' ';
        return true;
      }
      item.code = biosCodeOfCharacter(uint32_t(k.code.codepoint), mods);
      return item.code != 0;
    case TERMKEY_TYPE_KEYSYM: {
      if (k.code.sym == TERMKEY_SYM_SPACE) {
        item.code = mods.alt ? 0 : ' ';
        return item.code != 0;
      }
      NamedKey named = namedOf(k.code.sym);
      if (named == NamedKey::none) return false;
      item.code = biosCodeOf(named, mods);
      return item.code != 0;
    }
    case TERMKEY_TYPE_FUNCTION: {
      // Terminal types describe Shift-F1 as F13, Ctrl-F1 as F25 and Alt-F1 as F49.
      int n = k.code.number;
      if (n >= 13 && n <= 24) {
        mods.shift = true;
        n -= 12;
      } else if (n >= 25 && n <= 36) {
        mods.ctrl = true;
        n -= 24;
      } else if (n >= 37 && n <= 48) {
        mods.ctrl = mods.shift = true;
        n -= 36;
      } else if (n >= 49 && n <= 60) {
        mods.alt = true;
        n -= 48;
      }
      if (n == 12 && !mods.shift && !mods.ctrl && !mods.alt) {
        item.kind = TerminalInputItem::scrollLockToggle;
        return true;
      }
      if (n < 1 || n > 12) return false;
      item.code = biosCodeOf(NamedKey(int(NamedKey::f1) + n - 1), mods);
      return item.code != 0;
    }
    default:
      return false;
  }
}

}  // namespace

bool TerminalInput::decoderAvailable() { return termKey() != nullptr; }

TerminalInput::TerminalInput(const char* term)
    : termkey_(newDecoder(term && *term ? term : "xterm",
                          TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_CONVERTKP | TERMKEY_FLAG_CTRLC)) {
  if (!termkey_ && term) termkey_ = newDecoder("xterm", TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_CONVERTKP);
}

// termkey_ is only ever set when the library loaded.
TerminalInput::~TerminalInput() {
  if (termkey_) termKey()->destroy(tk(termkey_));
}

void TerminalInput::feed(const char* bytes, size_t length) {
  buffer_.append(bytes, length);
}

void TerminalInput::decodeMouse(const std::string& p, char final, std::vector<TerminalInputItem>& out) {
  int values[3] = {0, 0, 0}, n = 0;
  for (char c : p) {
    if (c == ';') {
      if (++n > 2) return;
    } else if (c >= '0' && c <= '9') {
      values[n] = values[n] * 10 + (c - '0');
      if (values[n] > 10000) return;
    } else {
      return;
    }
  }
  if (n != 2) return;
  int b = values[0];
  if (b & 64) {
    // Buttons 64 and 65 are the wheel turned up and down; 66 and 67 (sideways) have no use, and
    // a wheel "release" does not exist.
    if (!reportWheel_ || (b & 3) > 1 || final != 'M') return;
    TerminalInputItem item;
    item.kind = TerminalInputItem::mouseReport;
    item.mouse.column = values[1] - 1;
    item.mouse.row = values[2] - 1;
    item.mouse.buttons = buttons_;
    item.mouse.wheel = (b & 3) == 0 ? -1 : 1;
    item.mouse.shift = (b & 4) != 0;
    out.push_back(item);
    return;
  }
  static const unsigned kBit[3] = {1, 4, 2};  // left, middle, right
  int which = b & 3;
  if (final == 'm') {
    if (which < 3) buttons_ &= ~kBit[which];
    else buttons_ = 0;
  } else if (!(b & 32)) {
    if (which < 3) buttons_ |= kBit[which];
  } else if (which == 3) {
    buttons_ = 0;  // motion with no button down
  }
  TerminalInputItem item;
  item.kind = TerminalInputItem::mouseReport;
  item.mouse.column = values[1] - 1;
  item.mouse.row = values[2] - 1;
  item.mouse.buttons = buttons_;
  out.push_back(item);
}

namespace {

// Numbers of a kitty parameter field: "97:65" gives 97 and 65; missing ones stay as given.
void numbersOf(const std::string& field, uint32_t* values, int count) {
  int n = 0;
  uint32_t v = 0;
  bool any = false;
  for (size_t i = 0; i <= field.size(); ++i) {
    if (i == field.size() || field[i] == ':') {
      if (any && n < count) values[n] = v;
      ++n;
      v = 0;
      any = false;
    } else if (field[i] >= '0' && field[i] <= '9') {
      v = v * 10 + uint32_t(field[i] - '0');
      if (v > 0x10FFFF) v = 0x10FFFF;
      any = true;
    }
  }
}

std::vector<std::string> fieldsOf(const std::string& parameters) {
  std::vector<std::string> fields(1);
  for (char c : parameters) {
    if (c == ';') fields.emplace_back();
    else fields.back() += c;
  }
  return fields;
}

// The named key of a kitty key number; none for the keys that type characters.
NamedKey namedOfKitty(uint32_t key) {
  switch (key) {
    case 13: case 57414: return NamedKey::enter;
    case 27: return NamedKey::escape;
    case 9: return NamedKey::tab;
    case 8: case 127: return NamedKey::backspace;
    case 57417: return NamedKey::left;
    case 57418: return NamedKey::right;
    case 57419: return NamedKey::up;
    case 57420: return NamedKey::down;
    case 57421: return NamedKey::pageUp;
    case 57422: return NamedKey::pageDown;
    case 57423: return NamedKey::home;
    case 57424: return NamedKey::end;
    case 57425: return NamedKey::insert;
    case 57426: return NamedKey::del;
    default: return NamedKey::none;
  }
}

}  // namespace

void TerminalInput::kittyKey(const std::string& parameters, std::vector<TerminalInputItem>& out) {
  const std::vector<std::string> fields = fieldsOf(parameters);
  uint32_t key[3] = {0, 0, 0}, modsAndEvent[2] = {1, 1}, text[8] = {};
  numbersOf(fields[0], key, 3);
  if (fields.size() > 1) numbersOf(fields[1], modsAndEvent, 2);
  int texts = 0;
  if (fields.size() > 2) {
    numbersOf(fields[2], text, 8);
    for (uint32_t t : text) texts += t != 0;
  }
  const uint32_t m = modsAndEvent[0] > 0 ? modsAndEvent[0] - 1 : 0;
  KeyModifiers mods;
  mods.shift = m & 1;
  mods.alt = m & 2;
  mods.ctrl = m & 4;
  if (modsAndEvent[1] == 3) {
    // The release names what the press gave.
    for (size_t i = 0; i < pressed_.size(); ++i)
      if (pressed_[i].first == key[0]) {
        TerminalInputItem item;
        item.kind = TerminalInputItem::keyRelease;
        item.code = pressed_[i].second;
        pressed_.erase(pressed_.begin() + long(i));
        out.push_back(item);
        return;
      }
    return;
  }
  TerminalInputItem item;
  if (texts > 0 && !mods.ctrl && !mods.alt) {
    for (int t = 0; t < texts; ++t) {
      item.code = text[t] == ' ' ? uint16_t(' ') : biosCodeOfCharacter(text[t], KeyModifiers());
      if (item.code) out.push_back(item);
    }
  } else if (NamedKey named = namedOfKitty(key[0]); named != NamedKey::none) {
    item.code = biosCodeOf(named, mods);
    if (item.code) out.push_back(item);
    return;
  } else if (key[0] >= 32 && key[0] < 57344) {
    // Shift with Ctrl or Alt: the letter as Shift makes it.
    uint32_t c = key[0];
    if (mods.shift && c >= 'a' && c <= 'z') c -= 32;
    item.code = c == ' ' && !mods.alt ? uint16_t(' ') : biosCodeOfCharacter(c, mods);
    if (item.code) out.push_back(item);
  }
  // Modifier keys alone and the other functional keys type nothing.
  if (!item.code) return;
  for (auto& p : pressed_)
    if (p.first == key[0]) {
      p.second = item.code;
      return;
    }
  if (pressed_.size() < 64) pressed_.push_back({key[0], item.code});
}

bool TerminalInput::takeKitty(size_t i, size_t end, std::vector<TerminalInputItem>& out, std::string& rest) {
  const std::string parameters = buffer_.substr(i + 2, end - i - 2);
  const char final = buffer_[end];
  if (!parameters.empty() && parameters[0] == '?') {
    if (!expectReplies_ || (final != 'u' && final != 'c')) return false;
    TerminalInputItem item;
    item.kind = final == 'u' ? TerminalInputItem::kittyReply : TerminalInputItem::attributesReply;
    out.push_back(item);
    return true;
  }
  if (!kitty_) return false;
  if (final == 'u') {
    kittyKey(parameters, out);
    return true;
  }
  // The other keys keep their usual sequences, with the event type after a colon: releases are
  // dropped, presses and repeats go to the key decoder without it.
  const size_t colon = parameters.find(':');
  if (colon == std::string::npos) return false;
  if (parameters.compare(colon, 2, ":3") == 0) return true;
  std::string plain = parameters.substr(0, colon);
  size_t after = parameters.find(';', colon);
  if (after != std::string::npos) plain += parameters.substr(after);
  if (plain == "1;1") plain.clear();  // no modifiers: the plain key
  rest += "\x1b[" + plain + final;
  return true;
}

void TerminalInput::drainKeys(std::vector<TerminalInputItem>& out, bool flushPending) {
  TermKeyKey key;
  pending_ = false;
  for (;;) {
    TermKeyResult r = termKey()->getkey(tk(termkey_), &key);
    if (r == TERMKEY_RES_AGAIN) {
      if (!flushPending) {
        pending_ = true;
        return;
      }
      r = termKey()->getkey_force(tk(termkey_), &key);
    }
    if (r != TERMKEY_RES_KEY) return;
    TerminalInputItem item;
    if (translate(key, item)) out.push_back(item);
  }
}

// SGR mouse reports (ESC [ < b ; x ; y M or m) are split from the rest here; keys typed before a
// report are decoded before it. An unfinished report, or an Esc that may begin one, waits for more
// bytes unless the wait is over.
void TerminalInput::take(std::vector<TerminalInputItem>& out, bool flushPending) {
  if (!termkey_) return;
  static const std::string kPrefix = "\x1b[<";
  std::string keys;
  auto passKeys = [&] {
    if (keys.empty()) return;
    termKey()->push_bytes(tk(termkey_), keys.data(), keys.size());
    keys.clear();
    drainKeys(out, false);
  };
  size_t i = 0;
  while (i < buffer_.size()) {
    if (buffer_[i] == '\x1b') {
      size_t left = buffer_.size() - i;
      if (left < kPrefix.size() && buffer_.compare(i, left, kPrefix, 0, left) == 0) {
        if (!flushPending) break;
      } else if (buffer_.compare(i, kPrefix.size(), kPrefix) == 0) {
        size_t j = i + kPrefix.size();
        while (j < buffer_.size() && ((buffer_[j] >= '0' && buffer_[j] <= '9') || buffer_[j] == ';') &&
               j - i < 40)
          ++j;
        if (j < buffer_.size() && (buffer_[j] == 'M' || buffer_[j] == 'm')) {
          passKeys();
          decodeMouse(buffer_.substr(i + kPrefix.size(), j - i - kPrefix.size()), buffer_[j], out);
          i = j + 1;
          continue;
        }
        if (j == buffer_.size() && !flushPending) break;  // the rest has not arrived yet
      } else if ((kitty_ || expectReplies_) && left >= 2 && buffer_[i + 1] == '[') {
        size_t j = i + 2;
        auto parameter = [](char c) { return (c >= '0' && c <= '9') || c == ';' || c == ':' || c == '?'; };
        while (j < buffer_.size() && parameter(buffer_[j]) && j - i < 80) ++j;
        if (j == buffer_.size() && !flushPending) break;  // the rest has not arrived yet
        if (j < buffer_.size() && buffer_[j] >= 0x40 && buffer_[j] <= 0x7E) {
          std::string rest;
          passKeys();
          if (takeKitty(i, j, out, rest)) {
            keys = rest;
            passKeys();
            i = j + 1;
            continue;
          }
        }
      }
    }
    keys += buffer_[i++];
  }
  buffer_.erase(0, i);
  if (!keys.empty()) termKey()->push_bytes(tk(termkey_), keys.data(), keys.size());
  drainKeys(out, flushPending);
}

int TerminalInput::pendingWait() const { return termkey_ ? termKey()->get_waittime(tk(termkey_)) : 50; }

}  // namespace platform
