// The one reading of numbers written by people.
#include "platform/engine/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace trelvona {
namespace {

TEST(NumberText, OnlyWholeFiniteDecimalTextIsANumber) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // An empty {} means no number. Surrounding spaces, hex and a decimal comma are refused, and so
  // is 1e400, which is too large for a double.
  const Case cases[] = {
      {"12", 12},  {"-0.5", -0.5}, {"+4.", 4},   {".25", 0.25}, {"1e3", 1000}, {"2E-2", 0.02}, {"", {}},
      {"-", {}},   {".", {}},      {"1e", {}},   {"e5", {}},    {" 1", {}},    {"1 ", {}},     {"0x10", {}},
      {"nan", {}}, {"inf", {}},    {"-inf", {}}, {"1e400", {}}, {"1,5", {}},   {"--1", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberText, WholeNumbersStayInsideTheirRangeAndAreReadExactly) {
  EXPECT_EQ(ParseInt32("2147483647"), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int.
  EXPECT_EQ(ParseInt32("-2147483648"), -2147483647 - 1);
  EXPECT_EQ(ParseInt32("2147483648"), std::nullopt);
  EXPECT_EQ(ParseInt32("1e300"), std::nullopt);
  EXPECT_EQ(ParseInt32("123456789012345678901234567890"), std::nullopt);
  EXPECT_EQ(ParseInt32("1.5"), std::nullopt);
  // Wholeness is judged by value, not spelling: 1.0e1 is 10.
  EXPECT_EQ(ParseInt32("1.0e1"), 10);
  // This is 2^53 + 1, which a double would round to 9007199254740992.
  EXPECT_EQ(ParseWhole("9007199254740993", 0, 1LL << 60), 9007199254740993LL) << "past 2^53, still exact";
  EXPECT_EQ(WholeInRange(std::nan(""), -5, 5), std::nullopt);
}

}  // namespace
}  // namespace trelvona
