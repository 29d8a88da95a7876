#pragma once
// The shape of every editor's key table: one constexpr {key, command} array, looked up by key.
#include <cstddef>
#include <cstdint>
#include <vector>

template <typename Command>
struct KeyBinding {
  uint16_t key;
  Command command;
};

template <typename Command, size_t N>
constexpr const KeyBinding<Command>* findBinding(const KeyBinding<Command> (&table)[N], int key) {
  for (const KeyBinding<Command>& b : table)
    if (b.key == key) return &b;
  return nullptr;
}

// True when no key is bound twice.
template <typename Command, size_t N>
constexpr bool keysUnique(const KeyBinding<Command> (&table)[N]) {
  for (size_t i = 0; i < N; ++i)
    for (size_t j = i + 1; j < N; ++j)
      if (table[i].key == table[j].key) return false;
  return true;
}

template <typename Command, size_t N>
std::vector<uint16_t> boundKeys(const KeyBinding<Command> (&table)[N]) {
  std::vector<uint16_t> keys;
  for (const KeyBinding<Command>& b : table) keys.push_back(b.key);
  return keys;
}

// Whether an editor knew a key. Keys it does not know go to the editing screen.
enum class KeyUse { used, unknown };
