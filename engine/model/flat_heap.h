#pragma once
// The flat heap: all bulk data (tracks, samples, the pitch table, mixing buffers, saved screen
// areas) lives in one arena addressed by 32-bit linear addresses, with a fall-back to the
// conventional pool when the arena is full. Addresses below 0xA0000 are conventional memory,
// addresses above 0x9FFFF belong to the arena.
#include <cstdint>
#include <vector>

#include "platform/file.h"
#include "platform/memory.h"

using FlatAddress = uint32_t;

// Result codes of heapInit.
inline constexpr int kHeapOk = 0;
inline constexpr int kHeapNoCpu = 1;
inline constexpr int kHeapNoXms = 2;
inline constexpr int kHeapNotRealMode = 3;

int heapInit();
// Returns the user address, or 0 on failure.
FlatAddress heapAlloc(uint32_t size);
// False when the header in front of the address is not an allocated block; nothing changes then.
bool heapFree(FlatAddress address);
// Largest free gap in bytes (header included); false when the chain is damaged or not ready.
bool heapLargestFree(uint32_t& bytes);
void heapShutdown();
bool heapReady();

FlatAddress flatAlloc(uint32_t size);
void flatFree(FlatAddress address);
// A dry run of flatAlloc: whether every one of `sizes`, asked for one after another, would be
// had (from the arena, else the pool) once the blocks at `freed` were given back. Nothing is
// allocated or freed; Open asks it before it gives up the song it has.
bool flatWouldHold(const std::vector<FlatAddress>& freed, const std::vector<uint32_t>& sizes);
int flatCompare(FlatAddress a, FlatAddress b, uint32_t length);
// Both return 0, or a DOS error code, or -1 when the transfer buffer cannot be had. `moved` is
// what really crossed (a read stops at the end of the file, a write when the disk is full).
int fileToFlat(platform::FileHandle file, FlatAddress address, uint32_t length, uint32_t* moved = nullptr);
int flatToFile(platform::FileHandle file, FlatAddress address, uint32_t length, uint32_t* moved = nullptr);

// Pointer of a flat address. Safe to call from the audio callback.
inline uint8_t* flatPointer(FlatAddress address) { return platform::linearPointer(address); }

// Heap bookkeeping for the memory report and tests.
uint32_t heapBaseAddress();
uint32_t heapSizeBytes();
