#pragma once
// The records of an S3M file, described once for the reader and the writer. Pointers count
// 16-byte paragraphs; every number is little-endian.
#include <cstdint>

namespace s3m {

// The 64-byte file header.
namespace header {
inline constexpr uint32_t kName = 0, kNameChars = 28;
inline constexpr uint32_t kEndOfText = 28;     // 0x1A
inline constexpr uint32_t kFileType = 29;      // 16: a module
inline constexpr uint32_t kOrderCount = 32;    // 16 bits
inline constexpr uint32_t kInstrumentCount = 34;
inline constexpr uint32_t kPatternCount = 36;
inline constexpr uint32_t kCreatedWith = 40;   // tracker version
inline constexpr uint32_t kSampleFormat = 42;  // 2: unsigned samples
inline constexpr uint32_t kSignature = 44;     // "SCRM"
inline constexpr uint32_t kGlobalVolume = 48;
inline constexpr uint32_t kSpeed = 49;
inline constexpr uint32_t kTempo = 50;
inline constexpr uint32_t kMasterVolume = 51;  // bit 7: stereo
inline constexpr uint32_t kPanTableMark = 53;  // kPanTableFollows: pan positions follow
inline constexpr uint32_t kBytes = 64;
}  // namespace header

// Behind the header: 32 channel settings, the order list, the instrument and the pattern
// pointers (16 bits each), and the pan table when the header marks one.
inline constexpr uint32_t kChannelSettingsAt = header::kBytes;
inline constexpr uint32_t kChannelSettings = 32;
inline constexpr uint32_t kOrdersAt = kChannelSettingsAt + kChannelSettings;
inline constexpr uint8_t kUnusedChannel = 255;   // channel setting of a channel that is off
inline constexpr uint8_t kOrderSkip = 254;       // order entries from here on name no pattern
inline constexpr uint8_t kPanTableFollows = 252;
// A pan table entry with this bit holds a position (low 4 bits, 0 left … 15 right).
inline constexpr uint8_t kPanPositionMark = 0x20;

// The 80-byte instrument header.
namespace instrument {
inline constexpr uint32_t kType = 0;            // 1: a sample; 0 empty; above: AdLib and others
inline constexpr uint32_t kFileName = 1, kFileNameChars = 12;
inline constexpr uint32_t kPointerHigh = 13;    // high byte of the sample's paragraph pointer
inline constexpr uint32_t kPointer = 14;        // its low 16 bits
inline constexpr uint32_t kLength = 16;         // 32 bits each: points and loop points
inline constexpr uint32_t kLoopBegin = 20;
inline constexpr uint32_t kLoopEnd = 24;
inline constexpr uint32_t kVolume = 28;
inline constexpr uint32_t kPack = 30;           // kPackAdpcm: 4-bit ADPCM
inline constexpr uint32_t kFlags = 31;          // kFlagLoop, kFlagStereo, kFlag16Bit
inline constexpr uint32_t kC2Rate = 32;
inline constexpr uint32_t kName = 48, kNameChars = 28;
inline constexpr uint32_t kSignature = 76;      // "SCRS"
inline constexpr uint32_t kBytes = 80;
}  // namespace instrument

inline constexpr uint8_t kPackAdpcm = 4;
inline constexpr uint8_t kFlagLoop = 1, kFlagStereo = 2, kFlag16Bit = 4;

// The bits of a packed pattern entry's first byte: the channel, and which fields follow.
inline constexpr uint8_t kEntryChannel = 31;
inline constexpr uint8_t kEntryNote = 0x20;     // note and instrument
inline constexpr uint8_t kEntryVolume = 0x40;
inline constexpr uint8_t kEntryCommand = 0x80;  // command and info
inline constexpr uint8_t kNoteCut = 254, kNoNote = 255;

}  // namespace s3m
