/*
 * Formats a whole number with a sign, zero padding and comma grouping.
 */
#include "game/core/amount_text.h"

namespace trelvona {

std::string AmountText(long long value) {
  bool negative = value < 0;
  // Negating as unsigned keeps the smallest long long from overflowing.
  unsigned long long magnitude =
      negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  std::string digits = std::to_string(magnitude);
  if (digits.size() < 2) digits.insert(0, 1, '0');
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // For "1500" the comma falls at i = 1, where three digits remain.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

}  // namespace trelvona
