#include "platform/store/plain_store.h"

#include <limits>

#include "platform/store/store_database.h"

namespace trelvona {

PlainStore::PlainStore(StoreDatabase& database) : database_(database) {}

int PlainStore::GetInt(std::string_view key, int defaultValue) {
  std::optional<StoredRow> row = database_.Read(StoreTable::Plain, key);
  // The file is readable and editable by hand; a value that does not fit is not ours.
  if (!row || row->type != StoredType::Int || !row->valueIsInteger ||
      row->integer < std::numeric_limits<int>::min() || row->integer > std::numeric_limits<int>::max()) {
    return defaultValue;
  }
  return static_cast<int>(row->integer);
}

void PlainStore::SetInt(std::string_view key, int value) {
  database_.WriteInteger(StoreTable::Plain, key, StoredType::Int, value);
}

std::string PlainStore::GetString(std::string_view key, std::string_view defaultValue) {
  std::optional<StoredRow> row = database_.Read(StoreTable::Plain, key);
  if (!row || row->type != StoredType::String || row->valueIsInteger) return std::string(defaultValue);
  return std::move(row->bytes);
}

void PlainStore::SetString(std::string_view key, std::string_view value) {
  database_.WriteText(StoreTable::Plain, key, StoredType::String, value);
}

bool PlainStore::HasKey(std::string_view key) { return database_.Exists(StoreTable::Plain, key); }

void PlainStore::DeleteKey(std::string_view key) { database_.Delete(StoreTable::Plain, key); }

std::optional<StoredType> PlainStore::TypeOf(std::string_view key) { return database_.TypeOf(StoreTable::Plain, key); }

}  // namespace trelvona
