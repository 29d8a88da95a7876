#pragma once
// Key codes the editors bind, by name. Character keys are their ASCII code, Ctrl-letters 1..26,
// extended keys scan code x 256 (platform/keyboard.h has the cursor block and F1); Alt-letters
// follow the program's Alt-letter table (German layout: Alt-Z 0x1500, Alt-Y 0x2C00).
#include <cstdint>

#include "platform/keyboard.h"

namespace editkey {

using namespace platform::key;

constexpr uint16_t ctrl(char upper) { return uint16_t(upper - 'A' + 1); }
// Function keys: F1 0x3B00 .. F10 0x4400, Shift 0x5400.., Ctrl 0x5E00.., Alt 0x6800...
constexpr uint16_t fKey(int n) { return uint16_t((0x3A + n) << 8); }
constexpr uint16_t shiftF(int n) { return uint16_t((0x53 + n) << 8); }
// Alt-1 .. Alt-8.
constexpr uint16_t altDigit(int n) { return uint16_t((0x77 + n) << 8); }

inline constexpr uint16_t kF2 = fKey(2), kF3 = fKey(3), kF4 = fKey(4), kF5 = fKey(5), kF6 = fKey(6),
                          kF7 = fKey(7), kF8 = fKey(8), kF9 = fKey(9), kF10 = fKey(10);
inline constexpr uint16_t kShiftF10 = shiftF(10);

inline constexpr uint16_t kAltE = 0x1200, kAltI = 0x1700, kAltP = 0x1900, kAltL = 0x2600,
                          kAltV = 0x2F00, kAltN = 0x3100;

inline constexpr uint16_t kCtrlA = ctrl('A'), kCtrlB = ctrl('B'), kCtrlC = ctrl('C'),
                          kCtrlE = ctrl('E'), kCtrlG = ctrl('G'), kCtrlJ = ctrl('J'),
                          kCtrlK = ctrl('K'), kCtrlL = ctrl('L'), kCtrlN = ctrl('N'),
                          kCtrlO = ctrl('O'), kCtrlP = ctrl('P'), kCtrlQ = ctrl('Q'),
                          kCtrlS = ctrl('S'), kCtrlU = ctrl('U'), kCtrlW = ctrl('W'),
                          kCtrlX = ctrl('X'), kCtrlY = ctrl('Y');

}  // namespace editkey
