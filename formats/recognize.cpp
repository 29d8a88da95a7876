/*
 * Names a file from its leading bytes by comparing them with fixed signatures at known offsets.
 * foreignFormatName tries the two-part STX mark first, then walks the table, and the first match
 * decides the name. The comparison checks its own bounds, so a short head just fails to match.
 */
#include "formats/recognize.h"

#include <cstring>

namespace {

// The length test runs before memcmp, so no byte past `count` is read: "IM10" at 60 needs a count
// of at least 64.
bool at(const uint8_t* head, size_t count, size_t offset, const char* text, size_t n = 0) {
  if (n == 0) n = std::strlen(text);
  return offset + n <= count && std::memcmp(head + offset, text, n) == 0;
}

// An explicit length is needed where the signature holds a zero byte: strlen would stop "MTN\0" at
// 3 and leave its fourth byte unchecked.
struct ForeignSignature {
  size_t offset;
  const char* bytes;
  size_t length;  // 0: the text's own length
  const char* name;
};

// Signatures of the formats a tracker or a player may hand korvan instead of one it reads.
constexpr ForeignSignature kForeign[] = {
    {0, "Extended Module: ", 0, "XM"},
    {0, "IMPM", 0, "IT"},
    {0, "MMDC", 0, "MMDC"},
    {0, "PSM ", 0, "PSM"},
    {0, "PSM\xFE", 0, "PSM"},
    {0, "DMDL", 0, "MDL"},
    {0, "DDMF", 0, "DMF"},
    {0, "DBM0", 0, "DBM"},
    {0, "FAR\xFE", 0, "FAR"},
    {0, "MAS_UTrack_V00", 0, "ULT"},
    {0, "ASYLUM Music Format", 0, "AMF"},
    {0, "AMF", 0, "AMF"},
    {0, "GDM\xFE", 0, "GDM"},
    {0, "MUSE", 0, "J2B"},
    {8, "AM  ", 0, "J2B"},
    {8, "DSMF", 0, "DSM"},
    {0, "D.T.", 0, "DTM"},
    {0, "MT20", 0, "MT2"},
    {60, "IM10", 0, "IMF"},
    {44, "PTMF", 0, "PTM"},
    {0, "\x02\x01\x13\x13\x14\x12\x01\x0b", 8, "DSym"},
    {0, "MO3", 0, "MO3"},
    {0, "DIGI Booster module", 0, "DIGI"},
    {0, "RAD by REALiTY!!", 0, "RAD"},
    {0, "Liquid Module:", 0, "LIQ"},
    {0, "SymM", 0, "Symphonie"},
    {0, "SMOD", 0, "FC"},
    {0, "FC14", 0, "FC"},
    {8, "MODL", 0, "PT36"},
    {1464, "MTN\0", 4, "ICE"},
    {1464, "IT10", 0, "ICE"},
    {0, "ziRCONia", 0, "MMCMP-packed"},
    {0, "PP20", 0, "PowerPacker-packed"},
    {0, "XPKF", 0, "XPK-packed"},
    {0, "\x1f\x8b", 2, "gzip-compressed"},
    {0, "\xfd" "7zXZ", 0, "xz-compressed"},
    {0, "BZh", 0, "bzip2-compressed"},
    {0, "PK\x03\x04", 0, "ZIP-packed"},
    {0, "Rar!", 0, "RAR-packed"},
};

}  // namespace

const char* foreignFormatName(const uint8_t* head, size_t count) {
  if (at(head, count, 20, "!Scream!") && at(head, count, 60, "SCRM")) return "STX";
  // The returned name is a string literal, so callers need not copy or free it.
  for (const ForeignSignature& s : kForeign)
    if (at(head, count, s.offset, s.bytes, s.length)) return s.name;
  return nullptr;
}

