/*
 * Encodes values one after another into a growing buffer, each as a msgpack value with no field
 * names or total count around them. The order of the calls is therefore the wire format, and the
 * reading side has to take the fields in the same order. Each call returns the writer, so fields
 * can be chained. Composite values such as property tables and colours are built from the same
 * small calls.
 */
#include "platform/net/protocol/wire_writer.h"

#include <cstring>
#include <msgpack.hpp>

namespace trelvona {

// The packer keeps a reference to the buffer, so the buffer is declared first. Living behind a
// pointer, both keep their addresses when the writer is moved.
struct WireWriter::Impl {
  msgpack::sbuffer buffer{256};
  msgpack::packer<msgpack::sbuffer> packer{buffer};
};

WireWriter::WireWriter() : impl_(std::make_unique<Impl>()) {}
WireWriter::WireWriter(MsgType type) : WireWriter() { Type(type); }
WireWriter::~WireWriter() = default;
// A moved-from writer has no Impl left: assign to it or destroy it, but do not write to it.
WireWriter::WireWriter(WireWriter&&) noexcept = default;
WireWriter& WireWriter::operator=(WireWriter&&) noexcept = default;

WireWriter& WireWriter::U32(uint32_t v) {
  // msgpack picks the shortest form: 5 takes one byte, 300 takes three.
  impl_->packer.pack_uint32(v);
  return *this;
}
WireWriter& WireWriter::I32(int32_t v) {
  impl_->packer.pack_int32(v);
  return *this;
}
WireWriter& WireWriter::F32(float v) {
  // Always a float32 on the wire: msgpack's packer turns whole-number floats into
  // integers, which would change a property's type between owner and copies.
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  // Marker 0xca, then the bits with the highest byte first: 1.0f is 0x3f800000 and goes out as ca
  // 3f 80 00 00.
  char buf[5] = {static_cast<char>(0xca), static_cast<char>(bits >> 24), static_cast<char>(bits >> 16),
                 static_cast<char>(bits >> 8), static_cast<char>(bits)};
  impl_->buffer.write(buf, sizeof buf);
  return *this;
}
WireWriter& WireWriter::Bool(bool v) {
  if (v)
    impl_->packer.pack_true();
  else
    impl_->packer.pack_false();
  return *this;
}
WireWriter& WireWriter::Str(std::string_view v) {
  impl_->packer.pack_str(static_cast<uint32_t>(v.size()));
  impl_->packer.pack_str_body(v.data(), static_cast<uint32_t>(v.size()));
  return *this;
}
WireWriter& WireWriter::Bin(std::span<const uint8_t> v) {
  impl_->packer.pack_bin(static_cast<uint32_t>(v.size()));
  impl_->packer.pack_bin_body(reinterpret_cast<const char*>(v.data()), static_cast<uint32_t>(v.size()));
  return *this;
}
WireWriter& WireWriter::Nil() {
  impl_->packer.pack_nil();
  return *this;
}
// Writes only the header. Too few or too many elements after it would shift every later field for
// the reader.
WireWriter& WireWriter::Array(uint32_t count) {
  impl_->packer.pack_array(count);
  return *this;
}

// Writes the type the value currently holds, and the last branch takes the colour as an array of
// four floats. WireReader::Value tells the types apart by their msgpack type alone.
WireWriter& WireWriter::Value(const NetValue& v) {
  std::visit(
      [this](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          Nil();
        else if constexpr (std::is_same_v<T, bool>)
          Bool(x);
        else if constexpr (std::is_same_v<T, int32_t>)
          I32(x);
        else if constexpr (std::is_same_v<T, float>)
          F32(x);
        else if constexpr (std::is_same_v<T, std::string>)
          Str(x);
        else
          Array(4).F32(x.r).F32(x.g).F32(x.b).F32(x.a);
      },
      v.storage());
  return *this;
}

WireWriter& WireWriter::Props(const PropertyTable& props) {
  // The map header announces the number of pairs, so exactly one key and one value must follow for
  // each entry.
  impl_->packer.pack_map(static_cast<uint32_t>(props.size()));
  for (const auto& [key, value] : props) {
    Str(key);
    Value(value);
  }
  return *this;
}

WireWriter& WireWriter::Strings(const std::vector<std::string>& list) {
  Array(static_cast<uint32_t>(list.size()));
  for (const auto& s : list) Str(s);
  return *this;
}

// The bytes must be whole msgpack values, as they go in unchecked.
WireWriter& WireWriter::Raw(std::span<const uint8_t> bytes) {
  impl_->buffer.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return *this;
}

// The pointer holds until the next write or Clear, since the buffer may move as it grows.
const uint8_t* WireWriter::data() const { return reinterpret_cast<const uint8_t*>(impl_->buffer.data()); }
size_t WireWriter::size() const { return impl_->buffer.size(); }
void WireWriter::Clear() { impl_->buffer.clear(); }

}  // namespace trelvona
