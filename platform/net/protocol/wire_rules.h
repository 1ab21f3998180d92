#pragma once
// What a decoded msgpack value must be to stand for one of the protocol's values. Shared
// by WireReader (over msgpack's object tree) and MsgpackCursor (over msgpack's parse
// events), so both take and refuse the same.
#include <cmath>
#include <cstdint>
#include <limits>

namespace trelvona::wire_rules {

inline bool FitsU32(uint64_t u) { return u <= std::numeric_limits<uint32_t>::max(); }
inline bool FitsI32(uint64_t u) { return u <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()); }
inline bool FitsI32(int64_t i) {
  return i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max();
}
// NaN and infinities would poison positions and comparisons on every copy.
inline bool FitsFloat(double d) { return std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max(); }
// A colour is an array of this many floats.
inline constexpr uint32_t kColourChannels = 4;

}  // namespace trelvona::wire_rules
