#pragma once
// The command-line frame shared by the six sample converters: texts, argument handling, file
// names, opening and creating the files, exit codes. Each converter supplies only its texts and
// the conversion itself.
#include <cstdint>
#include <optional>
#include <string>

#include "tools/samples/tool_io.h"

namespace tools {

// The converters copy through fixed buffers (64 KiB, vocout 16 KiB, which is also its VOC block
// size) instead of a share of the free memory: the copy is bound by the disk either way, and no
// size read from a file decides how much memory is taken.

struct ConverterTexts {
  const char* description;  // the line after the banner, with its blank line
  const char* usage;
  const char* inputExt;
  const char* outputExt;
};

struct Conversion {
  SourceFile& source;
  OutputFile& output;
  std::string sourceHdr;  // the .HDR beside the source
  std::string outputHdr;  // the .HDR beside the output
  // Importers set the rate they found; the frame writes it beside the output once the output
  // itself is in place. A failure to write it is not reported.
  std::optional<uint16_t> hdrRate;
};

// Returns 0, or kFormatError after printing the format message.
using ConvertFunction = int (*)(Conversion&);

inline constexpr int kUsageError = 1;
inline constexpr int kFormatError = 2;

// Prints the message and gives kFormatError, for `return formatError("...")`.
int formatError(const char* message);

// Runs the whole program: the banner and description always, the usage on a bare call (exit 1)
// or on --help (exit 0), then names, files, the conversion and the exit code.
int runConverter(int argc, char** argv, const ConverterTexts& texts, ConvertFunction convert);

// The rate an exporter writes: the .HDR beside the source, else the one beside the output (both
// name the same file when korvan runs the exporter), else 11025 Hz.
uint16_t exportRate(const Conversion& c);

}  // namespace tools
