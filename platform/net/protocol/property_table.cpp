/*
 * Stores properties as a vector of pairs searched from the front; keys stay unique because entries
 * are added through Set or, in Only, copied from a table that already has unique keys.
 */
#include "platform/net/protocol/property_table.h"

#include <algorithm>

namespace trelvona {

PropertyTable::PropertyTable(std::initializer_list<Entry> entries) {
  for (const auto& e : entries) Set(e.first, e.second);
}

void PropertyTable::Set(std::string_view key, NetValue value) {
  for (auto& e : entries_) {
    if (e.first == key) {
      e.second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(std::string(key), std::move(value));
}

bool PropertyTable::Erase(std::string_view key) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

// The pointer leads into entries_, so a later Set that appends or an Erase can invalidate it.
const NetValue* PropertyTable::Find(std::string_view key) const {
  for (const auto& e : entries_)
    if (e.first == key) return &e.second;
  return nullptr;
}

NetValue PropertyTable::Get(std::string_view key) const {
  const NetValue* v = Find(key);
  return v ? *v : NetValue{};
}

void PropertyTable::Merge(const PropertyTable& changes) {
  for (const auto& [key, value] : changes) {
    // Set would store the nil, so removal is decided here: merging {a: nil, b: 2} into {a: 1}
    // leaves {b: 2}.
    if (value.IsNil())
      Erase(key);
    else
      Set(key, value);
  }
}

PropertyTable PropertyTable::Only(const std::vector<std::string>& keys) const {
  PropertyTable out;
  for (const auto& e : entries_)
    if (std::find(keys.begin(), keys.end(), e.first) != keys.end()) out.entries_.push_back(e);
  return out;
}

}  // namespace trelvona
