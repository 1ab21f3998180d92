#pragma once
// What a stored value is; tools and scripts use it to read a key without knowing it.
#include <cstdint>
#include <string>

namespace trelvona {

enum class StoredType { Int = 0, String = 1 };

// One row of a store table as it is in the file.
struct StoredRow {
  StoredType type = StoredType::Int;
  bool valueIsInteger = false;  // the value column holds an INTEGER (else text or blob)
  std::int64_t integer = 0;
  std::string bytes;
};

}  // namespace trelvona
