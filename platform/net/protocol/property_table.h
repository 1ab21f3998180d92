#pragma once
// Custom properties of a room or a player: keys kept in insertion order, because the
// game publishes its tables in a fixed order and reads them back the same way.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/protocol/net_value.h"

namespace trelvona {

class PropertyTable {
 public:
  using Entry = std::pair<std::string, NetValue>;

  PropertyTable() = default;
  PropertyTable(std::initializer_list<Entry> entries);

  // Replaces the value of an existing key in place, or appends the key.
  void Set(std::string_view key, NetValue value);
  bool Erase(std::string_view key);
  bool Has(std::string_view key) const { return Find(key) != nullptr; }
  const NetValue* Find(std::string_view key) const;
  NetValue Get(std::string_view key) const;

  // Applies a change set: nil values remove their key, others are set.
  void Merge(const PropertyTable& changes);
  // Only the entries whose key is listed, in the order of this table.
  PropertyTable Only(const std::vector<std::string>& keys) const;

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  bool operator==(const PropertyTable&) const = default;

 private:
  std::vector<Entry> entries_;
};

}  // namespace trelvona
