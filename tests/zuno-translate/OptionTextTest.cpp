/*
 * Checks how the text of command-line options is read: colours, whole numbers in a range, positive
 * numbers and picture sizes. Tables pair a text with the verdict expected. A refusal is expected
 * to give a reason and to leave the caller's value as it was.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "OptionText.h"

TEST(OptionText, ColoursAcceptedAndRefused) {
  struct Case {
    const char* text;
    bool valid;
  };
  // Values run from 0 to 1, parted by blanks or single commas. The refused "nan", "inf" and "0x1"
  // are forms that strtod itself would take, and 1e999 overflows a double.
  const Case cases[] = {
      {"1 0.5 0.25", true}, {"0,0,1", true},    {" 0 , 1 , 0 ", true}, {"#ff8000", true},  {"#FF8000", true},
      {"0 0 0", true},      {"1e-1 0 0", true}, {"2 0 0", false},      {"-0.1 0 0", false}, {"1 0", false},
      {"1 0 0 0", false},   {"red", false},     {"#ff800", false},     {"#gg8000", false},  {"nan 0 0", false},
      {"inf 0 0", false},   {"1e999 0 0", false}, {"", false},         {"0,,0", false},     {"0x1 0 0", false},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(IsValidColour(c.text, why), c.valid) << "\"" << c.text << "\": " << why;
    EXPECT_EQ(why.empty(), c.valid) << c.text;
  }
}

TEST(OptionText, NumbersReadWithAPeriodWhateverTheLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // A copy, because the next call of setlocale may overwrite the string it returned.
  const std::string saved = old ? old : "C";
  // German writes a decimal comma, so a reader that follows the locale would stop at the period
  // and take "0.25" for 0.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  std::string why;
  double value = 0;
  EXPECT_TRUE(ParsePositive("0.25", value, why)) << why;
  EXPECT_DOUBLE_EQ(value, 0.25);
  EXPECT_TRUE(IsValidColour("1 0.5 0.25", why)) << why;
  // The locale belongs to the whole process, so later tests would inherit it.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(OptionText, WholeNumbersInRange) {
  struct Case {
    const char* text;
    bool valid;
    long value;
  };
  const Case cases[] = {
      {"8", true, 8},     {"24", true, 24},  {"+12", true, 12}, {"7", false, 0},           {"25", false, 0},
      {"12.0", false, 0}, {"", false, 0},    {"-", false, 0},   {"99999999999999", false, 0}, {"1 2", false, 0},
  };
  for (const Case& c : cases) {
    std::string why;
    // A value outside the range, to show that a refused text leaves it untouched.
    long value = -1;
    EXPECT_EQ(ParseInteger(c.text, 8, 24, value, why), c.valid) << c.text;
    if (c.valid) EXPECT_EQ(value, c.value) << c.text;
    else EXPECT_EQ(value, -1) << c.text;
  }
}

TEST(OptionText, PositiveNumbersAndSizes) {
  std::string why;
  double value = 7;
  EXPECT_FALSE(ParsePositive("0", value, why));
  EXPECT_FALSE(ParsePositive("-1", value, why));
  EXPECT_FALSE(ParsePositive("abc", value, why));
  // The 7 set above has outlived three refusals.
  EXPECT_EQ(value, 7);
  EXPECT_TRUE(ParsePositive("1e-4", value, why));
  EXPECT_DOUBLE_EQ(value, 1e-4);
  // Each side may be 16 to 16384, both ends included, and the "x" may be a capital.
  for (const char* good : {"1600x1200", "16X16", "16384x16"}) EXPECT_TRUE(IsValidSize(good, why)) << good;
  for (const char* bad : {"15x100", "100x16385", "100", "x100", "100x", "axb"}) EXPECT_FALSE(IsValidSize(bad, why)) << bad;
}
