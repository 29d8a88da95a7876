/*
 * Checks how a module's format is told from the first bytes of its file. Heads are zero-filled
 * buffers with a signature planted at a given offset, handed to recognizeModule for the formats
 * the program reads and to foreignFormatName for those it can only name. Anything unrecognized
 * counts as MOD, so that answer alone does not prove that a file is one.
 */
#include "formats/recognize.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The text is copied without its terminator and must fit: size has to be at least offset plus its
// length, as nothing here checks it.
std::vector<uint8_t> withText(size_t size, size_t offset, const char* text) {
  std::vector<uint8_t> b(size, 0);
  std::memcpy(b.data() + offset, text, std::strlen(text));
  return b;
}

TEST(Recognize, OrderOfTests) {
  // The short heads matter as much as the full ones. With 27 bytes "!Scream!" lacks its last
  // character, and an empty head has no bytes to look at, yet both must give an answer without
  // reading past the size.
  struct Case {
    std::vector<uint8_t> head;
    ModuleFormat want;
  } cases[] = {
      {withText(48, 0, "SONG"), ModuleFormat::kvs},
      {withText(4, 0, "SONG"), ModuleFormat::kvs},
      {withText(48, 0, "MMD1"), ModuleFormat::med},
      {withText(48, 0, "MMD0"), ModuleFormat::med},  // every MED generation the reader knows
      {withText(48, 0, "MMD3"), ModuleFormat::med},
      {withText(48, 0, "MMD4"), ModuleFormat::mod},
      {withText(48, 0, "OKTASONG"), ModuleFormat::okt},
      {withText(48, 0, "MTM\x10"), ModuleFormat::mtm},
      {withText(48, 44, "SCRM"), ModuleFormat::s3m},
      {withText(48, 0, "if"), ModuleFormat::composer669},
      {withText(48, 0, "JN"), ModuleFormat::composer669},
      {withText(48, 20, "!Scream!"), ModuleFormat::stm},
      {withText(27, 20, "!Scream"), ModuleFormat::mod},  // cut short
      {withText(47, 44, "SCR"), ModuleFormat::mod},
      {{}, ModuleFormat::mod},
      {withText(1084, 1080, "M.K."), ModuleFormat::mod},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recognizeModule(c.head.data(), c.head.size()), c.want)
        << moduleFormatName(c.want);
  }
  // "SONG" wins over everything that follows it.
  auto both = withText(48, 0, "SONG");
  std::memcpy(both.data() + 44, "SCRM", 4);
  EXPECT_EQ(recognizeModule(both.data(), both.size()), ModuleFormat::kvs);
  // "MTM" beats "SCRM", and "SCRM" beats "!Scream!".
  auto mtm = withText(48, 0, "MTM");
  std::memcpy(mtm.data() + 44, "SCRM", 4);
  EXPECT_EQ(recognizeModule(mtm.data(), mtm.size()), ModuleFormat::mtm);
  auto s3m = withText(48, 20, "!Scream!");
  std::memcpy(s3m.data() + 44, "SCRM", 4);
  EXPECT_EQ(recognizeModule(s3m.data(), s3m.size()), ModuleFormat::s3m);
}

// Foreign formats are named by their signatures; "!Scream!" with "SCRM" at 60 is STX, no STM.
TEST(Recognize, ForeignSignaturesAreNamed) {
  struct Case {
    std::vector<uint8_t> head;
    const char* name;
  } cases[] = {
      {withText(64, 0, "Extended Module: "), "XM"},
      {withText(64, 0, "IMPM"), "IT"},
      {withText(64, 0, "MMDC"), "MMDC"},
      {withText(64, 44, "PTMF"), "PTM"},
      {withText(1472, 1464, "IT10"), "ICE"},
      {withText(64, 0, "PP20"), "PowerPacker-packed"},
      {withText(64, 0, "\x1f\x8b"), "gzip-compressed"},
      {withText(64, 0, "M.K."), nullptr},
      {{}, nullptr},
  };
  // EXPECT_STREQ accepts two null pointers as equal, which is how the rows without a foreign name
  // are checked.
  for (const Case& c : cases) {
    const char* got = foreignFormatName(c.head.data(), c.head.size());
    EXPECT_STREQ(got, c.name) << (c.name ? c.name : "none");
  }
  // Without the second mark this head would be an STM. The 64 bytes just reach the end of "SCRM"
  // at 60, which the 48-byte heads of the other test cannot hold.
  auto stx = withText(64, 20, "!Scream!");
  std::memcpy(stx.data() + 60, "SCRM", 4);
  EXPECT_EQ(recognizeModule(stx.data(), stx.size()), ModuleFormat::mod);
  EXPECT_STREQ(foreignFormatName(stx.data(), stx.size()), "STX");
  // The article follows the name: "an XM" but "a DBM".
  EXPECT_EQ(foreignFormatText("XM"), "This is an XM module; korvan reads MOD, S3M, STM, MTM, 669, OKT, MED and KVS");
  EXPECT_EQ(foreignFormatText("DBM"), "This is a DBM module; korvan reads MOD, S3M, STM, MTM, 669, OKT, MED and KVS");
}

}  // namespace
