#include "platform/net/protocol/msgpack_cursor.h"

#include <bit>
#include <cmath>
#include <limits>

#include "platform/net/protocol/protocol.h"

namespace trelvona {
namespace {
// NaN and infinities would poison positions and comparisons on every copy.
bool WithinFloatRange(double d) { return std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max(); }
}  // namespace

void MsgpackCursor::Fail(const std::string& why) {
  if (error_.empty()) error_ = why;
  pos_ = size_;
}

bool MsgpackCursor::Take(size_t n, const uint8_t** at) {
  if (size_ - pos_ < n) {
    Fail("malformed packet: truncated");
    return false;
  }
  *at = data_ + pos_;
  pos_ += n;
  return true;
}

uint64_t MsgpackCursor::BigEndian(size_t n) {
  const uint8_t* p = nullptr;
  if (!Take(n, &p)) return 0;
  uint64_t v = 0;
  for (size_t k = 0; k < n; ++k) v = v << 8 | p[k];
  return v;
}

bool MsgpackCursor::Next(const char* what, Item* item) {
  if (!ok()) return false;
  if (AtEnd()) {
    Fail(std::string("missing ") + what);
    return false;
  }
  const uint8_t b = data_[pos_++];
  auto sized = [&](Kind kind, size_t lengthBytes) {
    item->kind = kind;
    item->u = BigEndian(lengthBytes);
  };
  auto signedOf = [&](int64_t v) {
    if (v >= 0) {
      item->kind = Kind::Unsigned;
      item->u = static_cast<uint64_t>(v);
    } else {
      item->kind = Kind::Negative;
      item->i = v;
    }
  };
  if (b <= 0x7f) {
    item->kind = Kind::Unsigned;
    item->u = b;
  } else if (b <= 0x8f) {
    item->kind = Kind::Map;
    item->u = b & 0x0f;
  } else if (b <= 0x9f) {
    item->kind = Kind::Array;
    item->u = b & 0x0f;
  } else if (b <= 0xbf) {
    item->kind = Kind::Str;
    item->u = b & 0x1f;
  } else if (b >= 0xe0) {
    signedOf(static_cast<int8_t>(b));
  } else {
    switch (b) {
      case 0xc0: item->kind = Kind::Nil; break;
      case 0xc2:
      case 0xc3:
        item->kind = Kind::Bool;
        item->b = b == 0xc3;
        break;
      case 0xc4: sized(Kind::Bin, 1); break;
      case 0xc5: sized(Kind::Bin, 2); break;
      case 0xc6: sized(Kind::Bin, 4); break;
      case 0xc7: sized(Kind::Ext, 1); ++item->u; break;  // the type byte, then the data
      case 0xc8: sized(Kind::Ext, 2); ++item->u; break;
      case 0xc9: sized(Kind::Ext, 4); ++item->u; break;
      case 0xca: item->kind = Kind::Float; item->f = std::bit_cast<float>(static_cast<uint32_t>(BigEndian(4))); break;
      case 0xcb: item->kind = Kind::Float; item->f = std::bit_cast<double>(BigEndian(8)); break;
      case 0xcc: item->kind = Kind::Unsigned; item->u = BigEndian(1); break;
      case 0xcd: item->kind = Kind::Unsigned; item->u = BigEndian(2); break;
      case 0xce: item->kind = Kind::Unsigned; item->u = BigEndian(4); break;
      case 0xcf: item->kind = Kind::Unsigned; item->u = BigEndian(8); break;
      case 0xd0: signedOf(static_cast<int8_t>(BigEndian(1))); break;
      case 0xd1: signedOf(static_cast<int16_t>(BigEndian(2))); break;
      case 0xd2: signedOf(static_cast<int32_t>(BigEndian(4))); break;
      case 0xd3: signedOf(static_cast<int64_t>(BigEndian(8))); break;
      case 0xd4: item->kind = Kind::Ext; item->u = 2; break;
      case 0xd5: item->kind = Kind::Ext; item->u = 3; break;
      case 0xd6: item->kind = Kind::Ext; item->u = 5; break;
      case 0xd7: item->kind = Kind::Ext; item->u = 9; break;
      case 0xd8: item->kind = Kind::Ext; item->u = 17; break;
      case 0xd9: sized(Kind::Str, 1); break;
      case 0xda: sized(Kind::Str, 2); break;
      case 0xdb: sized(Kind::Str, 4); break;
      case 0xdc: sized(Kind::Array, 2); break;
      case 0xdd: sized(Kind::Array, 4); break;
      case 0xde: sized(Kind::Map, 2); break;
      case 0xdf: sized(Kind::Map, 4); break;
      default: Fail("malformed packet: invalid byte"); break;
    }
  }
  if (!ok()) return false;
  // Bodies must lie within the packet; an array or map's elements are items of their own.
  if (item->kind == Kind::Str || item->kind == Kind::Bin || item->kind == Kind::Ext) {
    if (item->u > size_ - pos_) {
      Fail("malformed packet: truncated");
      return false;
    }
    pos_ += static_cast<size_t>(item->u);
  }
  return true;
}

uint32_t MsgpackCursor::U32() {
  Item it;
  if (!Next("integer", &it)) return 0;
  if (it.kind != Kind::Unsigned || it.u > std::numeric_limits<uint32_t>::max()) {
    Fail("expected an unsigned 32-bit integer");
    return 0;
  }
  return static_cast<uint32_t>(it.u);
}

float MsgpackCursor::F32() {
  Item it;
  if (!Next("float", &it)) return 0;
  if (it.kind != Kind::Float) {
    Fail("expected a float");
    return 0;
  }
  if (!WithinFloatRange(it.f)) {
    Fail("float out of range");
    return 0;
  }
  return static_cast<float>(it.f);
}

std::span<const uint8_t> MsgpackCursor::Bin(size_t maxBytes) {
  Item it;
  if (!Next("bytes", &it)) return {};
  if (it.kind != Kind::Bin) {
    Fail("expected bytes");
    return {};
  }
  if (it.u > maxBytes) {
    Fail("payload longer than " + std::to_string(maxBytes) + " bytes");
    return {};
  }
  return {data_ + pos_ - it.u, static_cast<size_t>(it.u)};
}

uint32_t MsgpackCursor::Array(size_t maxCount) {
  Item it;
  if (!Next("array", &it)) return 0;
  if (it.kind != Kind::Array) {
    Fail("expected an array");
    return 0;
  }
  if (it.u > maxCount) {
    Fail("array longer than " + std::to_string(maxCount));
    return 0;
  }
  return static_cast<uint32_t>(it.u);
}

void MsgpackCursor::PayloadValue() {
  Item it;
  if (!Next("value", &it)) return;
  switch (it.kind) {
    case Kind::Nil:
    case Kind::Bool: return;
    case Kind::Unsigned:
      if (it.u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) Fail("expected a 32-bit integer");
      return;
    case Kind::Negative:
      if (it.i < std::numeric_limits<int32_t>::min()) Fail("expected a 32-bit integer");
      return;
    case Kind::Float:
      if (!WithinFloatRange(it.f)) Fail("float out of range");
      return;
    case Kind::Str:
      if (it.u > NetLimits::kMaxStringValue) Fail("string longer than " + std::to_string(NetLimits::kMaxStringValue) + " bytes");
      return;
    case Kind::Array:
      if (it.u != 4) return Fail(it.u > 4 ? "array longer than 4" : "a colour has four channels");
      for (int c = 0; c < 4; ++c) F32();
      return;
    default: Fail("unsupported value type"); return;
  }
}

}  // namespace trelvona
