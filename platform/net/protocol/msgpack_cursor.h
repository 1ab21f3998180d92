#pragma once
// Reads msgpack values one after another without building a tree first: msgpack's own
// parser decodes the bytes and reports each value as it goes, and the cursor hands them
// out in that order by the type rules of WireReader. For the packets too frequent to
// decode into a tree: the stream's records, tens of thousands a second at the server.
//
// The stream's grammar has no map, no array inside an array and no array of more than
// four values; the parse stops at such a value, which the next read then refuses.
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
  bool AtEnd() const { return next_ >= count_ && pos_ >= size_; }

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
    uint64_t u = 0;               // Unsigned; also the count of an Array or Map and the length of a Str, Bin or Ext
    int64_t i = 0;                // Negative
    double f = 0;                 // Float
    bool b = false;               // Bool
    const uint8_t* at = nullptr;  // a Bin's bytes
  };
  // An array of four and its values: the most one top-level value of the grammar holds.
  static constexpr size_t kMaxItems = 5;
  struct Collector;  // msgpack's visitor, filling items_
  struct Parser;     // msgpack's parser around it
  static Parser& ThreadParser();

  // Hands out the next item, parsing the next top-level value when those of the last are out.
  bool Next(const char* what, Item* item);
  bool ParseNextValue();

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;  // where the next top-level value starts
  Item items_[kMaxItems];
  size_t count_ = 0, next_ = 0;
  bool stopped_ = false;  // the parse stopped at a value the grammar refuses
  std::string error_;
};

}  // namespace trelvona
