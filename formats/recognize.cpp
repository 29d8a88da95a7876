#include "formats/recognize.h"

#include <cstring>

namespace {

bool at(const uint8_t* head, size_t count, size_t offset, const char* text) {
  size_t n = std::strlen(text);
  return offset + n <= count && std::memcmp(head + offset, text, n) == 0;
}

}  // namespace

ModuleFormat recognizeModule(const uint8_t* head, size_t count) {
  if (at(head, count, 0, "SONG")) return ModuleFormat::kvs;
  if (at(head, count, 0, "MMD1")) return ModuleFormat::med;
  if (at(head, count, 0, "OKTA")) return ModuleFormat::okt;
  if (at(head, count, 0, "MTM")) return ModuleFormat::mtm;
  if (at(head, count, 44, "SCRM")) return ModuleFormat::s3m;
  if (at(head, count, 0, "if") || at(head, count, 0, "JN")) return ModuleFormat::composer669;
  if (at(head, count, 20, "!Scream!")) return ModuleFormat::stm;
  return ModuleFormat::mod;
}

const char* moduleFormatName(ModuleFormat format) {
  switch (format) {
    case ModuleFormat::kvs: return "KVS";
    case ModuleFormat::med: return "MED";
    case ModuleFormat::okt: return "OKT";
    case ModuleFormat::mtm: return "MTM";
    case ModuleFormat::s3m: return "S3M";
    case ModuleFormat::composer669: return "669";
    case ModuleFormat::stm: return "STM";
    case ModuleFormat::mod: return "MOD";
  }
  return "MOD";
}
