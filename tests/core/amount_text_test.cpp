/*
 * Checks the text made for whole amounts: padding, thousands separators and the minus sign.
 */
#include "game/core/amount_text.h"

#include <gtest/gtest.h>

#include <climits>

namespace trelvona {
namespace {

TEST(AmountText, AtLeastTwoDigitsGroupedByThousands) {
  struct Case {
    long long value;
    const char* shown;
  };
  // LLONG_MIN is here because its magnitude does not fit a long long, so plain negation would
  // overflow.
  const Case cases[] = {
      {0, "00"},
      {7, "07"},
      {42, "42"},
      {999, "999"},
      {1000, "1,000"},
      {1500, "1,500"},
      {1234567, "1,234,567"},
      {-5, "-05"},
      {-1200, "-1,200"},
      {LLONG_MIN, "-9,223,372,036,854,775,808"},
  };
  for (const Case& c : cases) EXPECT_EQ(AmountText(c.value), c.shown) << c.value;
}

}  // namespace
}  // namespace trelvona
