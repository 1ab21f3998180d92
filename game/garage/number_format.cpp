/*
 * Turns numbers into text without using the locale, grouping whole amounts by hand.
 */
#include "game/garage/number_format.h"

#include <charconv>
#include <cstdlib>

namespace trelvona {

std::string FormatGrouped(int value) {
  // Widened first, because the lowest int has no positive counterpart in an int.
  long long magnitude = std::llabs(static_cast<long long>(value));
  std::string digits = std::to_string(magnitude);
  if (digits.size() < 2) digits = "0" + digits;
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever a multiple of three digits remains: in 1250, at i = 1, three are
    // left, giving "1,250".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return value < 0 ? "-" + out : out;
}

std::string FormatDecimal(float value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminating zero, so the end pointer sets the length.
  return std::string(buffer, result.ptr);
}

}  // namespace trelvona
