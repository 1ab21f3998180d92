/*
 * Seals each value with the device key before it is written and opens it when it is read back. The
 * getters go through OpenValue to Lookup, which caches the stored type and the opened plaintext of
 * a key. A value that does not open goes to ReportTampered, and the getter returns the caller's
 * default. Writes and deletes end in Forget, which drops what is remembered about the key and
 * moves the write count.
 */
#include "platform/store/secure_store.h"

#include <cstdint>
#include <vector>

#include "platform/engine/log.h"
#include "platform/store/device_key.h"
#include "platform/store/store_database.h"

namespace trelvona {
namespace {

// The type travels in the associated data too, so changing the type column of a row is
// caught like changing its value.
std::string AssociatedData(std::string_view key, StoredType type) {
  // The type takes exactly one character in front, so it cannot run into the key: type number 1
  // with the key "gold" gives "1gold".
  std::string data(1, static_cast<char>('0' + static_cast<int>(type)));
  data += key;
  return data;
}

// Low byte first, whatever the machine's own byte order: 258 becomes the bytes 2, 1, 0, 0.
std::string EncodeInt(int value) {
  auto bits = static_cast<std::uint32_t>(value);
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xff);
  return out;
}

// Needs four bytes; Lookup drops the plaintext of an Int value with any other size. The cast to
// unsigned char keeps a byte such as 0xff from being sign-extended over the higher bits.
int DecodeInt(std::string_view bytes) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i)
    bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[static_cast<size_t>(i)])) << (8 * i);
  return static_cast<int>(bits);
}

}  // namespace

SecureStore::SecureStore(StoreDatabase& database, const DeviceKey& deviceKey)
    : database_(database), deviceKey_(deviceKey) {}

const SecureStore::Known& SecureStore::Lookup(std::string_view key) {
  // Another game or a tool wrote to the file: what this store remembers may be stale.
  if (std::int64_t version = database_.ForeignVersion(); version != foreignVersion_ || version < 0) {
    known_.clear();
    foreignVersion_ = version;
  }
  if (auto it = known_.find(key); it != known_.end()) return it->second;
  Known known;
  if (std::optional<StoredRow> row = database_.Read(StoreTable::Secure, key)) {
    known.type = row->type;
    // Sealed values are stored as blobs, so an integer in the column is not even tried. The type
    // stays set without a plaintext, which is how OpenValue tells a value that does not open from
    // an absent key.
    if (!row->valueIsInteger) known.plaintext = deviceKey_.Open(row->bytes, AssociatedData(key, row->type));
    if (known.plaintext && row->type == StoredType::Int && known.plaintext->size() != 4) known.plaintext.reset();
  }
  return known_.emplace(std::string(key), std::move(known)).first->second;
}

std::optional<std::string> SecureStore::OpenValue(std::string_view key, StoredType wanted) {
  const Known& known = Lookup(key);
  if (!known.type) return std::nullopt;
  if (!known.plaintext) {
    // The hook may write this key and so erase the entry that known refers to; known must not be
    // used after this call.
    ReportTampered(key);
    return std::nullopt;
  }
  // A value of the other type is a caller's mistake, not tampering: it reads as the default.
  if (*known.type != wanted) return std::nullopt;
  return known.plaintext;
}

void SecureStore::ReportTampered(std::string_view key) {
  auto it = tampered_.find(key);
  if (it == tampered_.end()) {
    it = tampered_.emplace(std::string(key), false).first;
    Log::Warning("profile store: the secure value of \"" + std::string(key) + "\" does not open; reading the default");
  }
  if (it->second || !hook_) return;
  // Set before the hook runs, so a hook that reads the same key does not call itself again.
  it->second = true;
  // Copies: the hook may write the key (erasing the entry) or replace itself.
  std::string reported = it->first;
  TamperHook hook = hook_;
  hook(reported);
}

void SecureStore::Forget(std::string_view key) {
  ++writes_;
  if (auto it = tampered_.find(key); it != tampered_.end()) tampered_.erase(it);
  if (auto it = known_.find(key); it != known_.end()) known_.erase(it);
}

void SecureStore::SetTamperHook(TamperHook hook) {
  hook_ = std::move(hook);
  if (!hook_) return;
  std::vector<std::string> pending;
  // The keys are collected before any call, because a hook that writes a key erases from
  // tampered_, which would break this loop.
  for (auto& [key, delivered] : tampered_) {
    if (!delivered) {
      delivered = true;
      pending.push_back(key);
    }
  }
  TamperHook current = hook_;
  for (const std::string& key : pending) current(key);
}

int SecureStore::GetInt(std::string_view key, int defaultValue) {
  std::optional<std::string> value = OpenValue(key, StoredType::Int);
  return value ? DecodeInt(*value) : defaultValue;
}

std::string SecureStore::GetString(std::string_view key, std::string_view defaultValue) {
  std::optional<std::string> value = OpenValue(key, StoredType::String);
  return value ? std::move(*value) : std::string(defaultValue);
}

void SecureStore::Write(std::string_view key, StoredType type, std::string_view plaintext) {
  // A value kept unsaved after a failed write still reads back as written.
  database_.WriteBlob(StoreTable::Secure, key, type, deviceKey_.Seal(plaintext, AssociatedData(key, type)));
  Forget(key);
}

void SecureStore::SetInt(std::string_view key, int value) { Write(key, StoredType::Int, EncodeInt(value)); }

void SecureStore::SetString(std::string_view key, std::string_view value) { Write(key, StoredType::String, value); }

bool SecureStore::HasKey(std::string_view key) { return Lookup(key).type.has_value(); }

void SecureStore::DeleteKey(std::string_view key) {
  database_.Delete(StoreTable::Secure, key);
  Forget(key);
}

void SecureStore::BeginBatch() { database_.BeginBatch(); }

void SecureStore::EndBatch() { database_.EndBatch(); }

// Needs no store and no cache, so ProfileStores can test a key against the rows before it builds a
// SecureStore.
bool SecureStore::OpensWith(const DeviceKey& deviceKey, std::string_view key, const StoredRow& row) {
  return !row.valueIsInteger && deviceKey.Open(row.bytes, AssociatedData(key, row.type)).has_value();
}

std::optional<StoredType> SecureStore::TypeOf(std::string_view key) { return Lookup(key).type; }

}  // namespace trelvona
