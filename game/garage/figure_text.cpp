/*
 * Turns a float into the shortest decimal that reads back exactly: 0.35f gives "0.35".
 */
#include "game/garage/figure_text.h"

#include <charconv>

namespace trelvona {

std::string FormatDecimal(float value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace trelvona
