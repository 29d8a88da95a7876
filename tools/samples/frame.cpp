#include "tools/samples/frame.h"

#include <cstdio>
#include <cstring>

namespace tools {

namespace {

const char kBanner[] = "Convalo V1.0  sample converters for the korvan tracker, by the korvan team\n";

}  // namespace

int formatError(const char* message) {
  std::fputs(message, stdout);
  return kFormatError;
}

uint16_t exportRate(const Conversion& c) {
  uint16_t rate = 11025;
  if (!readHdr(c.sourceHdr, rate)) readHdr(c.outputHdr, rate);
  return rate;
}

int runConverter(int argc, char** argv, const ConverterTexts& texts, ConvertFunction convert) {
  std::fputs(kBanner, stdout);
  std::fputs(texts.description, stdout);
  if (argc < 2) {
    std::fputs(texts.usage, stdout);
    return kUsageError;
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(texts.usage, stdout);
    return 0;
  }

  FileName src = sourceName(argv[1], texts.inputExt);
  if (src.name.empty() || src.hasWildcards()) {
    std::printf("Bad filename: %s%s%s%s\n", src.drive.c_str(), src.dir.c_str(), src.name.c_str(),
                src.ext.c_str());
    return kUsageError;
  }
  FileName dst = targetName(argc > 2 ? argv[2] : "", src, texts.outputExt);

  SourceFile source;
  if (source.open(src.path()) != 0) {
    std::printf("Unable to open: %s\n", src.path().c_str());
    return kUsageError;
  }
  OutputFile output;
  if (output.create(dst.path()) != 0) {
    std::printf("Can't create: %s", dst.path().c_str());
    return kUsageError;
  }

  Conversion c{source, output, src.drive + src.dir + src.name + ".HDR",
               dst.drive + dst.dir + dst.name + ".HDR", std::nullopt};
  int rc = convert(c);
  if (rc != 0) return rc;  // the output's temporary file goes with `output`
  if (output.commit() != 0) {
    // A full disk or a vanished directory: the conversion is not complete, so say so rather
    // than leave a short file that looks like a good one.
    std::printf("Write error: %s\n", dst.path().c_str());
    return kUsageError;
  }
  if (c.hdrRate) writeHdr(c.outputHdr, *c.hdrRate);
  return 0;
}

}  // namespace tools
