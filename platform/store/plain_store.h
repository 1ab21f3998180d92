#pragma once
// The plain preferences store: device options and a few UI flags, kept readable so
// tools and scripts can look at and change them. What a key held is remembered after its
// first read and forgotten when the game writes or deletes it, and all of it when another
// connection commits to the file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/store/key_cache.h"
#include "platform/store/stored_type.h"

namespace trelvona {

class StoreDatabase;

class PlainStore {
 public:
  explicit PlainStore(StoreDatabase& database);
  PlainStore(const PlainStore&) = delete;
  PlainStore& operator=(const PlainStore&) = delete;

  // A missing key, or one holding the other type, reads as the default.
  int GetInt(std::string_view key, int defaultValue = 0);
  void SetInt(std::string_view key, int value);
  std::string GetString(std::string_view key, std::string_view defaultValue = "");
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key);
  void DeleteKey(std::string_view key);
  std::optional<StoredType> TypeOf(std::string_view key);

 private:
  const std::optional<StoredRow>& Lookup(std::string_view key);
  void Forget(std::string_view key);

  StoreDatabase& database_;
  std::int64_t foreignVersion_ = -1;
  KeyCache<std::optional<StoredRow>> known_;
};

}  // namespace trelvona
