/*
 * Assembles complete OKT files in memory from plain fields, so that a test sets only what it is
 * about. Tests fill patterns with emptyRows() and setCell(), then Okt::build() wraps everything in
 * chunks. Nothing is validated, which also allows deliberately odd modules.
 */
#pragma once
// OKT modules built in code for the lyzconv tests.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace tooltest {

struct OktSample {
  std::string name;
  uint32_t length;
  uint16_t repeatStart = 0;
  uint16_t repeatLength = 0;
  // Named after its offset in the 32-byte sample header: 20 + 4 + 2 + 2 = 28.
  uint8_t byte28 = 0;
  uint8_t volume = 64;
};

// Adds no padding after an odd body: 7 bytes of data make a chunk of 15.
inline void chunk(Bytes& b, const char* id, const Bytes& body) {
  putText(b, id);
  put32be(b, static_cast<uint32_t>(body.size()));
  append(b, body);
}

inline Bytes u16be(unsigned v) {
  Bytes b;
  put16be(b, v);
  return b;
}

inline Bytes emptyRows(unsigned rows) { return Bytes(rows * 32, 0); }

inline void setCell(Bytes& pattern, unsigned row, unsigned channel, std::array<uint8_t, 4> cell) {
  std::memcpy(pattern.data() + (row * 8 + channel) * 4, cell.data(), 4);
}

struct Okt {
  std::vector<OktSample> samples;
  uint16_t speed = 6;
  std::vector<uint8_t> orders{0};
  std::vector<Bytes> patterns{emptyRows(64)};
  std::vector<Bytes> sampleData;

  Bytes build() const {
    Bytes b;
    putText(b, "OKTASONG");
    chunk(b, "CMOD", {0, 1, 0, 1, 0, 1, 0, 1});
    Bytes samp;
    for (const auto& s : samples) {
      Bytes name(20, 0);
      std::memcpy(name.data(), s.name.data(), std::min<size_t>(20, s.name.size()));
      append(samp, name);
      put32be(samp, s.length);
      put16be(samp, s.repeatStart);
      put16be(samp, s.repeatLength);
      put8(samp, s.byte28);
      put8(samp, s.volume);
      put16be(samp, 0);
    }
    chunk(b, "SAMP", samp);
    chunk(b, "SPEE", u16be(speed));
    chunk(b, "SLEN", u16be(static_cast<unsigned>(patterns.size())));
    chunk(b, "PLEN", u16be(static_cast<unsigned>(orders.size())));
    // The list has a fixed 128 bytes and the copy is unchecked, so `orders` must not be longer.
    Bytes patt(128, 0);
    std::copy(orders.begin(), orders.end(), patt.begin());
    chunk(b, "PATT", patt);
    for (const auto& p : patterns) {
      // The row count follows from the data at 32 bytes a row; an empty pattern gives 0.
      Bytes body = u16be(static_cast<unsigned>(p.size() / 32));
      append(body, p);
      chunk(b, "PBOD", body);
    }
    for (const auto& d : sampleData) chunk(b, "SBOD", d);
    return b;
  }
};

}  // namespace tooltest
