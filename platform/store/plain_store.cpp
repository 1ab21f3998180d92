/*
 * Reads and writes typed preferences in the plain table through a cache of whole rows. The readers
 * go through Lookup, which also remembers that a key is absent. Writes and deletes go to the
 * database first and then forget just their own key, so the next read asks the database again and
 * also sees a change it still holds unsaved.
 */
#include "platform/store/plain_store.h"

#include <limits>

#include "platform/store/store_database.h"

namespace trelvona {

PlainStore::PlainStore(StoreDatabase& database) : database_(database) {}

// The reference points into known_. It survives a rehash, but not Forget for this key or a later
// Lookup that clears the cache.
const std::optional<StoredRow>& PlainStore::Lookup(std::string_view key) {
  // Another game or a tool wrote to the file: what this store remembers may be stale.
  if (std::int64_t version = database_.ForeignVersion(); version != foreignVersion_ || version < 0) {
    known_.clear();
    foreignVersion_ = version;
  }
  // A negative version means that it could not be read, so the cache was just emptied and this
  // search finds nothing.
  if (auto it = known_.find(key); it != known_.end()) return it->second;
  return known_.emplace(std::string(key), database_.Read(StoreTable::Plain, key)).first->second;
}

void PlainStore::Forget(std::string_view key) {
  if (auto it = known_.find(key); it != known_.end()) known_.erase(it);
}

int PlainStore::GetInt(std::string_view key, int defaultValue) {
  const std::optional<StoredRow>& row = Lookup(key);
  // The file is readable and editable by hand; a value that does not fit is not ours.
  if (!row || row->type != StoredType::Int || !row->valueIsInteger || row->integer < std::numeric_limits<int>::min() ||
      row->integer > std::numeric_limits<int>::max()) {
    return defaultValue;
  }
  return static_cast<int>(row->integer);
}

void PlainStore::SetInt(std::string_view key, int value) {
  database_.WriteInteger(StoreTable::Plain, key, StoredType::Int, value);
  Forget(key);
}

std::string PlainStore::GetString(std::string_view key, std::string_view defaultValue) {
  const std::optional<StoredRow>& row = Lookup(key);
  if (!row || row->type != StoredType::String || row->valueIsInteger) return std::string(defaultValue);
  return row->bytes;
}

void PlainStore::SetString(std::string_view key, std::string_view value) {
  database_.WriteText(StoreTable::Plain, key, StoredType::String, value);
  Forget(key);
}

bool PlainStore::HasKey(std::string_view key) { return Lookup(key).has_value(); }

void PlainStore::DeleteKey(std::string_view key) {
  database_.Delete(StoreTable::Plain, key);
  Forget(key);
}

std::optional<StoredType> PlainStore::TypeOf(std::string_view key) {
  const std::optional<StoredRow>& row = Lookup(key);
  return row ? std::optional<StoredType>(row->type) : std::nullopt;
}

}  // namespace trelvona
