/*
 * Turns typed text into server addresses. The list parser cuts at commas, trims each piece and
 * passes it to the single-address parser; one refused entry fails the whole list.
 */
#include "platform/net/server_address.h"

#include <algorithm>

namespace trelvona {
namespace {

std::string Trimmed(const std::string& text) {
  size_t from = text.find_first_not_of(" \t");
  if (from == std::string::npos) return "";
  return text.substr(from, text.find_last_not_of(" \t") - from + 1);
}

}  // namespace

std::optional<ServerAddress> ParseServerAddress(const std::string& text) {
  // Splitting at the last colon lets a bracketed IPv6 host keep its own: "[::1]:7780" gives
  // "[::1]" and "7780".
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  std::string host = text.substr(0, colon), port = text.substr(colon + 1);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  // Five digits at most keep std::stoi in range; 99999 still converts and is refused below.
  bool digits = !port.empty() && port.size() <= 5 &&
                std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
  int number = digits ? std::stoi(port) : 0;
  if (host.empty() || number < 1 || number > 65535) return std::nullopt;
  return ServerAddress{host, static_cast<uint16_t>(number)};
}

std::optional<std::vector<ServerAddress>> ParseServerList(const std::string& text, std::string* error) {
  std::vector<ServerAddress> list;
  size_t from = 0;
  while (true) {
    size_t comma = text.find(',', from);
    // A trailing comma leaves an empty last entry, so "a:1," is refused.
    std::string entry = Trimmed(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    std::optional<ServerAddress> a = ParseServerAddress(entry);
    if (!a) {
      if (error) *error = "\"" + entry + "\" is not HOST:PORT with a port from 1 to 65535";
      return std::nullopt;
    }
    list.push_back(*a);
    if (comma == std::string::npos) return list;
    from = comma + 1;
  }
}

}  // namespace trelvona
