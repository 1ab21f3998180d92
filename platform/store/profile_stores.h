#pragma once
// Both preferences stores of one data directory. Layout of the directory:
//   profile.db   one SQLite file, table "secure" (sealed values) and table "plain"
//   device.key   the secure store's key, mode 0600
//   profile-kept-<time>/  a profile the key in place could not open, kept as it was
// One file keeps the two stores on one connection and one WAL; the tables keep their
// key spaces apart. The engine holds one instance per running game.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/plain_store.h"
#include "platform/store/secure_store.h"

namespace trelvona {

class DeviceKey;
class StoreDatabase;

class ProfileStores {
 public:
  static constexpr const char* kDatabaseFile = "profile.db";
  static constexpr const char* kDeviceKeyFile = "device.key";

  struct Opened {
    std::unique_ptr<ProfileStores> stores;  // null when `error` is set
    std::optional<std::string> error;       // a message for the player, naming the path at fault
    // What opening found and did that the player must hear about: a profile kept aside,
    // values changed outside the game. Each is one sentence.
    std::vector<std::string> notices;
  };
  // Creates the directory when missing. Fails when it cannot be created or written, so
  // the game can stop at start instead of losing every value it writes.
  //
  // A profile is never overwritten with a key that does not open it: when the key file
  // is missing, damaged or another one, while the database holds sealed values, the
  // database and the key file are moved together into "profile-kept-<time>/" untouched,
  // and a fresh profile starts.
  static Opened Open(const std::filesystem::path& dataDirectory);

  ~ProfileStores();
  ProfileStores(const ProfileStores&) = delete;
  ProfileStores& operator=(const ProfileStores&) = delete;

  SecureStore& secure() { return secure_; }
  PlainStore& plain() { return plain_; }
  const std::filesystem::path& databasePath() const;
  StoreDatabase& database() { return *database_; }

 private:
  ProfileStores(std::unique_ptr<StoreDatabase> database, std::unique_ptr<DeviceKey> deviceKey);

  // The key outlives the database: closing the database may still seal its digest.
  std::unique_ptr<DeviceKey> deviceKey_;
  std::unique_ptr<StoreDatabase> database_;
  SecureStore secure_;
  PlainStore plain_;
};

}  // namespace trelvona
