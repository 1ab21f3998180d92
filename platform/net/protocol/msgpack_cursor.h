#pragma once
// Reads msgpack values straight off the bytes, one after another, by the type rules of
// WireReader (and of the msgpack library behind it: a signed encoding of a value of zero
// or more is an unsigned integer). For the packets too frequent to decode into a tree
// first: the stream's records, tens of thousands a second at the server.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace trelvona {

class MsgpackCursor {
 public:
  MsgpackCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  bool AtEnd() const { return pos_ >= size_; }

  uint32_t U32();
  float F32();
  std::span<const uint8_t> Bin(size_t maxBytes);
  // The element count of an array of at most maxCount; its elements are read next.
  uint32_t Array(size_t maxCount);
  // Checks one value of a stream record's payload: nil, a boolean, a 32-bit integer, a
  // finite float, a string of kMaxStringValue bytes at most, or a colour of four floats.
  void PayloadValue();
  // Keeps the first reason; every later read returns an empty value.
  void Fail(const std::string& why);

 private:
  enum class Kind { Nil, Bool, Unsigned, Negative, Float, Str, Bin, Array, Map, Ext };
  struct Item {
    Kind kind = Kind::Nil;
    uint64_t u = 0;     // Unsigned; also the count of an Array or Map and the length of a Str, Bin or Ext
    int64_t i = 0;      // Negative
    double f = 0;       // Float
    bool b = false;     // Bool
  };
  // Decodes the next item and moves past it; an array's or map's elements follow it.
  bool Next(const char* what, Item* item);
  bool Take(size_t n, const uint8_t** at);
  uint64_t BigEndian(size_t n);

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace trelvona
