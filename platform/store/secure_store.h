#pragma once
// The secure preferences store: the player's profile (money, gold, cars, progress).
// Each value is sealed with the device key, with its type and key name as associated
// data, so an edited value, or a value copied from another key, does not open. Such a
// key reads as the caller's default and is reported once through the tamper hook; its
// stored bytes stay as they are until the game writes a new value for the key.
// What a key held is remembered after its first read and forgotten when the game writes
// or deletes it, and all of it when another connection commits to the file.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/store/key_cache.h"
#include "platform/store/stored_type.h"

namespace trelvona {

class DeviceKey;
class StoreDatabase;
struct StoredRow;

class SecureStore {
 public:
  using TamperHook = std::function<void(const std::string& key)>;

  SecureStore(StoreDatabase& database, const DeviceKey& deviceKey);
  SecureStore(const SecureStore&) = delete;
  SecureStore& operator=(const SecureStore&) = delete;

  int GetInt(std::string_view key, int defaultValue = 0);
  void SetInt(std::string_view key, int value);
  std::string GetString(std::string_view key, std::string_view defaultValue = "");
  void SetString(std::string_view key, std::string_view value);
  // True for a stored key even when its value fails to open: the game seeds absent
  // keys, and a tampered one must not be silently overwritten by seeding.
  bool HasKey(std::string_view key);
  void DeleteKey(std::string_view key);
  // The type the key was written with; nullopt when absent.
  std::optional<StoredType> TypeOf(std::string_view key);

  // Called once for each key whose value fails to open (again only after the game has
  // written that key anew). Keys that failed before a hook was set are reported to it
  // as soon as it is set.
  void SetTamperHook(TamperHook hook);

  // Writes of both stores between these two calls are saved together or not at all
  // (see StoreBatch below).
  void BeginBatch();
  void EndBatch();

  // How many writes and deletes this store has made: a reader that keeps a value it
  // read reads it again once the count has moved.
  std::uint64_t writes() const { return writes_; }

  // Whether `row`, stored under `key`, was sealed with `deviceKey`.
  static bool OpensWith(const DeviceKey& deviceKey, std::string_view key, const StoredRow& row);

 private:
  // A key as last read: no type when it is absent, no plaintext when it does not open.
  struct Known {
    std::optional<StoredType> type;
    std::optional<std::string> plaintext;
  };
  const Known& Lookup(std::string_view key);
  std::optional<std::string> OpenValue(std::string_view key, StoredType wanted);
  void Write(std::string_view key, StoredType type, std::string_view plaintext);
  void ReportTampered(std::string_view key);
  void Forget(std::string_view key);

  StoreDatabase& database_;
  const DeviceKey& deviceKey_;
  TamperHook hook_;
  // Keys that failed to open since they were last written, and whether the hook has
  // heard about each.
  std::map<std::string, bool, std::less<>> tampered_;
  std::int64_t foreignVersion_ = -1;
  KeyCache<Known> known_;
  std::uint64_t writes_ = 0;
};

// Changes that only make sense together (a reward and the flag that says it was paid)
// are written inside one batch: a game killed half-way leaves either all of them or
// none, and a second game on the same profile waits for the batch instead of reading
// half of it.
class StoreBatch {
 public:
  explicit StoreBatch(SecureStore& store) : store_(store) { store_.BeginBatch(); }
  ~StoreBatch() { store_.EndBatch(); }
  StoreBatch(const StoreBatch&) = delete;
  StoreBatch& operator=(const StoreBatch&) = delete;

 private:
  SecureStore& store_;
};

}  // namespace trelvona
