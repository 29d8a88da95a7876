/*
 * Turns a PSF console font into 8 x 14 pictures for the 256 codes of code page 437.
 * loadConsoleFont reads the file whole, unpacks it when it begins with the gzip signature, parses
 * either PSF layout and leaves the Unicode table sorted with one entry per code point, as the
 * binary search in glyphOf requires. buildCp437Set then goes from code to code point to glyph and
 * lays hand-drawn pictures over the result, some only where the font lacks the character, the
 * triangles and box lines in every case.
 */
#include "platform/console_font.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/shared_library.h"

namespace platform {

namespace {

// Indexed by character code. Entry 0 is 0 and stands for no character, so unicodeToCp437 refuses
// to match it.
const uint16_t kCp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Pictures for the code page 437 characters the console font does not carry.
struct OwnGlyph {
  uint8_t code;
  // Top row first, bit 7 at the left, the same layout as the font's glyphs, so either can be
  // copied into the set: 0xF8 lights the five leftmost pixels.
  uint8_t rows[14];
};
const OwnGlyph kOwnGlyphs[] = {
    {0x9E, {0x00, 0xF8, 0xCC, 0xCC, 0xF8, 0xC4, 0xCC, 0xDE, 0xCC, 0xCC, 0xC6, 0x00, 0x00, 0x00}},
    {0xEC, {0x00, 0x00, 0x00, 0x00, 0x7E, 0xDB, 0xDB, 0xDB, 0x7E, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xEF, {0x00, 0x00, 0x00, 0x7C, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00}},
    {0xF0, {0x00, 0x00, 0x00, 0xFE, 0x00, 0x00, 0xFE, 0x00, 0x00, 0xFE, 0x00, 0x00, 0x00, 0x00}},
    {0xFC, {0x00, 0xD8, 0x6C, 0x6C, 0x6C, 0x6C, 0x6C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
};

// The console font draws the pointers and triangles of codes 16, 17, 30 and 31 as arrows (the same
// pictures as codes 24 to 27); these are the adapter's shapes.
const OwnGlyph kTriangles[] = {
    {0x10, {0x00, 0x00, 0x80, 0xC0, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0xC0, 0x80, 0x00, 0x00, 0x00}},
    {0x11, {0x00, 0x00, 0x02, 0x06, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x06, 0x02, 0x00, 0x00, 0x00}},
    {0x1E, {0x00, 0x00, 0x00, 0x10, 0x38, 0x38, 0x7C, 0x7C, 0xFE, 0xFE, 0x00, 0x00, 0x00, 0x00}},
    {0x1F, {0x00, 0x00, 0x00, 0xFE, 0xFE, 0x7C, 0x7C, 0x38, 0x38, 0x10, 0x00, 0x00, 0x00, 0x00}},
};

// The console font draws double lines as single ones, so the box characters 0xB3..0xDA are drawn
// here from their four arms (0 none, 1 single, 2 double): single lines on row 7 and columns 3-4 as
// the font has them, double lines on rows 6 and 8 and columns 2-3 and 5-6.
struct BoxArms {
  // For example, {0xB5, 1, 1, 2, 0} is a single vertical line with a double arm to the left.
  uint8_t code, up, down, left, right;
};
const BoxArms kBoxes[] = {
    {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0},
    {0xB7, 0, 2, 1, 0}, {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0},
    {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0}, {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0},
    {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1}, {0xC2, 0, 1, 1, 1},
    {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
    {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2},
    {0xCB, 0, 2, 2, 2}, {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2},
    {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1}, {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1},
    {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2}, {0xD6, 0, 2, 0, 1},
    {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
};

// Draws each arm as a solid bar, then clears the middle row or column of the double ones except
// where another line has to pass, and last packs the pixels into bytes. The order matters:
// clearing before all the bars are down would let a later bar fill the gap again.
void drawBox(const BoxArms& a, uint8_t* rows) {
  bool px[14][8] = {};
  // Opposite arms in kBoxes never mix single and double, so the larger of the two gives the style
  // of the whole axis, and 0 means that the axis is empty.
  int v = std::max(a.up, a.down), h = std::max(a.left, a.right);
  auto fill = [&](int x1, int y1, int x2, int y2) {
    for (int y = std::max(0, y1); y <= std::min(13, y2); ++y)
      for (int x = std::max(0, x1); x <= std::min(7, x2); ++x) px[y][x] = true;
  };
  // How far the horizontal arms reach into the vertical line and back.
  int xl = 4, xr = 3;
  // xl is the last column of the left arm and xr the first column of the right one. The defaults 4
  // and 3 make both arms cover a single vertical line in columns 3-4, and join each other when
  // there is no vertical line.
  if (v == 2) {
    if (h == 1 && a.left && a.right) xl = 7, xr = 0;     // a single line crossing a double one
    else if (h == 1 && a.up && a.down) xl = 3, xr = 5;   // a tee: it ends at the near line
    else xl = 6, xr = 2;                                 // a corner, or double meets double
  }
  // yu is the last row of the upper arm and yd the first row of the lower one. Both default to row
  // 7, where a single horizontal line lies.
  int yu = 7, yd = 7;
  if (h == 2) {
    if (v == 1 && a.up && a.down) yu = 13, yd = 0;
    else if (v == 1 && a.left && a.right) yu = 6, yd = 8;
    else yu = 8, yd = 6;
  }
  int rowTop = h == 2 ? 6 : 7, rowBottom = h == 2 ? 8 : 7;
  int colLeft = v == 2 ? 2 : 3, colRight = v == 2 ? 6 : 4;
  if (a.left) fill(0, rowTop, xl, rowBottom);
  if (a.right) fill(xr, rowTop, 7, rowBottom);
  if (a.up) fill(colLeft, 0, colRight, yu);
  if (a.down) fill(colLeft, yd, colRight, 13);
  // Hollow out the middle of double lines where no other line passes.
  if (h == 2) {
    // True when the single vertical line crosses row 7, where columns 3-4 must then stay lit. It
    // holds for 0xB5, whose yu is 13, but not for 0xCF with yu = 6, whose row 7 is cleared from
    // edge to edge.
    bool singleThrough = v == 1 && ((a.up && yu >= 7) || (a.down && yd <= 7));
    for (int x = 0; x < 8; ++x) {
      if (singleThrough && (x == 3 || x == 4)) continue;
      // With no arm on this side the outer vertical stroke has to run past row 7 unbroken. 0xCC
      // has no left arm, so columns 2-3 stay lit while columns 5-6 open into the right arm.
      if (v == 2 && !a.left && (x == 2 || x == 3)) continue;
      if (v == 2 && !a.right && (x == 5 || x == 6)) continue;
      px[7][x] = false;
    }
  }
  if (v == 2) {
    // The same test for a single horizontal line over column 4: the tee 0xB6 stops at xl = 3 and
    // leaves the gap open, while 0xD7 crosses it.
    bool singleThrough = h == 1 && ((a.left && xl >= 4) || (a.right && xr <= 4));
    for (int y = 0; y < 14; ++y) {
      if (singleThrough && y == 7) continue;
      // With no upper arm, row 6 is the closed outer stroke and keeps column 4, as along the top
      // of 0xCB. Row 8 does the same when there is no lower arm.
      if (h == 2 && !a.up && y == 6) continue;
      if (h == 2 && !a.down && y == 8) continue;
      px[y][4] = false;
    }
  }
  for (int y = 0; y < 14; ++y) {
    uint8_t b = 0;
    for (int x = 0; x < 8; ++x)
      if (px[y][x]) b |= uint8_t(0x80 >> x);
    // A double vertical line (0xBA) lights columns 2, 3, 5 and 6 and gives 0x36; a single
    // horizontal one (0xC4) gives 0xFF in row 7.
    rows[y] = b;
  }
}

// Near equivalents the font does carry.
uint32_t nearEquivalent(uint32_t codePoint) {
  switch (codePoint) {
    case 0x25BA: return 0x25B6;  // black right-pointing pointer -> triangle
    case 0x25C4: return 0x25C0;
    default: return 0;
  }
}

// The decompressor is loaded when a compressed font is first read, not at every program start:
// only the front ends draw with the console font.
struct ZlibLibrary {
  // The types are taken from the declarations in zlib.h without calling them, so the pointers keep
  // the right signatures with no link-time need for the library.
  decltype(&::gzopen) open;
  decltype(&::gzread) read;
  decltype(&::gzclose) close;
};

// The table counts only when all three functions were found; otherwise the result is null and no
// half-filled table gets out.
const ZlibLibrary* loadZlib() {
  static ZlibLibrary table;
  const bool complete = openLibrary("libz.so.1", [](void* handle) {
    return librarySymbol(handle, "gzopen", table.open) && librarySymbol(handle, "gzread", table.read) &&
           librarySymbol(handle, "gzclose", table.close);
  });
  return complete ? &table : nullptr;
}

const ZlibLibrary* zlib() {
  // A failed attempt is kept as well, so a missing library is looked for once and later compressed
  // fonts fail at once.
  static const ZlibLibrary* library = loadZlib();  // thread-safe first call
  return library;
}

// The limit of 8 MiB applies to the file as stored and again to its unpacked contents, since a
// small compressed file can expand to a very large one.
constexpr size_t kLargestFont = 8u << 20;  // no console font is this large

// Appends the unpacked bytes to data, so the caller must pass it empty. On failure data may hold
// what was read up to then.
bool readCompressed(const std::string& path, std::vector<uint8_t>& data) {
  const ZlibLibrary* z = zlib();
  if (!z) return false;  // a compressed font cannot be read without it
  gzFile file = z->open(path.c_str(), "rb");
  if (!file) return false;
  uint8_t chunk[16384];
  for (;;) {
    int got = z->read(file, chunk, sizeof chunk);
    if (got < 0) {
      z->close(file);
      return false;
    }
    if (got == 0) break;
    data.insert(data.end(), chunk, chunk + got);
    // Tested after each chunk, so data exceeds the limit by at most 16384 bytes before reading is
    // given up.
    if (data.size() > kLargestFont) {
      z->close(file);
      return false;
    }
  }
  z->close(file);
  return true;
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& data) {
  data.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  uint8_t chunk[16384];
  bool ok = true;
  for (;;) {
    size_t got = std::fread(chunk, 1, sizeof chunk, file);
    data.insert(data.end(), chunk, chunk + got);
    // A short count means either the end of the file or an error, and only ferror tells them
    // apart. A file of exactly 16384 bytes takes a second read, which returns 0 and ends the loop.
    if (data.size() > kLargestFont || (got < sizeof chunk && std::ferror(file))) ok = false;
    if (!ok || got < sizeof chunk) break;
  }
  std::fclose(file);
  if (!ok) return false;
  if (data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B) {  // the gzip signature
    // The packed bytes are dropped and the file is opened a second time through zlib, which does
    // its own reading from the path.
    data.clear();
    return readCompressed(path, data);
  }
  return true;
}

// Built byte by byte, so p needs no alignment and the host's byte order does not matter: 72 B5 4A
// 86 gives 0x864AB572. The cast keeps the top byte from being shifted into the sign bit of an int.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// One UTF-8 sequence from [p, end); returns the code point and advances p, or 0xFFFFFFFF.
uint32_t decodeUtf8(const uint8_t*& p, const uint8_t* end) {
  // The caller must ensure p < end, as the lead byte is read without a test.
  uint8_t lead = *p++;
  if (lead < 0x80) return lead;
  // The number of continuation bytes that follow; -1 marks a lead of 0x80 to 0xBF, which cannot
  // begin a sequence.
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0 || end - p < extra) return 0xFFFFFFFF;
  // The mask keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for 1, 2 or 3 further bytes.
  // E2 96 B6 gives 2, then 0x96, then 0x25B6.
  uint32_t cp = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    if ((*p & 0xC0) != 0x80) return 0xFFFFFFFF;
    cp = cp << 6 | (*p++ & 0x3F);
  }
  return cp;
}

bool parsePsf1(const std::vector<uint8_t>& d, ConsoleFont& font) {
  if (d.size() < 4) return false;
  int mode = d[2];
  int height = d[3];
  size_t count = (mode & 1) ? 512 : 256;
  // The size is checked before any glyph is copied: 256 glyphs of 14 rows need 4 + 3584 bytes, and
  // the Unicode table, if any, begins at 3588.
  if (height == 0 || d.size() < 4 + count * height) return false;
  font.height = height;
  font.glyphs.assign(d.begin() + 4, d.begin() + 4 + count * height);
  if (mode & 2) {
    size_t i = 4 + count * height;
    int glyph = 0;
    bool inSequence = false;
    // The table is a list of 16-bit values for each glyph in turn, closed by 0xFFFF. One that ends
    // early is no error: the mappings read so far stand.
    while (glyph < int(count) && i + 1 < d.size()) {
      uint16_t u = d[i] | d[i + 1] << 8;
      i += 2;
      if (u == 0xFFFF) {
        ++glyph;
        inSequence = false;
      } else if (u == 0xFFFE) {
        inSequence = true;  // combining sequences name no single code point
      } else if (!inSequence) {
        font.unicode.push_back({u, glyph});
      }
    }
  }
  return true;
}

bool parsePsf2(const std::vector<uint8_t>& d, ConsoleFont& font) {
  if (d.size() < 32) return false;
  uint32_t headerSize = le32(&d[8]), flags = le32(&d[12]), count = le32(&d[16]);
  uint32_t charSize = le32(&d[20]), height = le32(&d[24]), width = le32(&d[28]);
  // The order of these tests matters. charSize equals a nonzero height before it divides, and
  // headerSize is within the file before it is subtracted. Dividing, rather than multiplying count
  // by charSize, cannot overflow, and once it passes the product is known to fit in the file.
  if (width != 8 || height == 0 || charSize != height || count == 0 || count > 65536 ||
      headerSize < 32 || headerSize > d.size() || (d.size() - headerSize) / charSize < count)
    return false;
  font.height = int(height);
  font.glyphs.assign(d.begin() + headerSize, d.begin() + headerSize + count * charSize);
  if (flags & 1) {
    const uint8_t* p = d.data() + headerSize + count * charSize;
    const uint8_t* end = d.data() + d.size();
    uint32_t glyph = 0;
    bool inSequence = false;
    while (glyph < count && p < end) {
      // 0xFF and 0xFE never occur in UTF-8, so they can be taken as markers before decoding.
      if (*p == 0xFF) {
        ++p;
        ++glyph;
        inSequence = false;
      } else if (*p == 0xFE) {
        ++p;
        inSequence = true;
      } else {
        uint32_t cp = decodeUtf8(p, end);
        // After a broken sequence the glyph boundaries are uncertain, so the table ends here; the
        // glyphs and earlier mappings are kept.
        if (cp == 0xFFFFFFFF) break;
        if (!inSequence) font.unicode.push_back({cp, int(glyph)});
      }
    }
  }
  return true;
}

}  // namespace

uint32_t cp437ToUnicode(uint8_t code) { return kCp437[code]; }

int unicodeToCp437(uint32_t codePoint) {
  // These codes equal their code points. 127 is left to the search because the table gives that
  // code 0x2302.
  if (codePoint >= 32 && codePoint < 127) return int(codePoint);
  for (int i = 0; i < 256; ++i)
    if (kCp437[i] == codePoint && codePoint != 0) return i;
  return -1;
}

int ConsoleFont::glyphOf(uint32_t codePoint) const {
  // The -1 sorts below every glyph index, so the search lands on the entry of this code point,
  // even one for glyph 0.
  auto it = std::lower_bound(unicode.begin(), unicode.end(), std::pair<uint32_t, int>(codePoint, -1));
  if (it == unicode.end() || it->first != codePoint) return -1;
  return it->second;
}

bool loadConsoleFont(const std::string& path, ConsoleFont& font) {
  font = ConsoleFont();
  std::vector<uint8_t> data;
  if (!readWholeFile(path, data)) return false;
  bool ok = false;
  if (data.size() >= 2 && data[0] == 0x36 && data[1] == 0x04) ok = parsePsf1(data, font);
  else if (data.size() >= 4 && le32(data.data()) == 0x864AB572) ok = parsePsf2(data, font);
  if (!ok) {
    font = ConsoleFont();
    return false;
  }
  // First mapping of a code point wins, as the kernel's console does.
  std::stable_sort(font.unicode.begin(), font.unicode.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // unique drops only neighbours, so it depends on the sort above, whose stability leaves the
  // earliest mapping in front.
  font.unicode.erase(std::unique(font.unicode.begin(), font.unicode.end(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; }),
                     font.unicode.end());
  return true;
}

std::string consoleFontPath() {
  const char* own = std::getenv("KORVAN_FONT");
  // An empty variable counts as unset.
  if (own && *own) return own;
  return "/usr/share/consolefonts/Uni2-VGA14.psf.gz";
}

// The caller provides room for 256 x 14 = 3584 bytes, which are cleared first, so codes without a
// picture, and the whole set on failure, are blank.
bool buildCp437Set(const ConsoleFont& font, uint8_t (*glyphs)[14]) {
  std::memset(glyphs, 0, 256 * 14);
  if (font.height != 14) return false;
  for (int code = 1; code < 256; ++code) {
    if (code == 32) continue;
    uint32_t cp = kCp437[code];
    int g = font.glyphOf(cp);
    if (g < 0 && nearEquivalent(cp)) g = font.glyphOf(nearEquivalent(cp));
    if (g >= 0) std::memcpy(glyphs[code], &font.glyphs[size_t(g) * 14], 14);
  }
  for (const OwnGlyph& own : kOwnGlyphs)
    if (font.glyphOf(kCp437[own.code]) < 0) std::memcpy(glyphs[own.code], own.rows, 14);
  // These passes overwrite what was copied from the font, so they must come after the main loop.
  for (const OwnGlyph& own : kTriangles) std::memcpy(glyphs[own.code], own.rows, 14);
  for (const BoxArms& box : kBoxes) drawBox(box, glyphs[box.code]);
  // The reversed not sign is the not sign mirrored.
  if (font.glyphOf(0x2310) < 0) {
    int g = font.glyphOf(0x00AC);
    if (g >= 0)
      for (int r = 0; r < 14; ++r) {
        // Bit 0 moves to bit 7 and so on: 0xFE becomes 0x7F. A font without the not sign either
        // leaves the code blank.
        uint8_t b = font.glyphs[size_t(g) * 14 + r], m = 0;
        for (int bit = 0; bit < 8; ++bit)
          if (b & (1 << bit)) m |= uint8_t(0x80 >> bit);
        glyphs[0xA9][r] = m;
      }
  }
  return true;
}

}  // namespace platform
