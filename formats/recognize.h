#pragma once
// Which reader a module file goes to, decided from its first bytes. Every open path (the File
// menu, the command line, the converters) goes through loadModuleFile so that they agree.
#include <cstddef>
#include <cstdint>
#include <string>

enum class ModuleFormat { kvs, med, okt, mtm, s3m, composer669, stm, mod };

// Bytes needed to tell every format apart ("SCRM" at 44 is the furthest test).
inline constexpr size_t kRecognizeBytes = 48;

// Tests in a fixed order, the first match wins; anything else, however short, is a MOD.
ModuleFormat recognizeModule(const uint8_t* head, size_t count);
const char* moduleFormatName(ModuleFormat format);
