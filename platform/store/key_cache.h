#pragma once
// What a store has read, by key, so a value is fetched (and for the secure store opened)
// once per run instead of on every Get. Looked up by string_view without building a string.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace trelvona {

struct KeyCacheHash {
  using is_transparent = void;
  size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

template <class Value>
using KeyCache = std::unordered_map<std::string, Value, KeyCacheHash, std::equal_to<>>;

}  // namespace trelvona
