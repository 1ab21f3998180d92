#pragma once
// Where a node of the room service is reached, and the comma-separated list of them a
// player may name ("host:7780,backup:7780"), tried in turn.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trelvona {

struct ServerAddress {
  std::string host;
  uint16_t port = 0;
  std::string Text() const { return host + ":" + std::to_string(port); }
  bool operator==(const ServerAddress&) const = default;
};

// One HOST:PORT, the port from 1 to 65535; nullopt otherwise.
std::optional<ServerAddress> ParseServerAddress(const std::string& text);
// HOST:PORT entries separated by commas (blanks around them allowed); nullopt when the
// list is empty or an entry is not HOST:PORT, with `error` naming that entry.
std::optional<std::vector<ServerAddress>> ParseServerList(const std::string& text, std::string* error = nullptr);

}  // namespace trelvona
