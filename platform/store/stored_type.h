#pragma once
// What a stored value is; tools and scripts use it to read a key without knowing it.

namespace trelvona {

enum class StoredType { Int = 0, String = 1 };

}  // namespace trelvona
