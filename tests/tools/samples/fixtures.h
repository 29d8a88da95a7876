/*
 * Builds VOC and WAVE files in memory from small parts, so a test can put together a valid file or
 * spoil one part of it. Block and chunk builders append to the caller's buffer in file order,
 * while the body builders return bytes to hand to them. Sizes are taken from the body given, so a
 * wrong size has to be patched in afterwards.
 */
#pragma once
// VOC and WAVE files built in code for the converter tests.
#include <string>

#include "tool_runner.h"

namespace tooltest {

inline Bytes vocHeader(uint16_t version = 0x010A) {
  Bytes b;
  putText(b, "Creative Voice File\x1A");
  put16le(b, 26);
  put16le(b, version);
  // For version 0x010A the low 16 bits give 0x1129.
  put16le(b, static_cast<uint16_t>(~version + 0x1234));
  return b;
}

// The end block is not written here, because it is a single 0 byte without a length.
inline void vocBlock(Bytes& b, uint8_t type, const Bytes& body) {
  put8(b, type);
  put24le(b, static_cast<unsigned>(body.size()));
  append(b, body);
}

inline Bytes soundBody(uint8_t timeConstant, const Bytes& points) {
  Bytes body{timeConstant, 0};
  append(body, points);
  return body;
}

inline Bytes extendedBody(uint16_t timeConstant, uint8_t mode) {
  Bytes body;
  put16le(body, timeConstant);
  put8(body, 0);
  put8(body, mode);
  return body;
}

// Adds no pad byte after a body of odd size; a test that wants one appends it itself.
inline void riffChunk(Bytes& b, const std::string& id, const Bytes& body) {
  putText(b, id);
  put32le(b, static_cast<uint32_t>(body.size()));
  append(b, body);
}

inline Bytes fmtBody(unsigned tag, unsigned channels, uint32_t rate, unsigned bits) {
  Bytes f;
  put16le(f, tag);
  put16le(f, channels);
  put32le(f, rate);
  put32le(f, rate * channels * bits / 8);
  put16le(f, channels * bits / 8);
  put16le(f, bits);
  return f;
}

// "RIFF", size, "WAVE" and the given chunks.
inline Bytes riffWave(const Bytes& chunks) {
  Bytes b;
  putText(b, "RIFF");
  // The 4 counts the "WAVE" that follows the size field.
  put32le(b, static_cast<uint32_t>(chunks.size() + 4));
  putText(b, "WAVE");
  append(b, chunks);
  return b;
}

// With this layout the size of the data chunk is at offset 40 and the points start at 44.
inline Bytes simpleWave(unsigned channels, uint32_t rate, unsigned bits, const Bytes& data) {
  Bytes chunks;
  riffChunk(chunks, "fmt ", fmtBody(1, channels, rate, bits));
  riffChunk(chunks, "data", data);
  return riffWave(chunks);
}

}  // namespace tooltest
