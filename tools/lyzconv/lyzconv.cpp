// lyzconv: Oktalyzer module (.OKT) to an eight-channel MOD file ("8CHN"), in one pass over the
// OKT chunks. OKT patterns longer than 64 rows are split into several MOD patterns and the order
// list is patched to play the pieces one after the other.
#include <cstdio>
#include <cstring>

#include "tools/samples/tool_io.h"

namespace {

using namespace tools;

const char kNotOkt[] = "File doesn't seem to be an Oktalizer MOD!\n";
// Order entries are bytes, so a MOD file cannot name more patterns than this.
constexpr uint32_t kMaxPatterns = 256;
constexpr uint32_t kPatternBytes = 2048;  // 64 rows x 8 channels x 4 bytes
constexpr uint32_t kHeaderBytes = 1084;
constexpr uint32_t kSequenceBytes = 128;

// MOD periods of three octaves from C; index = OKT note, 0 = no note.
constexpr uint16_t kPeriods[37] = {0,   856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                   428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                   214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

enum class Result { ok, damaged, tooManyPatterns };

void modEffect(uint8_t e, uint8_t d, uint8_t& effect, uint8_t& param) {
  effect = 0;
  param = 0;
  switch (e) {
    case 0:
    case 1:
    case 2:
      effect = e;
      param = d;
      break;
    case 28:  // speed
      effect = 0xF;
      param = d;
      break;
    case 31:  // volume
      if (d <= 64) {
        effect = 0xC;
        param = d;
      } else if (d <= 80) {
        // Slides of 16 do not fit the nibble; the steepest the MOD slide has stands in for them
        // rather than a slide the other way or none.
        effect = 0xA;
        param = static_cast<uint8_t>(d - 64 > 15 ? 15 : d - 64);
      } else if (d <= 96) {
        effect = 0xA;
        param = static_cast<uint8_t>((d - 80 > 15 ? 15 : d - 80) * 16);
      } else if (d <= 112) {
        effect = 0xE;
        param = static_cast<uint8_t>(d + 80);  // EB1 ... EC0: fine slide down
      } else if (d <= 128) {
        effect = 0xE;
        param = static_cast<uint8_t>(d + 48);  // EA1 ... EB0: fine slide up
      } else {
        effect = 0xC;
        param = d;
      }
      break;
    default:
      break;
  }
}

void modCell(const uint8_t* okt, uint8_t* mod) {
  uint8_t note = okt[0] < 37 ? okt[0] : 0;
  uint16_t period = kPeriods[note];
  uint8_t sample = note != 0 ? static_cast<uint8_t>(okt[1] + 1) : okt[1];
  uint8_t effect, param;
  modEffect(okt[2], okt[3], effect, param);
  mod[0] = static_cast<uint8_t>((sample & 0xF0) | (period >> 8));
  mod[1] = static_cast<uint8_t>(period & 0xFF);
  mod[2] = static_cast<uint8_t>((sample & 0x0F) << 4 | effect);
  mod[3] = param;
}

void setChannel8Effect(uint8_t* pattern, uint32_t row, uint8_t effect, uint8_t param) {
  uint8_t* cell = pattern + (row * 8 + 7) * 4;
  cell[2] = static_cast<uint8_t>((cell[2] & 0xF0) | effect);
  cell[3] = param;
}

class Converter {
 public:
  Converter(SourceFile& src, OutputFile& out) : src_(src), out_(out) {}
  Result run();

 private:
  Result samp(uint32_t size);
  Result pbod(uint32_t size);
  Result sbod(uint32_t size);
  void makeRoomFor(uint32_t pattern);
  // A MOD order list has 128 entries: a longer song length, or one grown by splitting, stops
  // there.
  uint32_t songLength() const { return songLength_ < kSequenceBytes ? songLength_ : kSequenceBytes; }

  SourceFile& src_;
  OutputFile& out_;
  uint8_t header_[kHeaderBytes] = {};
  uint8_t sequence_[kSequenceBytes] = {};
  uint8_t pattern_[kPatternBytes] = {};
  uint8_t tempPattern_[kPatternBytes] = {};
  uint16_t speed_ = 0;
  uint32_t songLength_ = 0;
  uint32_t patAnz_ = 0;
  uint32_t patternIndex_ = 0;  // MOD patterns written so far
  uint32_t sndPos_ = 0;
  bool sampleDataSeen_ = false;
};

Result Converter::run() {
  std::memcpy(header_, "Oktalyzer file      ", 20);
  for (;;) {
    uint8_t h[8];
    uint32_t got = src_.read(h, 8);
    if (got == 0) break;
    if (got < 8) return Result::damaged;
    uint32_t size = be32(h + 4);
    if (size > src_.remaining()) return Result::damaged;
    uint32_t end = src_.position() + size;
    uint8_t v[2] = {};
    bool isValue = !std::memcmp(h, "PLEN", 4) || !std::memcmp(h, "SLEN", 4) || !std::memcmp(h, "SPEE", 4);
    if (isValue && (size < 2 || src_.read(v, 2) != 2)) return Result::damaged;
    Result r = Result::ok;
    if (!std::memcmp(h, "SAMP", 4)) {
      r = samp(size);
    } else if (!std::memcmp(h, "PLEN", 4)) {
      songLength_ = v[1];  // the low byte of the big-endian value
      header_[950] = v[1];
      header_[951] = 0x78;
    } else if (!std::memcmp(h, "PATT", 4)) {
      src_.read(sequence_, size < kSequenceBytes ? size : kSequenceBytes);
      std::memcpy(header_ + 1080, "8CHN", 4);
    } else if (!std::memcmp(h, "SLEN", 4)) {
      patAnz_ = be16(v);
      if (patAnz_ > kMaxPatterns) return Result::tooManyPatterns;
      header_[1079] = v[1];
    } else if (!std::memcmp(h, "SPEE", 4)) {
      speed_ = be16(v);
    } else if (!std::memcmp(h, "PBOD", 4)) {
      r = pbod(size);
    } else if (!std::memcmp(h, "SBOD", 4)) {
      r = sbod(size);
    }
    if (r != Result::ok) return r;
    if (!src_.seek(end)) return Result::damaged;
  }

  // A reader that takes the highest order entry as the pattern count then finds every pattern.
  sequence_[kSequenceBytes - 1] = static_cast<uint8_t>(patAnz_ > 0 ? patAnz_ - 1 : 0);
  std::memcpy(header_ + 952, sequence_, kSequenceBytes);
  header_[950] = static_cast<uint8_t>(songLength());
  // Patterns the source never supplied read as empty ones, not as the end of the file.
  uint32_t needed = kHeaderBytes + kPatternBytes * patAnz_;
  if (out_.length() < needed && out_.seek(needed - 1)) out_.write("", 1);
  if (out_.seek(0)) out_.write(header_, kHeaderBytes);
  return Result::ok;
}

Result Converter::samp(uint32_t size) {
  uint8_t e[32];
  for (uint32_t k = 0; k < size / 32; ++k) {
    if (src_.read(e, 32) != 32) return Result::damaged;
    if (k >= 31) continue;  // MOD files hold 31 samples; the data of the others is still copied
    uint8_t* m = header_ + 20 + 30 * k;
    std::memcpy(m, e, 20);
    m[20] = m[21] = 0;
    uint32_t words = be32(e + 20) / 2;
    putBe16(m + 22, static_cast<uint16_t>(words > 65535 ? 65535 : words));
    m[24] = e[28];  // finetune
    m[25] = e[29];  // volume
    std::memcpy(m + 26, e + 24, 4);  // repeat start and length, both in words already
  }
  return Result::ok;
}

// One OKT pattern of more than 64 rows needs one more MOD pattern after `pattern`: later pattern
// numbers move up by one, and every place that plays `pattern` goes on with the new one.
void Converter::makeRoomFor(uint32_t pattern) {
  uint32_t length = songLength();
  for (uint32_t k = 0; k < length; ++k) {
    if (sequence_[k] > pattern) {
      ++sequence_[k];
    } else if (sequence_[k] == pattern && k + 1 < kSequenceBytes) {
      std::memmove(sequence_ + k + 2, sequence_ + k + 1, kSequenceBytes - k - 2);
      sequence_[k + 1] = static_cast<uint8_t>(pattern + 1);
      if (length < kSequenceBytes) ++length;
      ++k;
    }
  }
  songLength_ = length;
}

Result Converter::pbod(uint32_t size) {
  if (size < 2 || !src_.skip(2)) return Result::damaged;  // the row count; the size tells it too
  uint32_t rowBytes = size - 2;
  // An empty OKT pattern still becomes one (empty) MOD pattern, so later patterns keep their
  // numbers.
  uint32_t pieces = rowBytes == 0 ? 1 : (rowBytes + kPatternBytes - 1) / kPatternBytes;
  if (patternIndex_ + pieces > kMaxPatterns || patAnz_ + pieces - 1 > kMaxPatterns) {
    return Result::tooManyPatterns;
  }
  // Sample data lies behind the patterns; once some is written, the pattern area cannot grow.
  bool grows = pieces > 1 || patternIndex_ + pieces > patAnz_;
  if (grows && sampleDataSeen_) return Result::damaged;
  for (uint32_t s = 0; s + 1 < pieces; ++s) {
    makeRoomFor(patternIndex_ + s);
    ++patAnz_;
  }
  if (patternIndex_ + pieces > patAnz_) patAnz_ = patternIndex_ + pieces;

  uint32_t remaining = rowBytes;
  for (uint32_t p = 0; p < pieces; ++p) {
    uint32_t n = remaining < kPatternBytes ? remaining : kPatternBytes;
    if (src_.read(pattern_, n) != n) return Result::damaged;
    std::memset(tempPattern_, 0, sizeof tempPattern_);
    uint32_t rows = n / 32;
    for (uint32_t c = 0; c < rows * 8; ++c) modCell(pattern_ + 4 * c, tempPattern_ + 4 * c);
    // Speed 0 is no speed; a MOD player would take F00 as the end of the song.
    if (patternIndex_ == 0 && speed_ != 0) setChannel8Effect(tempPattern_, 0, 0xF, static_cast<uint8_t>(speed_));
    if (n != kPatternBytes) setChannel8Effect(tempPattern_, rows > 0 ? rows - 1 : 0, 0xD, 0);
    if (!out_.seek(kHeaderBytes + kPatternBytes * patternIndex_)) return Result::ok;
    out_.write(tempPattern_, kPatternBytes);
    remaining -= n;
    ++patternIndex_;
  }
  return Result::ok;
}

Result Converter::sbod(uint32_t size) {
  sampleDataSeen_ = true;
  if (!out_.seek(kHeaderBytes + kPatternBytes * patAnz_ + sndPos_)) return Result::ok;
  sndPos_ += size;
  while (size > 0) {
    uint32_t n = size < kPatternBytes ? size : kPatternBytes;
    uint32_t got = src_.read(pattern_, n);
    if (got == 0) break;
    out_.write(pattern_, got);
    size -= got;
  }
  return Result::ok;
}

void usage() { std::fputs("Usage: lyzconv <file[.OKT]> [<file[.MOD]>]\n", stdout); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    usage();
    return 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    usage();
    return 0;
  }
  FileName src = sourceName(argv[1], ".OKT");
  if (src.name.empty() || src.hasWildcards()) {
    std::printf("bad filename: %s%s%s%s\n", src.drive.c_str(), src.dir.c_str(), src.name.c_str(),
                src.ext.c_str());
    return 1;
  }
  FileName dst = targetName(argc > 2 ? argv[2] : "", src, ".MOD");

  SourceFile source;
  if (source.open(src.path()) != 0) {
    std::printf("unable to open: %s\n", src.path().c_str());
    return 1;
  }
  std::printf("reading from: %s\n", src.path().c_str());
  OutputFile output;
  if (output.create(dst.path()) != 0) {
    std::printf("can't create: %s", dst.path().c_str());
    return 1;
  }
  std::printf("writing to: %s\n", dst.path().c_str());

  uint8_t id[8];
  if (source.read(id, 8) != 8 || std::memcmp(id, "OKTASONG", 8) != 0) {
    std::fputs(kNotOkt, stdout);
    return 2;
  }
  Converter converter(source, output);
  switch (converter.run()) {
    case Result::ok:
      break;
    case Result::damaged:
      std::fputs(kNotOkt, stdout);
      return 2;
    case Result::tooManyPatterns:
      std::fputs("Too many patterns for a MOD file!\n", stdout);
      return 2;
  }
  if (output.commit() != 0) {
    std::printf("Write error: %s\n", dst.path().c_str());
    return 1;
  }
  return 0;
}
