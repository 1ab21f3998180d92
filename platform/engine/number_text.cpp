/*
 * Reads numbers strictly by checking the whole text against a small decimal grammar before the
 * standard parser sees it. ParseDecimal is the base; ParseWhole adds the whole-number and range
 * rules, and ParseInt32 narrows that to int. Failure is always an empty optional.
 */
#include "platform/engine/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace trelvona {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// sign? digits? ("." digits?)? (e sign? digits)?, with at least one digit before the exponent.
bool IsDecimalSyntax(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  // Counts digits on both sides of the point together, so "4." and ".5" pass but "." alone does
  // not.
  size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t exponent = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  return i == t.size();
}

}  // namespace

std::optional<double> ParseDecimal(std::string_view text) {
  // from_chars alone would accept "inf" and "nan" and stop quietly at trailing text, so the syntax
  // is settled first.
  if (!IsDecimalSyntax(text)) return std::nullopt;
  // from_chars takes no leading plus. The syntax check guarantees at least one digit, so front()
  // is valid here and in ParseWhole.
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<long long> WholeInRange(double value, long long min, long long max) {
  if (!std::isfinite(value) || value != std::floor(value)) return std::nullopt;
  if (value < static_cast<double>(min) || value > static_cast<double>(max)) return std::nullopt;
  return static_cast<long long>(value);
}

std::optional<long long> ParseWhole(std::string_view text, long long min, long long max) {
  std::optional<double> value = ParseDecimal(text);
  if (!value) return std::nullopt;
  // Plain digits are read exactly: a double would round numbers past 2^53.
  std::string_view digits = text.front() == '+' ? text.substr(1) : text;
  long long exact = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), exact);
  // Succeeds only if the integer parser used all the text, so 9007199254740993 stays exact. "1e3"
  // stops at the "e" and falls through to the double, giving 1000.
  if (ec == std::errc() && end == digits.data() + digits.size()) {
    if (exact < min || exact > max) return std::nullopt;
    return exact;
  }
  return WholeInRange(*value, min, max);
}

std::optional<int> ParseInt32(std::string_view text) {
  std::optional<long long> n = ParseWhole(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  if (!n) return std::nullopt;
  return static_cast<int>(*n);
}

std::string Clipped(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  // The number is the full length, not the part cut: 250 bytes with a limit of 200 gives 200 bytes
  // and "... (250 bytes)".
  return std::string(text.substr(0, limit)) + "... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace trelvona
