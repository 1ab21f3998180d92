#pragma once
// Builds one packet: the message kind and its fields as consecutive msgpack values.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/net/protocol/net_value.h"
#include "platform/net/protocol/property_table.h"
#include "platform/net/protocol/protocol.h"

namespace trelvona {

class WireWriter {
 public:
  WireWriter();
  explicit WireWriter(MsgType type);
  ~WireWriter();
  WireWriter(WireWriter&&) noexcept;
  WireWriter& operator=(WireWriter&&) noexcept;

  WireWriter& Type(MsgType type) { return U32(static_cast<uint8_t>(type)); }
  WireWriter& U32(uint32_t v);
  WireWriter& I32(int32_t v);
  WireWriter& F32(float v);
  WireWriter& Bool(bool v);
  WireWriter& Str(std::string_view v);
  WireWriter& Bin(std::span<const uint8_t> v);
  WireWriter& Nil();
  // A nested array of `count` elements; the caller writes exactly that many next.
  WireWriter& Array(uint32_t count);
  WireWriter& Value(const NetValue& v);
  WireWriter& Props(const PropertyTable& props);
  WireWriter& Strings(const std::vector<std::string>& list);
  // Bytes already encoded by another writer (a record relayed to many clients).
  WireWriter& Raw(std::span<const uint8_t> bytes);

  const uint8_t* data() const;
  size_t size() const;
  std::vector<uint8_t> Bytes() const { return {data(), data() + size()}; }
  void Clear();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace trelvona
