#include "server/password_hash.h"

#include <sodium.h>

namespace trelvona {
namespace {
// A hash costs about a millisecond, not the interactive default (which takes 64 MB and
// a tenth of a second per join): hashes run on the password worker's thread, wrong
// guesses are limited per address and per room, and room passwords live only as long
// as the room.
constexpr unsigned long long kOps = 2;
constexpr size_t kMem = 1 << 20;
bool Ready() {
  static const bool ok = sodium_init() >= 0;
  return ok;
}
}  // namespace

std::string PasswordHash::Hash(std::string_view password) {
  if (password.empty() || !Ready()) return {};
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), kOps, kMem) != 0) return {};
  return out;
}

bool PasswordHash::Verify(const std::string& hash, std::string_view password) {
  if (hash.empty()) return true;
  if (!Ready()) return false;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace trelvona
