#pragma once
// Numbers that people write as text: script lines, command-line options, settings. They
// all read the same way: decimal only (no hexadecimal, no "nan" or "inf"), the whole
// text and nothing around it, and a finite result.
#include <optional>
#include <string>
#include <string_view>

namespace trelvona {

// "12", "-0.5", "1e3", "+4."; nullopt for anything else, or a value beyond a double.
std::optional<double> ParseDecimal(std::string_view text);
// A whole number between `min` and `max`: "1e3" is 1000; "1.5", "0x10" and "1e30" (for a
// 32-bit range) are not.
std::optional<long long> ParseWhole(std::string_view text, long long min, long long max);
std::optional<int> ParseInt32(std::string_view text);
// A number as a whole number between `min` and `max`, or nullopt (also for NaN).
std::optional<long long> WholeInRange(double value, long long min, long long max);

// At most `limit` bytes of `text` for a message, with how much was left out.
std::string Clipped(std::string_view text, std::size_t limit = 200);

}  // namespace trelvona
