#pragma once
// The two memory regions that stand for DOS memory: the extended-memory arena (the locked XMS
// block) and the conventional pool (the far heap below 640 KB). Both keep the DOS linear map, so
// an address tells which region it belongs to and turns into a pointer by one subtraction.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

inline constexpr uint32_t kPoolLinear = 0x10000;    // first byte of the conventional pool
inline constexpr uint32_t kPoolEnd = 0xA0000;       // one past its last byte
inline constexpr uint32_t kArenaLinear = 0x100000;  // where the arena's block is "locked"
// Bytes past the end of either region that may be read (never written) without a fault: the
// mixer loads sample bytes in blocks that can reach beyond a sample at the end of a region.
inline constexpr uint32_t kReadSlack = 128;

// Opens the arena with the size in KB named by KORVAN_XMS_KB (default 65536). The pages are
// reserved, not touched: memory is used only where blocks are written. Returns false when the
// size is 0 or the mapping fails; then kbOut is 0.
bool arenaOpen(uint32_t& linearOut, uint32_t& kbOut);
// False when KORVAN_XMS_KB is set to something that is no whole number of KB; the message then
// names the variable and its value.
bool arenaSizeValid();
std::string arenaSizeError();
void arenaClose();
bool arenaIsOpen();

// Conventional pool: 16-byte granular first fit. Returns a linear address or 0.
uint32_t poolAlloc(uint32_t size);
void poolFree(uint32_t linear);
// Bytes free in the pool, as the largest free run (what DOS reported as free conventional memory).
uint32_t poolLargestFree();
uint32_t poolTotalFree();
// A dry run of poolAlloc: whether every one of `sizes`, asked for one after another, would be
// had once the pool blocks at `freed` were given back. Nothing is allocated or freed.
bool poolWouldHold(const std::vector<uint32_t>& freed, const std::vector<uint32_t>& sizes);

namespace detail {
extern uint8_t* gArenaBase;  // pointer of kArenaLinear
extern uint8_t* gPoolBase;   // pointer of kPoolLinear
}

// Pointer of a linear address in either region. Safe to call from the audio callback.
inline uint8_t* linearPointer(uint32_t linear) {
  return linear >= kArenaLinear ? detail::gArenaBase + (linear - kArenaLinear)
                                : detail::gPoolBase + (linear - kPoolLinear);
}

}  // namespace platform
