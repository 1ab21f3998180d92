#pragma once
// Room passwords are kept only as salted hashes; the typed text is compared here, on
// the server, and never travels to other clients.
#include <string>
#include <string_view>

namespace trelvona {

class PasswordHash {
 public:
  // An empty password gives an empty hash: the room is not locked.
  static std::string Hash(std::string_view password);
  static bool Verify(const std::string& hash, std::string_view password);
};

}  // namespace trelvona
