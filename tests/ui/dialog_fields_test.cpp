// The one number parser of the dialogs' fields, in each of the forms its users rely on.
#include "ui/dialog_fields.h"

#include <gtest/gtest.h>

namespace {

struct NumberCase {
  const char* text;
  NumberText form;
  bool ok;
  long value;
};

TEST(ParseNumber, EachFormTakesWhatItsFieldsAccept) {
  using enum NumberText;
  const NumberCase cases[] = {
      {"44100", leadingDecimal, true, 44100},
      {"  -12", leadingDecimal, true, -12},         // blanks and a sign, as "%d"
      {"\t7", leadingDecimal, true, 7},
      {"12abc", leadingDecimal, true, 12},          // the tail is ignored
      {"0x10", leadingDecimal, true, 0},            // no prefix in decimal
      {"abc", leadingDecimal, false, 0},
      {"", leadingDecimal, false, 0},
      {"99999999999999999999", leadingDecimal, false, 0},  // out of range
      {"0x1F", leadingInteger, true, 31},
      {"017", leadingInteger, true, 15},            // octal after a leading 0
      {"-0x2", leadingInteger, true, -2},
      {" 64 ", wholeDecimal, true, 64},
      {"4294967295", wholeDecimal, true, 4294967295L},
      {"4294967296", wholeDecimal, false, 0},
      {"00000000001", wholeDecimal, false, 0},      // more than ten digits
      {"0000000001", wholeDecimal, true, 1},
      {"+5", wholeDecimal, false, 0},
      {"-5", wholeDecimal, false, 0},
      {"\t5", wholeDecimal, false, 0},              // only spaces around the digits
      {"5 6", wholeDecimal, false, 0},
      {"12abc", wholeDecimal, false, 0},
      {"   ", wholeDecimal, false, 0},
  };
  for (const NumberCase& c : cases) {
    long value = -777;
    EXPECT_EQ(parseNumber(c.text, c.form, value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.ok ? c.value : -777) << '"' << c.text << '"';
  }
  long untouched = 3;
  EXPECT_FALSE(parseNumber(nullptr, leadingDecimal, untouched));
  EXPECT_EQ(untouched, 3);
}

TEST(ParseNumber, AnUnsignedFieldRefusesNegativeNumbers) {
  uint32_t value = 9;
  EXPECT_TRUE(parseNumber("4294967295", NumberText::wholeDecimal, value));
  EXPECT_EQ(value, 4294967295u);
  value = 9;
  EXPECT_FALSE(parseNumber("-1", NumberText::leadingDecimal, value));
  EXPECT_EQ(value, 9u);
}

}  // namespace
